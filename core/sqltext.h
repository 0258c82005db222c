#pragma once

#include <QString>

namespace core {

// Doubles every single quote so that the text can stand between quotes in a statement.
QString raddoppia_apici(const QString &text);

} // namespace core
