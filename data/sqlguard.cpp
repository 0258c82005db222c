/*
 * Decides whether an SQL statement is a single read. It scans the text once, stepping over blanks,
 * comments and quoted text, and collects bare words in upper case. A forbidden character or an
 * unclosed construct stops the scan at once with its reason. The collected words are then judged:
 * the first must be SELECT or WITH, and none may be a writing word.
 */
#include "data/sqlguard.h"

#include <QSet>
#include <QStringList>

namespace data {

namespace {

// Words that only statements which write, change the schema, run code or steer the session
// hold. "INTO" catches SELECT ... INTO, which creates a table.
const QSet<QString> &writingWords()
{
    // Built on first use and shared by every scan; the entries are upper case to match the
    // upper-cased words.
    static const QSet<QString> words = {
        QStringLiteral("INSERT"),     QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),      QStringLiteral("UPSERT"),    QStringLiteral("INTO"),
        QStringLiteral("CREATE"),     QStringLiteral("DROP"),      QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"),   QStringLiteral("RENAME"),    QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),     QStringLiteral("COPY"),      QStringLiteral("CALL"),
        QStringLiteral("DO"),         QStringLiteral("EXEC"),      QStringLiteral("EXECUTE"),
        QStringLiteral("PREPARE"),    QStringLiteral("DEALLOCATE"), QStringLiteral("VACUUM"),
        QStringLiteral("REINDEX"),    QStringLiteral("CLUSTER"),   QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),     QStringLiteral("PRAGMA"),    QStringLiteral("LOCK"),
        QStringLiteral("LISTEN"),     QStringLiteral("NOTIFY"),    QStringLiteral("SET"),
        QStringLiteral("RESET"),      QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),   QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
        QStringLiteral("REFRESH"),    QStringLiteral("IMPORT"),    QStringLiteral("LOAD"),
        QStringLiteral("DISCARD"),    QStringLiteral("CHECKPOINT"), QStringLiteral("RETURNING"),
    };
    return words;
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// One reading of the statement; backslashEscapes says whether a backslash inside single quotes
// escapes the next character. Empty when the statement may be sent.
QString scan(const QString &sql, bool backslashEscapes)
{
    const qsizetype n = sql.size();
    QStringList words;
    bool ended = false; // a ';' has closed the statement
    const QString second = QStringLiteral("contiene più di un'istruzione");

    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("contiene caratteri di controllo");
        // A "--" comment runs to the next LF, or to the end of the text when none follows.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            i = eol < 0 ? n : eol + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // PostgreSQL nests block comments and SQLite does not: refuse what they read apart.
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                return QStringLiteral("contiene un commento non chiuso");
            if (sql.indexOf(QStringLiteral("/*"), i + 2) >= 0
                && sql.indexOf(QStringLiteral("/*"), i + 2) < close)
                return QStringLiteral("contiene un commento dentro un altro");
            i = close + 2;
            continue;
        }
        // Only a character that is neither a blank nor a comment gets here, so "SELECT 1; -- end"
        // passes while "SELECT 1; SELECT 2" stops at the second S.
        if (ended)
            return second;
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return c == u'\'' ? QStringLiteral("contiene un testo tra apici non chiuso")
                                      : QStringLiteral("contiene un nome tra virgolette non chiuso");
                const QChar d = sql[j];
                if (d.unicode() < 0x20 && d != u'\t' && d != u'\r' && d != u'\n')
                    return QStringLiteral("contiene caratteri di controllo");
                // The character after the backslash is skipped whatever it is; a backslash as the
                // last character moves j past n, and the text counts as unclosed.
                if (c == u'\'' && backslashEscapes && d == u'\\') {
                    j += 2;
                    continue;
                }
                if (d == c) {
                    // A doubled quote stands for one quote and keeps the text open: 'it''s' is one
                    // literal.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            // Upper-cased, so the checks below ignore case. An unquoted column named set is
            // refused too, while a quoted "set" yields no word at all.
            words << sql.mid(i, j - i).toUpper();
            i = j;
            continue;
        }
        if (c == u'$' || c == u'[' || c == u']' || c == u'`' || c == u'{' || c == u'}'
            || c == u'\\')
            return QStringLiteral("contiene il carattere non ammesso %1").arg(c);
        ++i; // digits, operators, brackets, commas, dots
    }

    if (words.isEmpty())
        return QStringLiteral("non contiene alcuna istruzione");
    // Only the first word is compared, so "EXPLAIN SELECT ..." or "VALUES (1)" is refused.
    if (words.first() != u"SELECT" && words.first() != u"WITH")
        return QStringLiteral("non è una lettura (SELECT) ma %1").arg(words.first());
    for (const QString &word : std::as_const(words)) {
        if (writingWords().contains(word))
            return QStringLiteral("contiene il comando %1").arg(word);
    }
    return QString();
}

} // namespace

QString selectRefusal(const QString &statement)
{
    // The plain reading goes first, and its reason wins. SELECT 'a\'; DELETE' read plainly closes
    // the text after the backslash, so the ';' ends the statement and DELETE is refused as a
    // second one.
    QString reason = scan(statement, false);
    if (reason.isEmpty())
        reason = scan(statement, true);
    return reason;
}

} // namespace data
