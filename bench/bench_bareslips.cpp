// The reference of corvallo-pdf's A4 slips: a program of its own that draws the same ink with
// bare QPainter calls into a PDF, two slips a sheet, and nothing more. It links Qt GUI only.
//
// bench_bareslips INKFILE OUTPUT.pdf
//   INKFILE: UTF-8, nine lines a slip (the texts as the program prints them: account, amount,
//   amount in words, payee, reason, payer, street, postcode, town).

#include "bench/slipink.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_bareslips INKFILE OUTPUT.pdf\n");
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    QFile out(QFile::decodeName(argv[2]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_bareslips: cannot open the files\n");
        return 2;
    }
    QPdfWriter writer(&out);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    constexpr double kUnitsPerMm = 1200 / 25.4;
    QStringList fields;
    int slip = 0;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        fields << QString::fromUtf8(line);
        if (fields.size() < bench::ink::kFieldCount)
            continue;
        if (slip > 0 && slip % 2 == 0)
            writer.newPage();
        bench::ink::drawBareSlip(painter, kUnitsPerMm, 5, 5 + (slip % 2) * bench::ink::kBandHeight,
                                 fields);
        fields.clear();
        ++slip;
    }
    return painter.end() && slip > 0 ? 0 : 1;
}
