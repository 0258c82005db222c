#pragma once

class QWidget;

// What the program tells assistive technology beyond what Qt's widgets tell of themselves.
namespace gui {

// Installs, once for the application, the program's own accessible interfaces:
//  - every single-line field (QLineEdit and the fields derived from it) reports its text as one
//    run of text attributes covering the whole text. Qt's own interface reports an empty run at
//    every offset, and a screen reader that builds the field's line from those runs (Orca 43)
//    reads the value without its last character ("108" heard "10");
//  - the main window is a frame, the application's window, not a dialogue.
// Call it after the QApplication exists and before the first window is shown.
void installAccessibility();

// Tells assistive technology that the name of a control changed (a button whose caption says
// what it will do next), so that a screen reader on it says the new name.
void tellNameChanged(QWidget *control);

} // namespace gui
