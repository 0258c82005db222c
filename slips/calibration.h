#pragma once

#include "data/dataset.h"
#include "slips/layouts.h"

#include <QString>
#include <memory>

// The calibration sheet: one sample slip of a layout at the chosen margins, the outlines of the
// form's boxes in thin grey, and millimetre rulers along the top and left edges of the sheet,
// measured from its top-left corner. Held against a pre-printed form, it shows how far the
// margins must move. The same report as a real print, so the sample's characters stand where a
// real slip's would.
namespace slips {

// The sample slip: account 12345678, amount 1234,56, payee "PROVA DI ALLINEAMENTO", and the
// school of the institution record as payer (a null column stays empty).
GenericFields calibrationSample(const EnteRecord &school);

// Rulers: a tick every millimetre, 5 mm long every 10 mm, 3.5 mm every 5, else 2; a label every
// 10 mm ("10", "20", ...) centred on its tick, below the top ticks and right of the left ones.
inline constexpr double kRulerTickMm = 2.0;
inline constexpr double kRulerFiveMm = 3.5;
inline constexpr double kRulerTenMm = 5.0;
inline constexpr double kRulerLabelPoints = 7.0;

class CalibrationSheet
{
public:
    // settings: layout, margins, font size, reason width, comma and paper of the print; copies
    // and the A4 position are those of one slip in the upper half.
    CalibrationSheet(const PrintSettings &settings, const EnteRecord &school);
    report::Report &report() { return m_slip->report(); }

private:
    data::Dataset m_rows;
    std::unique_ptr<SlipReport> m_slip;
};

bool renderCalibrationToPdf(const PrintSettings &settings, const EnteRecord &school,
                            const QString &path, QString *error);

} // namespace slips
