#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QWidget;

// Small pieces shared by the windows: names, captions that assistive technology reads, the
// look of the pages.
namespace gui {

template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A caption as a screen reader should say it: without the runs of dots that pad it to the width
// of its column on screen ("N° C/C......." is said "N° C/C").
QString spokenCaption(const QString &caption);

// A caption for a field: the label is the field's buddy and the spoken caption the accessible
// name of both, so a screen reader announces the field by it.
QLabel *buddyLabel(const QString &caption, QWidget *field);

// A date field typed over its mask ("99/99/9999"). Entered by the keyboard it selects its whole
// date, as every other field does; Qt's own masked field moves its cursor first and only then
// tells assistive technology it has the focus, and a screen reader then says nothing of it.
QLineEdit *maskedDateEdit();
// The caption above the field, in a box of their own.
QWidget *captionAbove(const QString &caption, QWidget *field);

// A label that shows a value after a caption of its own: screen readers read it as the caption
// followed by the value it shows at that moment ("TOTALE Distinta: 1.234,50"). Tab reaches it.
void captionValue(QLabel *value, const QString &caption);

// No column of the grid is narrower than its header's text, whatever width the program or the
// user gives it: a reloaded model, new captions and every resize keep each header whole. The
// grid has its model already.
void wholeHeaders(QTableView *grid);

// The most characters the user can type or paste into a field. Unlike QLineEdit::setMaxLength it
// limits only what the user enters: a text the program puts into the field (the institution
// record, a loaded list file, a cumulation) stays whole even when it is longer, and the user can
// then only shorten it. The limit stands in the field's property "typingLimit".
void limitTyping(QLineEdit *edit, int limit);

// Shows or hides the tab of a page. A page whose tab is hidden cannot be reached from the tab
// bar by any means (arrow keys, Ctrl+Tab, the mouse wheel); the program can still make it
// current after showing its tab.
void setTabShown(QTabWidget *pages, QWidget *page, bool shown);

// No push button of the window is a default button: Enter in a field never presses one.
void noDefaultButtons(QWidget *window);

// Each group of radio buttons of the window is one stop of the Tab key, on its checked button
// (on its first when none is checked); the arrow keys move within the group.
void radioTabStops(QWidget *window);

// Every group box of the window is at least as wide as its title, which is never cut.
void roomForTitles(QWidget *window);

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

// A panel in the dark blue of the group boxes, for texts that would otherwise stand on the
// page shading, whose light end white text cannot be read on.
QFrame *panel(const char *name);

// The application style's standard icon, read from its image files once per program: every
// button that shows the same icon shares it.
QIcon standardIcon(QStyle::StandardPixmap which);

// The style of the main window: pages shaded from navy to light blue, group boxes in the dark
// blue of the forms.
QString mainWindowStyle();

} // namespace gui
