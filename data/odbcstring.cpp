#include "data/odbcstring.h"

namespace data {

namespace {

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool startsWithKnownKey(const QString &text, qsizetype from)
{
    static const char *const keys[] = {"provider", "persist security info", "data source",
                                       "dsn", "mode", "user id", "uid", "password", "pwd"};
    const qsizetype eq = text.indexOf(QLatin1Char('='), from);
    if (eq < 0)
        return false;
    const QString key = text.mid(from, eq - from).trimmed().toLower();
    for (const char *known : keys) {
        if (key == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace

OdbcConnectionString parseOdbcConnectionString(const QString &text)
{
    OdbcConnectionString cs;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), pos);
        if (eq < 0)
            break;
        const QString key = text.mid(pos, eq - pos).trimmed().toLower();
        qsizetype end = text.indexOf(QLatin1Char(';'), eq + 1);

        // A quoted value may hold ';'.
        const qsizetype valueStart = eq + 1;
        qsizetype firstChar = valueStart;
        while (firstChar < text.size() && text.at(firstChar) == QLatin1Char(' '))
            ++firstChar;
        if (firstChar < text.size()
            && (text.at(firstChar) == QLatin1Char('"') || text.at(firstChar) == QLatin1Char('\''))) {
            const qsizetype close = text.indexOf(text.at(firstChar), firstChar + 1);
            if (close > 0)
                end = text.indexOf(QLatin1Char(';'), close + 1);
        }
        if (key == QLatin1String("password")) {
            // The program builds its strings with the password last: a ';' inside it ends the
            // value only when a key of the string follows.
            while (end >= 0 && !startsWithKnownKey(text, end + 1))
                end = text.indexOf(QLatin1Char(';'), end + 1);
        }
        const QString value = unquoted(text.mid(valueStart, end < 0 ? -1 : end - valueStart));

        if (key == QLatin1String("data source") || key == QLatin1String("dsn"))
            cs.dataSource = value;
        else if (key == QLatin1String("user id") || key == QLatin1String("uid"))
            cs.user = value;
        else if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            cs.password = value;
        else if (key == QLatin1String("mode"))
            cs.readOnly = value.compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0;

        if (end < 0)
            break;
        pos = end + 1;
    }
    return cs;
}

QString odbcDatabaseName(const OdbcConnectionString &cs)
{
    if (cs.dataSource.contains(QLatin1Char(';')))
        return QLatin1Char('{') + cs.dataSource + QLatin1Char('}');
    return cs.dataSource;
}

namespace {
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

QString withoutSecret(QString message, const QString &secret)
{
    if (secret.isEmpty())
        return message;
    // A driver's text delimits the values it quotes (spaces, quotes, "=", ";"): the password is
    // masked where it stands as a whole token, so that a short one does not eat letters of
    // ordinary words ("x" in "exist"). One of eight characters or more is masked wherever it
    // appears, since it would be shown whole even glued to other letters.
    const bool anywhere = secret.size() >= 8;
    const bool wordStart = isWordCharacter(secret.front());
    const bool wordEnd = isWordCharacter(secret.back());
    const QString mask = QStringLiteral("****");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = message.indexOf(secret, from);
        if (at < 0)
            break;
        const qsizetype end = at + secret.size();
        const bool startOk = !wordStart || at == 0 || !isWordCharacter(message.at(at - 1));
        const bool endOk = !wordEnd || end == message.size() || !isWordCharacter(message.at(end));
        if (anywhere || (startOk && endOk)) {
            message.replace(at, secret.size(), mask);
            from = at + mask.size();
        } else {
            from = at + 1;
        }
    }
    return message;
}

} // namespace data
