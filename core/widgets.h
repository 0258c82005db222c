#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

// Small pieces shared by the windows: names, captions that assistive technology reads, the
// look of the pages.
namespace core {

template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A caption for a field: the label is the field's buddy and the caption its accessible name,
// so a screen reader announces the field by it.
QLabel *buddyLabel(const QString &caption, QWidget *field);
// The caption above the field, in a box of their own.
QWidget *captionAbove(const QString &caption, QWidget *field);

// Makes an item of the list current, or shows any other text on its own (an editable list whose
// typing is refused keeps texts it no longer offers).
void setComboText(QComboBox *combo, const QString &text);
// Every key press is swallowed and there is no context menu to paste from: the value can only
// be picked from the list.
void refuseTyping(QComboBox *combo);

// Radio buttons and check boxes of a window with white captions on the dark blue of their
// boxes, their marks still dark.
void whiteCaptions(QWidget *window);

// Marks the chosen one of two options (yellow, black text) and unmarks the other (the dark blue
// of its group box, white text).
void markChoice(QWidget *chosen, QWidget *other);

// The style of the main window: pages shaded from navy to light blue, group boxes in the dark
// blue of the forms.
QString mainWindowStyle();

} // namespace core
