// Where a report's pages go: a printer, a PDF file (written whole or not at all) or images.

#include "report/report.h"

#include "report/engine_p.h"

#include <QFileInfo>
#include <QImage>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace report {

namespace {

QString cannotPrint(const QString &where)
{
    return QStringLiteral("Impossibile stampare su \"%1\".").arg(where);
}

class ImageOutput : public Report::Output
{
public:
    ImageOutput(QSizeF pageMm, double pixelsPerMm,
                const std::function<void(int, const QImage &)> &sink)
        : m_size(qRound(pageMm.width() * pixelsPerMm), qRound(pageMm.height() * pixelsPerMm)),
          m_pixelsPerMm(pixelsPerMm), m_sink(sink)
    {
    }

    QPainter *beginPage(int number) override
    {
        hand();
        m_image = QImage(m_size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        const int dotsPerMeter = qRound(m_pixelsPerMm * 1000);
        m_image.setDotsPerMeterX(dotsPerMeter);
        m_image.setDotsPerMeterY(dotsPerMeter);
        m_painter.begin(&m_image);
        setUnits(m_painter, m_pixelsPerMm, m_pixelsPerMm);
        m_number = number;
        return &m_painter;
    }

    void finish(bool completed) override
    {
        if (completed)
            hand();
        else if (m_painter.isActive())
            m_painter.end();
    }

private:
    void hand()
    {
        if (!m_painter.isActive())
            return;
        m_painter.end();
        if (m_sink)
            m_sink(m_number, m_image);
    }

    QSize m_size;
    double m_pixelsPerMm;
    std::function<void(int, const QImage &)> m_sink;
    QImage m_image;
    QPainter m_painter;
    int m_number = 0;
};

// The system's reason for a write that stopped short. Qt reports a short write without one
// ("Unknown error"); a few more bytes written where the file ends draw it out (no space left on
// the device, file too large). The file is abandoned anyway.
QString systemReason(QFileDevice &file)
{
    const int fd = file.handle();
    if (fd >= 0) {
        const char zeros[512] = {};
        for (int attempt = 0; attempt < 64; ++attempt) {
            errno = 0;
            if (::write(fd, zeros, sizeof zeros) < 0)
                return errno != 0 ? qt_error_string(errno) : QString();
        }
    }
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

// A write that stopped short, with the system's reason when there is one.
QString interrupted(qint64 written, QFileDevice &file)
{
    const QString reason = systemReason(file);
    if (!reason.isEmpty())
        return QStringLiteral("la scrittura si è interrotta dopo %1 byte: %2").arg(written).arg(reason);
    return QStringLiteral("la scrittura si è interrotta dopo %1 byte "
                          "(disco pieno o file troppo grande)")
        .arg(written);
}

// Between the PDF writer and its file. The PDF engine does not look at what its writes return,
// so a full disk (or a file size limit) would give a truncated file reported as written: every
// write is checked here and the bytes that went through are counted, so that the file's final
// size can be checked too.
class CheckedDevice : public QIODevice
{
public:
    explicit CheckedDevice(QFileDevice &file) : m_file(file)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    qint64 written() const { return m_written; }
    // Empty while every write went through.
    const QString &failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (!m_failure.isEmpty())
            return -1;
        const qint64 done = m_file.write(data, length);
        if (done != length) {
            m_failure = interrupted(m_written + std::max<qint64>(done, 0), m_file);
            return -1;
        }
        m_written += done;
        return done;
    }

private:
    QFileDevice &m_file;
    qint64 m_written = 0;
    QString m_failure;
};

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(path, why);
}

void applyPage(QPrinter &printer, const PageSetup &page)
{
    const QPageLayout layout = page.pageLayout();
    if (!printer.setPageLayout(layout)) {
        // A printer may refuse the layout for its margins; full-page painting ignores them.
        printer.setPageSize(layout.pageSize());
        printer.setPageOrientation(layout.orientation());
    }
    printer.setFullPage(true);
}

} // namespace

DeviceOutput::DeviceOutput(QPagedPaintDevice &device, const QPageRanges &ranges,
                           QPrinter *printer, const QString &where)
    : m_device(device), m_ranges(ranges), m_printer(printer), m_where(where)
{
}

DeviceOutput::~DeviceOutput()
{
    if (m_painter.isActive())
        m_painter.end();
}

QPainter *DeviceOutput::beginPage(int number)
{
    if (!m_ranges.isEmpty() && !m_ranges.contains(number))
        return nullptr;
    if (!m_painter.isActive()) {
        if (!m_painter.begin(&m_device)) {
            error = cannotPrint(m_where);
            return nullptr;
        }
        beginPainting(m_painter);
        m_painted = true;
    } else if (!m_device.newPage()) {
        error = cannotPrint(m_where);
        return nullptr;
    }
    return &m_painter;
}

void DeviceOutput::finish(bool completed)
{
    if (!m_painter.isActive())
        return;
    if (!completed && m_printer)
        m_printer->abort();
    if (!m_painter.end() && completed && error.isEmpty())
        error = cannotPrint(m_where);
}

void Report::setupPrinter(QPrinter &printer) const
{
    applyPage(printer, m_page);
    printer.setCopyCount(std::max(1, m_page.copies));
    printer.setDocName(m_title);
}

RunResult Report::printPages(QPrinter &printer)
{
    applyPage(printer, m_page);
    printer.setDocName(m_title);
    const int copies = std::max(1, printer.copyCount());
    // The copies are run here, so that every output repeats the events the same way; the
    // device must not multiply them again.
    printer.setCopyCount(1);
    RunResult result;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printed to a file: written like an export, so that a run that fails part way (or a
        // full disk) leaves the former file, not a blank or truncated one.
        bool painted = false;
        result = writePdf(printer.outputFileName(), printer.pageLayout(), printer.resolution(),
                          printer.pageRanges(), copies, &painted);
        result.printed = result.completed && painted;
    } else {
        const QString where = printer.printerName();
        DeviceOutput output(printer, printer.pageRanges(), &printer, where);
        result = run(output, copies, Progress::Stage::Printing);
        result.printed = result.completed && output.painted();
    }
    printer.setCopyCount(copies);
    return result;
}

RunResult Report::print(QPrinter &printer)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    RunResult result = printPages(printer);
    if (result.printed && afterPrint)
        afterPrint();
    return result;
}

RunResult Report::writePdf(const QString &path, const QPageLayout &layout, int resolution,
                           const QPageRanges &ranges, int copies, bool *painted)
{
    RunResult result;
    // The file is written beside its place and renamed over it: that would put a regular file in
    // the place of a device (/dev/null), a pipe or a folder.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        result.error = cannotWrite(path, QStringLiteral("esiste e non è un file normale"));
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    CheckedDevice checked(file);
    {
        QPdfWriter writer(&checked);
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Corvallo"));
        DeviceOutput output(writer, ranges, nullptr, path);
        result = run(output, copies, Progress::Stage::Writing);
        *painted = output.painted();
    }
    if (!result.completed || !*painted) {
        // Nothing is left behind: no file when there was none, the former one otherwise.
        file.cancelWriting();
        return result;
    }
    QString failure = checked.failure();
    if (failure.isEmpty() && !file.flush())
        failure = interrupted(file.size(), file);
    if (failure.isEmpty() && file.size() != checked.written())
        failure = interrupted(file.size(), file);
    if (!failure.isEmpty()) {
        file.cancelWriting();
        result.completed = false;
        result.error = cannotWrite(path, failure);
        return result;
    }
    if (!file.commit()) {
        result.completed = false;
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    return result;
}

RunResult Report::exportPdf(const QString &path)
{
    RunResult result = composeAll();
    if (!result.completed)
        return result;
    bool painted = false;
    result = writePdf(path, m_page.pageLayout(), 1200, {}, m_page.copies, &painted);
    return exported(result);
}

RunResult Report::exportPdfInOnePass(const QString &path)
{
    m_prepared = false;
    m_firstComposition = true;
    bool painted = false;
    const RunResult result = writePdf(path, m_page.pageLayout(), 1200, {}, m_page.copies, &painted);
    m_firstComposition = false;
    return exported(result);
}

RunResult Report::exported(RunResult result)
{
    if (!result.completed)
        return result;
    result.printed = true;
    if (afterPrint)
        afterPrint();
    return result;
}

RunResult Report::renderImages(double pixelsPerMm,
                               const std::function<void(int, const QImage &)> &sink)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    ImageOutput output(m_page.pageSizeMm(), pixelsPerMm, sink);
    return run(output, m_page.copies, Progress::Stage::Writing);
}

} // namespace report
