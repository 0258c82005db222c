#pragma once

class QComboBox;

namespace report {

// Names a list (combo box) for a screen reader by its caption: its accessible name, else the
// label whose buddy it is. Qt on Linux names a list by the text it shows, so a reader would
// announce "10" or "82.8%" where the caption is meant. The text stays the list's value; a list
// with no caption at all is still named by it. An editable list's field carries the same name.
void nameByCaption(QComboBox *combo);

} // namespace report
