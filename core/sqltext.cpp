/*
 * Escapes single quotes by doubling them, leaving every other character unchanged.
 */
#include "core/sqltext.h"

namespace core {

QString raddoppia_apici(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

} // namespace core
