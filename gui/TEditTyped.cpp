/*
 * Lets the user put only certain characters into a line edit, chosen by the field's kind. Each way
 * text can enter passes through the same per-character rule in accepted(): a typed key, the paste
 * shortcut, and the paste entry of the context menu. insertTyped() judges the whole text against
 * the field as it would read after the selection is replaced, and inserts all of it or nothing.
 */
#include "gui/TEditTyped.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

TEditTyped::TEditTyped(Kind kind, QWidget *parent) : QLineEdit(parent), m_kind(kind)
{
    // A dropped text would enter the field without passing through accepted().
    setAcceptDrops(false);
}

// The checks run in order and the first match decides: digits for every kind, then Digits stops,
// Amount maps both separators to ",", signs for Number and WholeNumber, exponent and separator for
// Number only. Example: a Number field holding "1,5" refuses a typed ".", because the text already
// has a ",".
QChar TEditTyped::accepted(QChar typed, const QString &currentText) const
{
    if (typed >= u'0' && typed <= u'9')
        return typed;
    if (m_kind == Kind::Digits)
        return {};
    // Amount does not count the commas already in the text.
    if (m_kind == Kind::Amount)
        return typed == u'.' || typed == u',' ? QChar(u',') : QChar();
    if (typed == u'+' || typed == u'-')
        return typed;
    if (m_kind == Kind::WholeNumber)
        return {};
    if (typed == u'E' || typed == u'e')
        return typed;
    if (typed == u'.' || typed == u',')
        return currentText.contains(u',') ? QChar() : QChar(u',');
    return {};
}

void TEditTyped::insertTyped(const QString &text)
{
    // The text as it would stand once typed over the selection, character by character.
    QString current = this->text();
    // The selection is dropped first, so a separator that is about to be overwritten does not
    // block a new one: with ",2" of "3,2" selected, a typed "." is taken.
    if (hasSelectedText())
        current.remove(selectionStart(), selectedText().size());
    QString typed;
    for (QChar c : text) {
        // Passing the characters already taken lets a pasted "1.2.3" be refused at its second
        // separator.
        const QChar taken = accepted(c, current + typed);
        if (taken.isNull()) {
            QApplication::beep();
            return;
        }
        typed += taken;
    }
    insert(typed);
}

void TEditTyped::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    // This runs before the base class, which would paste the clipboard unfiltered.
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            insertTyped(QApplication::clipboard()->text());
        return;
    }
    const QString text = event->text();
    // Keys held with Control or Meta go to the base class, so shortcuts keep working; Shift and
    // AltGr characters count as typed.
    const bool printable = !text.isEmpty() && text.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!printable || isReadOnly()) {
        // Backspace, Delete, arrows, Home/End, Tab, copy and select-all work as usual.
        QLineEdit::keyPressEvent(event);
        return;
    }
    insertTyped(text);
}

void TEditTyped::contextMenuEvent(QContextMenuEvent *event)
{
    // The standard menu, with its paste going through the same filter as the keyboard.
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // This drops the standard connection, which would paste without the filter.
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { insertTyped(QApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
