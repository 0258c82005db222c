// What the report engine costs. Two measures, both printed:
//  - time: 1,000 rows of an A4 slip band (about 60 texts, 19 lines and outlines, 4 pictures, as
//    bench/slipink lists them) through the engine into a PDF, against the same texts, lines and
//    pictures drawn with bare QPainter calls into a PDF, in the same process (target: at most 1.3 times); and the
//    program's own A4 slip report, composition included, against the same bare baseline;
//  - memory: the peak resident size of a run of 10,000 rows against one of 10, each measured
//    in a child process of its own so the two do not share a peak (target: at most 2 times).
//
// bench_report [--rows N] [--no-memory]
// bench_report --memory-child ROWS engine|bare   (used by the above: runs ROWS, prints VmHWM in kB)

#include "bench/benchsupport.h"
#include "bench/slipink.h"
#include "data/dataset.h"
#include "report/report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace report;
namespace ink = bench::ink;

namespace {

Pen penOf(ink::Stroke stroke)
{
    switch (stroke) {
    case ink::Stroke::Thick:
        return {Pen::Width::Thick, Pen::Color::Black, Pen::Style::Solid};
    case ink::Stroke::Grey:
        return {Pen::Width::Thin, Pen::Color::Grey, Pen::Style::Solid};
    case ink::Stroke::Dotted:
        return {Pen::Width::Thin, Pen::Color::Black, Pen::Style::Dotted};
    case ink::Stroke::Thin:
        break;
    }
    return {};
}

const QStringList kFields = {
    QStringLiteral("cc"),        QStringLiteral("importo"), QStringLiteral("lettere"),
    QStringLiteral("intestato"), QStringLiteral("causale"), QStringLiteral("eseguito"),
    QStringLiteral("via"),       QStringLiteral("cap"),     QStringLiteral("localita")};

QList<QVariantList> slipRows(int count)
{
    QList<QVariantList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(
            {QString::number(10000000 + i * 7919),
             QStringLiteral("%1,%2").arg(i % 4000 + 1).arg(i % 100, 2, 10, QLatin1Char('0')),
             QStringLiteral("milleduecentotrentaquattro/%1").arg(i % 100, 2, 10, QLatin1Char('0')),
             QStringLiteral("FORNITORE ALFA %1 DI ROSSI MARIO E FIGLI S.N.C. - ROMA").arg(i),
             QStringLiteral("Acquisto materiale di facile consumo per i laboratori di "
                            "scienze e informatica, anno scolastico 2024/25 (N° Mand.%1)")
                 .arg(i + 1),
             QStringLiteral("ISTITUTO DI ISTRUZIONE SUPERIORE \"GALILEO GALILEI\""),
             QStringLiteral("Via della Repubblica, %1").arg(i % 200 + 1),
             QStringLiteral("00%1").arg(100 + i % 900), QStringLiteral("ROMA (RM)")});
    }
    return rows;
}

void buildBand(Band &band)
{
    for (const ink::Rule &s : ink::rules()) {
        if (s.box)
            band.add(Rectangle{
                QString::fromLatin1(s.name), {s.left, s.top, s.width, s.height}, penOf(s.stroke), true});
        else
            band.add(Line{QString::fromLatin1(s.name),
                          {s.left, s.top},
                          s.width > 0 ? s.width : s.height,
                          s.width > 0 ? Qt::Horizontal : Qt::Vertical,
                          penOf(s.stroke),
                          true});
    }
    for (const ink::Picture &p : ink::pictures())
        band.add(Picture{QString::fromLatin1(p.name), {p.left, p.top, p.width, p.height},
                         ink::pictureImage(p.kind), true});
    for (const ink::Text &t : ink::texts()) {
        Label label;
        label.name = QString::fromLatin1(t.name);
        label.rect = {t.left, t.top, t.width, t.height};
        label.autoSize = t.width == 0;
        label.text = t.text ? QString::fromUtf8(t.text) : QString();
        label.family = QString::fromLatin1(t.family);
        label.pointSize = t.points;
        label.bold = t.bold;
        label.whiteBackground = t.white;
        band.add(label);
    }
}

// Through the engine: a dataset, the label lookups by name for every row, two slips a sheet.
qint64 engineRun(int rows, const QString &path)
{
    data::Dataset dataset;
    dataset.setRows(kFields, slipRows(rows));
    Report report(QStringLiteral("Bollettino A4"));
    report.setRows({[&] { return dataset.recordCount(); }, [&](int row) { dataset.moveTo(row); }});
    report.page().orientation = QPageLayout::Landscape;
    report.page().topMargin = 5;
    report.page().leftMargin = 5;
    Band &band = report.detail();
    band.setWidth(ink::kBandWidth);
    band.setHeight(ink::kBandHeight);
    buildBand(band);
    QList<QPair<QString, int>> dataLabels;
    for (const ink::Text &t : ink::texts()) {
        if (!t.text)
            dataLabels.append({QString::fromLatin1(t.name), t.field});
    }
    int slipsOnSheet = 0;
    report.beforeReport = [&] { slipsOnSheet = 0; };
    report.beforeBand = [&](QString &) {
        for (const auto &[name, field] : dataLabels)
            band.label(name)->text = dataset.asString(kFields[field]);
        ++slipsOnSheet;
        return true;
    };
    report.afterBand = [&] {
        if (slipsOnSheet == 2) {
            slipsOnSheet = 0;
            report.newPage();
        }
    };
    QElapsedTimer timer;
    timer.start();
    const RunResult result = report.exportPdf(path);
    const qint64 elapsed = timer.elapsed();
    if (!result.completed)
        std::fprintf(stderr, "engine run failed: %s\n", qPrintable(result.error));
    return elapsed;
}

// The same ink with bare QPainter calls: drawText in a rectangle with word wrap.
qint64 bareRun(int rows, const QString &path)
{
    const QList<QVariantList> data = slipRows(rows);
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    for (int row = 0; row < rows; ++row) {
        if (row > 0 && row % 2 == 0)
            writer.newPage();
        QStringList fields;
        for (const QVariant &value : data[row])
            fields << value.toString();
        ink::drawBareSlip(painter, 1200 / 25.4, 5, 5 + (row % 2) * ink::kBandHeight, fields);
    }
    painter.end();
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessSet();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;

    if (args.size() == 4 && args[1] == QLatin1String("--memory-child")) {
        const QString path = dir.filePath(QStringLiteral("memory.pdf"));
        if (args[3] == QLatin1String("bare"))
            bareRun(args[2].toInt(), path);
        else if (args[3] == QLatin1String("slips"))
            bench::typedA4SlipsToPdf(args[2].toInt(), path);
        else
            engineRun(args[2].toInt(), path);
        std::printf("%.0f\n", bench::peakKb());
        return 0;
    }
    int rows = 1000;
    const int rowsAt = args.indexOf(QStringLiteral("--rows"));
    if (rowsAt > 0 && rowsAt + 1 < args.size())
        rows = args[rowsAt + 1].toInt();

    // Warm both paths up (fonts, glyph caches, JPEG decoder) before timing them.
    engineRun(20, dir.filePath(QStringLiteral("warm-engine.pdf")));
    bareRun(20, dir.filePath(QStringLiteral("warm-bare.pdf")));
    bench::typedA4SlipsToPdf(20, dir.filePath(QStringLiteral("warm-slips.pdf")));
    QList<qint64> engine, bare, slipReport;
    for (int i = 0; i < 3; ++i) {
        engine << engineRun(rows, dir.filePath(QStringLiteral("engine.pdf")));
        bare << bareRun(rows, dir.filePath(QStringLiteral("bare.pdf")));
        slipReport << bench::typedA4SlipsToPdf(rows, dir.filePath(QStringLiteral("slips.pdf")));
    }
    const double e = bench::median(engine), b = bench::median(bare);
    std::printf("%d rows to PDF (median of 3): engine %.0f ms, bare QPainter %.0f ms, ratio %.2f "
                "(target <= 1.30)\n",
                rows, e, b, e / b);
    const double sl = bench::median(slipReport);
    std::printf("%d A4 slips of the program's report (composition included): %.0f ms, ratio to "
                "bare QPainter %.2f (target <= 1.30)\n",
                rows, sl, sl / b);
    std::printf("PDF sizes: engine %lld bytes, bare %lld bytes\n",
                QFileInfo(dir.filePath(QStringLiteral("engine.pdf"))).size(),
                QFileInfo(dir.filePath(QStringLiteral("bare.pdf"))).size());

    if (args.contains(QStringLiteral("--no-memory")))
        return 0;
    const auto childPeak = [&](int childRows, const QString &kind) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-child"), QString::number(childRows), kind});
        child.waitForFinished(-1);
        return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
    };
    // The bare QPainter run shows what Qt's PDF writer itself keeps per page (its cross
    // reference table and page list), which no engine above it can avoid.
    for (const QString &kind :
         {QStringLiteral("engine"), QStringLiteral("slips"), QStringLiteral("bare")}) {
        const double small = childPeak(10, kind), large = childPeak(10000, kind);
        std::printf("peak memory (VmHWM), %s: 10 rows %.1f MB, 10000 rows %.1f MB, ratio %.2f%s\n",
                    qPrintable(kind), small / 1024, large / 1024, large / small,
                    kind == QLatin1String("bare") ? "" : " (target <= 2.00)");
    }
    return 0;
}
