#include "gui/accessibility.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace gui {

namespace {

// A single-line field as Qt describes it, except for its text attributes: one run over the whole
// text, as the AT-SPI contract asks (the run holding an offset, its end past its last
// character).
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::EditableText)
    {
        addControllingSignal(QLatin1String("textChanged(const QString&)"));
        addControllingSignal(QLatin1String("returnPressed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Value) {
            if (edit()->echoMode() == QLineEdit::Normal)
                text = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                text = edit()->displayText();
        }
        return text.isEmpty() ? QAccessibleWidget::text(t) : text;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString value = text;
        if (const QValidator *validator = edit()->validator()) {
            int at = 0;
            validator->fixup(value);
            if (validator->validate(value, at) != QValidator::Acceptable)
                return;
        }
        edit()->setText(value);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        if (edit()->echoMode() != QLineEdit::Normal)
            state.passwordEdit = true;
        state.selectableText = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Text. The selection of a password is not told either: a reader would only say "selected"
    // and "unselected" with nothing between.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *start = int(edit()->selectionStart());
        *end = *start + int(edit()->selectedText().size());
    }
    int selectionCount() const override
    {
        return edit()->echoMode() == QLineEdit::Normal && edit()->hasSelectedText() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    // A password is never handed out, only its length.
    QString text(int start, int end) const override
    {
        if (start > end || edit()->echoMode() != QLineEdit::Normal)
            return QString();
        return edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }

    QString attributes(int offset, int *start, int *end) const override
    {
        Q_UNUSED(offset);
        // The field draws all of its text alike: no attribute, over the whole text.
        *start = 0;
        *end = characterCount();
        return QString();
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!handsOutText(start, end))
            return QString();
        return QAccessibleTextInterface::textBeforeOffset(atCursor(offset), type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!handsOutText(start, end))
            return QString();
        return QAccessibleTextInterface::textAfterOffset(atCursor(offset), type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!handsOutText(start, end))
            return QString();
        return QAccessibleTextInterface::textAtOffset(atCursor(offset), type, start, end);
    }

    // Where a character stands on the screen: measured from the cursor, which the field places
    // itself (scrolled text included).
    QRect characterRect(int offset) const override
    {
        const QString shown = edit()->displayText();
        if (offset < 0 || offset > shown.size())
            return QRect();
        const QFontMetrics metrics(edit()->font());
        const QRect cursor = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursorAt = edit()->cursorPosition();
        const int x = cursor.x() + metrics.horizontalAdvance(shown.left(offset))
                      - metrics.horizontalAdvance(shown.left(cursorAt));
        const int width = offset < shown.size() ? metrics.horizontalAdvance(shown.at(offset)) : 0;
        return QRect(edit()->mapToGlobal(QPoint(x, cursor.y())), QSize(width, cursor.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

    // Editable text.
    void deleteText(int start, int end) override
    {
        edit()->setText(edit()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString &text) override
    {
        edit()->setText(edit()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString &text) override
    {
        edit()->setText(edit()->text().replace(start, end - start, text));
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    bool handsOutText(int *start, int *end) const
    {
        if (edit()->echoMode() == QLineEdit::Normal)
            return true;
        *start = *end = -1;
        return false;
    }

    // -2 stands for the cursor's position.
    int atCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

QAccessibleInterface *programFactory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (key == QLatin1String("QLineEdit"))
        return new LineEditAccessible(widget);
    // The main window stands for the application: a frame, not a dialogue that waits for an
    // answer.
    if (key == QLatin1String("Tfrm_menu"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void tellNameChanged(QWidget *control)
{
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    if (!control->hasFocus() || !QAccessible::isActive())
        return;
    // Qt's bridge sends the change without the new name, and Orca then says nothing. A control
    // that has the focus is made anew and takes the focus again: a reader that follows the focus
    // says it with its new name (the same object would be taken for no change).
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    QAccessibleEvent focus(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(programFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace gui
