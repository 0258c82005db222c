/*
 * These helpers tie captions to fields for screen readers, keep combo boxes to picks from their
 * list, and colour the windows. refuseTyping installs one TypingFilter, owned by the combo, on
 * both the combo and its line edit. The filter lets navigation keys through, makes Space, Return
 * and Enter open the popup, and swallows every key that would insert or remove text. captionAbove
 * builds on buddyLabel, so both name the field when it has no accessible name yet.
 */
#include "core/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace core {

namespace {

// Swallows key presses that would type into a list; navigation keys still move through it.
class TypingFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only key presses are judged; every other event passes untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_F4:
            // These keys move through the list, move focus or open and close the popup, so they
            // are left to the widget.
            return false;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Opens the list, as on a list that cannot be typed into.
            if (auto *combo = qobject_cast<QComboBox *>(parent())) {
                combo->showPopup();
                return true;
            }
            return false;
        default:
            // Any key that produces text, such as a letter or a digit, is swallowed, as are paste,
            // delete and backspace. A key with no text, such as Shift pressed alone, passes.
            return !key->text().isEmpty() || key->matches(QKeySequence::Paste)
                   || key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace;
        }
    }
};

} // namespace

QLabel *buddyLabel(const QString &caption, QWidget *field)
{
    // The label has no parent until the caller puts it in a layout.
    auto *label = new QLabel(caption);
    label->setBuddy(field);
    // An accessible name set earlier is kept. Trimming drops surrounding spaces, so "  Name: "
    // becomes "Name:".
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(caption.trimmed());
    return label;
}

QWidget *captionAbove(const QString &caption, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // Zero margins line the box up with fields laid out without one.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buddyLabel(caption, field));
    layout->addWidget(field);
    return box;
}

void setComboText(QComboBox *combo, const QString &text)
{
    // Empty text skips the search and leaves no current item. With items [A, B], "B" gives index
    // 1; "Z" gives -1, and an editable combo then shows "Z" as its text.
    const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(text);
}

void refuseTyping(QComboBox *combo)
{
    auto *filter = new TypingFilter(combo);
    combo->installEventFilter(filter);
    // With no context menu on either widget, paste can come only from a key, which the filter
    // swallows.
    combo->setContextMenuPolicy(Qt::NoContextMenu);
    if (combo->lineEdit()) {
        combo->lineEdit()->setReadOnly(true);
        combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        // Key presses sent straight to the line edit are judged by the same filter.
        combo->lineEdit()->installEventFilter(filter);
    }
}

void whiteCaptions(QWidget *window)
{
    // The caption in the window-text colour, the indicator's mark in the text colour, which
    // stays dark on the indicator's white.
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // Other buttons, push buttons among them, keep their palette.
        if (!qobject_cast<QRadioButton *>(button) && !qobject_cast<QCheckBox *>(button))
            continue;
        QPalette palette = button->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        button->setPalette(palette);
    }
}

void markChoice(QWidget *chosen, QWidget *other)
{
    // Each call replaces both widgets' style sheets, so swapping the arguments moves the mark.
    chosen->setStyleSheet(QStringLiteral("background: yellow; color: black;"));
    other->setStyleSheet(QStringLiteral("background: rgb(35, 83, 171); color: white;"));
}

QString mainWindowStyle()
{
    // The gradient applies only to widgets whose selector property is true. Text fields, lists and
    // tables stay black on white over the dark pages.
    return QStringLiteral(
        "QWidget[corvalloPage=\"true\"] {"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #000080, stop:1 #a6caf0); }"
        "QWidget[corvalloPage=\"true\"] QLabel { color: white; }"
        "QGroupBox { background: #2353ab; color: white; font-weight: bold;"
        "  border: 1px solid #0b2e6e; border-radius: 4px; margin-top: 14px; padding-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px;"
        "  color: white; }"
        "QGroupBox QLabel { color: white; font-weight: normal; }"
        "QRadioButton, QCheckBox { font-weight: bold; }"
        "QTabBar::tab { font-weight: bold; padding: 6px 14px; }"
        "QLineEdit, QComboBox, QTableView { color: black; background: white; }"
        "QLineEdit { lineedit-password-character: 42; }"
        "QLineEdit:disabled { background: #d8d8d8; }");
}

} // namespace core
