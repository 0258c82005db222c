#pragma once

#include <QIcon>
#include <QString>

namespace gui {

// The desktop entry the program's windows belong to, by its file name without ".desktop": the
// task bar shows its icon and groups the windows under it.
inline constexpr auto kDesktopFileName = "it.corvallo.Corvallo";

// The program's icon in every size built into it (16 to 256 pixels).
QIcon programIcon();

// Gives every window the program's icon and ties the windows to the desktop entry. Called once,
// after the application object exists and before the first window.
void joinDesktop();

} // namespace gui
