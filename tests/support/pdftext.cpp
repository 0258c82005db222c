/*
 * Reads the words of a PDF with their positions by running pdftotext -bbox and parsing its XHTML
 * output with regular expressions. Each page element becomes a PdfPage, with its size and every
 * word box converted from points to millimetres. PdfPage::find and texts then search or list those
 * words in the order pdftotext wrote them.
 */
#include "tests/support/pdftext.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
// There are 72 points to the inch, so one point is about 0.3528 mm; an A4 width of 595.28 points
// gives 210 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

QString unescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}
} // namespace

QList<PdfWord> PdfPage::find(const QString &text) const
{
    QList<PdfWord> found;
    // Only exact, case-sensitive matches of a whole word are kept.
    for (const PdfWord &word : words) {
        if (word.text == text)
            found << word;
    }
    return found;
}

QStringList PdfPage::texts() const
{
    QStringList list;
    for (const PdfWord &word : words)
        list << word.text;
    return list;
}

QList<PdfPage> readPdfWords(const QString &path, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // A failure to start, a timeout of 60 seconds or a non-zero exit gives an empty list, with
    // pdftotext's error output put in error when it is given.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    const QString xml = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression page(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*?)</word>"));
    QList<PdfPage> pages;
    // Part 0 is the document head before the first page; each later part is one page's text up to
    // the next page.
    const QStringList parts = xml.split(QStringLiteral("<page "));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString chunk = QStringLiteral("<page ") + parts.at(i);
        // If the page head does not match, the captures are empty and the page size becomes 0 by
        // 0.
        const QRegularExpressionMatch head = page.match(chunk);
        PdfPage p;
        p.size = QSizeF(head.captured(1).toDouble() * kMmPerPoint, head.captured(2).toDouble() * kMmPerPoint);
        auto it = word.globalMatch(chunk);
        while (it.hasNext()) {
            // The non-greedy (.*?) ends each match at its own </word>, so words on one line are
            // not merged; y grows downward from the top of the page.
            const QRegularExpressionMatch m = it.next();
            const double x0 = m.captured(1).toDouble() * kMmPerPoint;
            const double y0 = m.captured(2).toDouble() * kMmPerPoint;
            const double x1 = m.captured(3).toDouble() * kMmPerPoint;
            const double y1 = m.captured(4).toDouble() * kMmPerPoint;
            p.words << PdfWord{unescape(m.captured(5)), QRectF(QPointF(x0, y0), QPointF(x1, y1))};
        }
        pages << p;
    }
    return pages;
}
