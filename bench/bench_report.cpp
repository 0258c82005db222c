// What the report engine costs. Two measures, both printed:
//  - time: 1,000 rows of an A4 slip band (about 60 texts, 20 lines and rectangles, 2 pictures)
//    through the engine into a PDF, against the same texts, lines and pictures drawn with bare
//    QPainter calls into a PDF, in the same process (target: at most 1.3 times); and the
//    program's own A4 slip report, composition included, against the same bare baseline;
//  - memory: the peak resident size of a run of 10,000 rows against one of 10, each measured
//    in a child process of its own so the two do not share a peak (target: at most 2 times).
//
// bench_report [--rows N] [--no-memory]
// bench_report --memory-child ROWS engine|bare   (used by the above: runs ROWS, prints VmHWM in kB)

#include "bench/benchsupport.h"
#include "data/dataset.h"
#include "report/report.h"

#include <QBuffer>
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

namespace {

struct Text
{
    const char *name;
    double left, top, width, height; // width 0: one line as wide as the text
    const char *text;                // nullptr: a data field filled for every row
    double points;
    bool bold;
    bool white;
};

// The A4 sheet with one slip drawn on plain paper: data labels, form captions, notices.
const Text kTexts[] = {
    {"lbl_impa4", 81.8, 7.1, 0, 4.5, nullptr, 10, false, false},
    {"lbl_impa42", 245.8, 7.4, 0, 4.5, nullptr, 10, false, false},
    {"lbl_cca4", 34.1, 8.2, 0, 4.5, nullptr, 10, false, false},
    {"lbl_cca42", 161.1, 8.2, 0, 4.5, nullptr, 10, false, false},
    {"lbl_letta4", 37.8, 13.8, 89.4, 4.5, nullptr, 10, false, false},
    {"lbl_letta42", 186.0, 13.8, 97.4, 4.5, nullptr, 10, false, false},
    {"lbl_creditorea4", 9.8, 21.4, 117.2, 10.1, nullptr, 10, false, false},
    {"lbl_creditorea42", 137.1, 22.0, 146.8, 9.8, nullptr, 10, false, false},
    {"lbl_causalea4", 10.3, 34.7, 116.4, 9.8, nullptr, 10, false, false},
    {"lbl_causalea42", 138.1, 34.7, 145.5, 9.8, nullptr, 10, false, false},
    {"lbl_scuolaa4", 10.6, 48.4, 63.0, 9.0, nullptr, 10, false, false},
    {"lbl_scuolaa42", 186.5, 49.5, 97.1, 9.0, nullptr, 10, false, false},
    {"lbl_viaa4", 24.1, 59.0, 49.5, 4.5, nullptr, 10, false, false},
    {"lbl_viaa42", 186.5, 62.4, 96.8, 4.5, nullptr, 10, false, false},
    {"lbl_capa4", 24.3, 64.0, 0, 4.5, nullptr, 10, false, false},
    {"lbl_cittaa4", 24.3, 68.8, 49.2, 4.5, nullptr, 10, false, false},
    {"lbl_capa42", 186.5, 70.4, 0, 4.5, nullptr, 10, false, false},
    {"lbl_cittaa42", 213.8, 70.4, 69.6, 4.5, nullptr, 10, false, false},
    {"q2", 9.8, 1.6, 0, 4, "CONTI CORRENTI POSTALI - Ricevuta di versamento -", 8, false, true},
    {"q3", 110.3, 1.3, 0, 4, "Banco", 8, false, true},
    {"q4", 118.5, 1.3, 0, 4, "Posta", 8, true, true},
    {"q5", 136.0, 1.6, 0, 4, "CONTI CORRENTI POSTALI - Ricevuta di Accredito -", 8, false, true},
    {"q6", 270.4, 1.3, 0, 4, "Banco", 8, false, true},
    {"q7", 278.6, 1.3, 0, 4, "Posta", 8, true, true},
    {"q10", 18.8, 8.7, 0, 4, "sul C/C n.", 8, false, true},
    {"q11", 70.9, 8.7, 0, 4, "di Euro", 8, false, true},
    {"q13", 145.8, 8.7, 0, 4, "sul C/C n.", 8, false, true},
    {"q14", 235.5, 8.5, 0, 4, "di Euro", 8, false, true},
    {"q16", 136.8, 14.0, 0, 4, "TD   123", 10, true, true},
    {"q15", 9.5, 14.8, 0, 4, "IMPORTO IN LETTERE", 7, true, true},
    {"q17", 157.7, 14.8, 0, 4, "IMPORTO IN LETTERE", 7, true, true},
    {"q18", 9.5, 18.3, 0, 4, "INTESTATO A", 7, true, true},
    {"q19", 136.5, 19.1, 0, 4, "INTESTATO A", 7, true, true},
    {"q20", 9.5, 31.8, 0, 4, "CAUSALE", 7, true, true},
    {"q21", 136.5, 31.8, 0, 4, "CAUSALE", 7, true, true},
    {"q24", 9.5, 45.0, 0, 4, "ESEGUITO DA", 7, true, true},
    {"q26", 186.5, 46.6, 0, 4, "ESEGUITO DA", 7, true, true},
    {"q48", 9.5, 58.2, 0, 3, "VIA - PIAZZA", 6, true, true},
    {"q49", 9.5, 63.8, 0, 3, "CAP", 6, true, true},
    {"q50", 9.5, 68.8, 0, 3, "LOCALITA'", 6, true, true},
    {"q51", 186.8, 59.5, 0, 3, "VIA - PIAZZA", 6, true, true},
    {"q52", 186.8, 67.2, 0, 3, "CAP", 6, true, true},
    {"q53", 213.5, 67.2, 0, 3, "LOCALITA'", 6, true, true},
    {"q30", 36.0, 74.3, 0, 3, "AVVERTENZE", 6, true, true},
    {"q31", 9.3, 76.7, 65.9, 14.6,
     "Il   Bollettino     deve    essere     compilato    in   ogni    sua    parte    (con\n"
     "inchiostro   nero  o  blu)    e   non   deve   recare  abrasioni,  correzioni   o\n"
     "cancellature.\n"
     "La     causale    è   obbligatoria    per    i    versamenti    a     favore    delle\n"
     "Pubbliche      Amministrazioni.      Le     informazioni      richieste    vanno\n"
     "riportate   in    modo   identico    in     ciascuna    delle    parti   di   cui   si\n"
     "compone il bollettino.",
     5, true, true},
    {"q33", 89.7, 78.1, 0, 3, "BOLLO DELL'UFFICIO POSTALE", 5, true, true},
    {"q41", 143.9, 78.1, 0, 3, "BOLLO DELL'UFFICIO POSTALE", 5, true, true},
    {"q43", 205.3, 78.1, 0, 3,
     "I M P O R T A N T E :   N O N   S C R I V E R E   N E L L A   Z O N A   S O T T O S T A "
     "N T E ",
     4, true, true},
    {"q42", 148.4, 81.0, 0, 3, "codice bancoposta", 5, true, true},
    {"q44", 216.7, 81.0, 0, 3, "importo in euro", 5, true, true},
    {"q45", 252.7, 81.0, 0, 3, "numero conto", 5, true, true},
    {"q46", 272.8, 81.0, 0, 3, "tipo documento", 5, true, true},
    {"q32", 32.8, 90.2, 62.7, 8.2, "IMPORTANTE: NON SCRIVERE SUL RETRO DELLA RICEVUTA DI ACCREDITO",
     8, true, true},
    {"q47", 276.2, 90.2, 0, 5, "123>", 11, false, true},
};

struct Stroke
{
    const char *name;
    double left, top, width, height; // a line has width or height 0
    Pen pen;
    bool box;
};

const Pen kThick{Pen::Width::Thick, Pen::Color::Black, Pen::Style::Solid};
const Pen kThin{};
const Pen kGrey{Pen::Width::Thin, Pen::Color::Grey, Pen::Style::Solid};
const Pen kDotted{Pen::Width::Thin, Pen::Color::Black, Pen::Style::Dotted};

const Stroke kStrokes[] = {
    {"separatore", 0.0, 0.3, 297.1, 0, kDotted, false},
    {"q1", 0.0, 0.8, 297.1, 0, kThick, false},
    {"q8", 0.0, 5.3, 297.1, 0, kThick, false},
    {"q34", 129.9, 1.3, 0, 83.3, kDotted, false},
    {"q56", 130.2, 84.1, 167.0, 0, kThin, false},
    {"q35", 81.5, 12.4, 45.8, 0, kGrey, false},
    {"q55", 246.1, 12.4, 37.6, 0, kGrey, false},
    {"q36", 36.2, 18.3, 91.5, 0, kGrey, false},
    {"q54", 185.7, 18.8, 98.2, 0, kGrey, false},
    {"q22", 8.5, 33.1, 119.3, 11.9, kThick, true},
    {"q23", 135.5, 33.1, 149.0, 11.9, kThick, true},
    {"q25", 8.5, 46.6, 65.9, 27.3, kThick, true},
    {"q27", 8.7, 57.7, 65.4, 0, kGrey, false},
    {"q28", 8.7, 63.2, 65.4, 0, kGrey, false},
    {"q29", 8.7, 68.3, 65.4, 0, kGrey, false},
    {"q37", 186.5, 59.0, 97.1, 0, kGrey, false},
    {"q38", 186.5, 66.7, 97.1, 0, kGrey, false},
    {"q39", 186.5, 75.4, 24.6, 0, kGrey, false},
    {"q40", 213.8, 75.4, 69.8, 0, kGrey, false},
    {"linea_fondo", 0.0, 101.6, 297.1, 0, kDotted, false},
};

const QRectF kPictures[] = {{9.8, 7.1, 6.9, 6.6}, {136.8, 7.1, 6.9, 6.6}};

// A white euro sign on a black square, through JPEG as the program keeps it.
QImage euroSign()
{
    QImage image(138, 132, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(110);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("€"));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return QImage::fromData(jpeg, "JPG");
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

// Which row field fills each data label (the right section copies the left one).
int fieldOf(const char *name)
{
    static const QHash<QString, int> fields = {
        {QStringLiteral("cca4"), 0},      {QStringLiteral("impa4"), 1},
        {QStringLiteral("letta4"), 2},    {QStringLiteral("creditorea4"), 3},
        {QStringLiteral("causalea4"), 4}, {QStringLiteral("scuolaa4"), 5},
        {QStringLiteral("viaa4"), 6},     {QStringLiteral("capa4"), 7},
        {QStringLiteral("cittaa4"), 8}};
    QString key = QString::fromLatin1(name).mid(4);
    if (key.endsWith(QLatin1String("42")))
        key.chop(1);
    return fields.value(key, -1);
}

void buildBand(Band &band, const QImage &euro)
{
    for (const Stroke &s : kStrokes) {
        if (s.box)
            band.add(Rectangle{
                QString::fromLatin1(s.name), {s.left, s.top, s.width, s.height}, s.pen, true});
        else
            band.add(Line{QString::fromLatin1(s.name),
                          {s.left, s.top},
                          s.width > 0 ? s.width : s.height,
                          s.width > 0 ? Qt::Horizontal : Qt::Vertical,
                          s.pen,
                          true});
    }
    int n = 0;
    for (const QRectF &frame : kPictures)
        band.add(Picture{QStringLiteral("pic%1").arg(n++), frame, euro, true});
    for (const Text &t : kTexts) {
        Label label;
        label.name = QString::fromLatin1(t.name);
        label.rect = {t.left, t.top, t.width, t.height};
        label.autoSize = t.width == 0;
        label.text = t.text ? QString::fromUtf8(t.text) : QString();
        label.pointSize = t.points;
        label.bold = t.bold;
        label.whiteBackground = t.white;
        band.add(label);
    }
}

// Through the engine: a dataset, the label lookups by name for every row, two slips a sheet.
qint64 engineRun(int rows, const QString &path, const QImage &euro)
{
    data::Dataset dataset;
    dataset.setRows(kFields, slipRows(rows));
    Report report(QStringLiteral("Bollettino A4"));
    report.setDataset(&dataset);
    report.page().orientation = QPageLayout::Landscape;
    report.page().topMargin = 5;
    report.page().leftMargin = 5;
    Band &band = report.detail();
    band.setWidth(297.1);
    band.setHeight(101.3);
    buildBand(band, euro);
    QList<QPair<QString, int>> dataLabels;
    for (const Text &t : kTexts) {
        if (!t.text)
            dataLabels.append({QString::fromLatin1(t.name), fieldOf(t.name)});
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
qint64 bareRun(int rows, const QString &path, const QImage &euro)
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
    const double u = 1200 / 25.4;
    const auto mm = [u](double left, double top, double width, double height) {
        return QRectF(left * u, top * u, width * u, height * u);
    };
    for (int row = 0; row < rows; ++row) {
        if (row > 0 && row % 2 == 0)
            writer.newPage();
        const double top = 5 + (row % 2) * 101.3;
        for (const Stroke &s : kStrokes) {
            const double w = s.pen.widthMm() * u;
            QPen pen(s.pen.color == Pen::Color::Grey ? QColor(106, 106, 106) : QColor(Qt::black), w,
                     s.pen.style == Pen::Style::Dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
            painter.setPen(pen);
            const QRectF r = mm(5 + s.left, top + s.top, s.width, s.height);
            if (s.box)
                painter.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
            else if (s.width > 0)
                painter.drawLine(QPointF(r.left(), r.top() + w / 2),
                                 QPointF(r.right(), r.top() + w / 2));
            else
                painter.drawLine(QPointF(r.left() + w / 2, r.top()),
                                 QPointF(r.left() + w / 2, r.bottom()));
        }
        for (const QRectF &frame : kPictures)
            painter.drawImage(mm(5 + frame.x(), top + frame.y(), frame.width(), frame.height()),
                              euro);
        painter.setPen(Qt::black);
        for (const Text &t : kTexts) {
            QFont font(QStringLiteral("Arial"));
            font.setPointSizeF(t.points);
            font.setBold(t.bold);
            painter.setFont(font);
            const QString text =
                t.text ? QString::fromUtf8(t.text) : data[row][fieldOf(t.name)].toString();
            QRectF r = mm(5 + t.left, top + t.top, t.width, t.height);
            if (t.width == 0)
                r.setWidth(painter.fontMetrics().horizontalAdvance(text));
            if (t.white)
                painter.fillRect(r, Qt::white);
            painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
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
    const QImage euro = euroSign();

    if (args.size() == 4 && args[1] == QLatin1String("--memory-child")) {
        const QString path = dir.filePath(QStringLiteral("memory.pdf"));
        if (args[3] == QLatin1String("bare"))
            bareRun(args[2].toInt(), path, euro);
        else if (args[3] == QLatin1String("slips"))
            bench::typedA4SlipsToPdf(args[2].toInt(), path);
        else
            engineRun(args[2].toInt(), path, euro);
        std::printf("%.0f\n", bench::peakKb());
        return 0;
    }
    int rows = 1000;
    const int rowsAt = args.indexOf(QStringLiteral("--rows"));
    if (rowsAt > 0 && rowsAt + 1 < args.size())
        rows = args[rowsAt + 1].toInt();

    // Warm both paths up (fonts, glyph caches, JPEG decoder) before timing them.
    engineRun(20, dir.filePath(QStringLiteral("warm-engine.pdf")), euro);
    bareRun(20, dir.filePath(QStringLiteral("warm-bare.pdf")), euro);
    bench::typedA4SlipsToPdf(20, dir.filePath(QStringLiteral("warm-slips.pdf")));
    QList<qint64> engine, bare, slipReport;
    for (int i = 0; i < 3; ++i) {
        engine << engineRun(rows, dir.filePath(QStringLiteral("engine.pdf")), euro);
        bare << bareRun(rows, dir.filePath(QStringLiteral("bare.pdf")), euro);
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
