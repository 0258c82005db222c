#pragma once

// Internals of the report engine shared by its source files (the run, the outputs, the preview);
// nothing outside report/ includes this header.

#include "report/report.h"

#include <QPageRanges>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;
class QPrinter;

namespace report {

// Scales a painter from device pixels (so many to the millimetre) to the units of paintBand(),
// and sets the render hints every output draws with.
void setUnits(QPainter &painter, double devicePixelsPerMmX, double devicePixelsPerMmY);

class Report::Output
{
public:
    virtual ~Output() = default;
    // The painter for page `number` of a copy, or nullptr when that page is not drawn (or the
    // output failed: then `error` says why).
    virtual QPainter *beginPage(int number) = 0;
    // Ends the output; `completed` false throws away what can still be thrown away.
    virtual void finish(bool completed) = 0;

    QString error;
};

// Pages counted, nothing drawn: the composing pass.
class CountOutput : public Report::Output
{
public:
    QPainter *beginPage(int) override { return nullptr; }
    void finish(bool) override {}
};

// A printer, the preview's printer or a PDF writer: pages outside `ranges` are not drawn.
class DeviceOutput : public Report::Output
{
public:
    DeviceOutput(QPagedPaintDevice &device, const QPageRanges &ranges, QPrinter *printer,
                 const QString &where);
    ~DeviceOutput() override;

    QPainter *beginPage(int number) override;
    void finish(bool completed) override;

    bool painted() const { return m_painted; }

private:
    QPagedPaintDevice &m_device;
    QPageRanges m_ranges;
    QPrinter *m_printer; // aborted when the run does not complete
    QString m_where;     // the printer or file named in an error
    QPainter m_painter;
    bool m_painted = false;
};

} // namespace report
