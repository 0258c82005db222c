#pragma once

#include "report/report.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <optional>

// The rules of the print job that need no window: the option codes stored in filid.orp, the
// numbers typed in the settings, the copies of each layout.
namespace printing {

// The print options as the settings window holds them.
struct Options
{
    enum class Mode { Preview, PrinterChoice, Direct };
    Mode mode = Mode::Preview;
    bool fiscalCode = false; // rdb_cms
    bool plainPaper = true;  // rdb_provasi
    QString font;            // text of cmb_font
    int reason = 1;          // 1 rdb_mand, 2 rdb_notepag, 3 rdb_mand_note
    bool comma = false;      // rdb_virgsi
};

// Lines 2, 3, 4, 5, 6 and 9 of filid.orp for these options.
QMap<int, QString> preferenceLines(const Options &options);

// A whole number ("440", "+3"); nullopt for anything else.
std::optional<int> wholeFromText(const QString &text);
// The message of a text that should have been a number.
QString notANumberMessage(const QString &text);

// A value of the window outside what a print accepts, named by the caption of its field:
// "Margine superiore: il valore -50 non è ammesso. Indicare un numero di millimetri da 0 a 200."
QString marginOutOfRangeMessage(const QString &caption, const QString &text, double lowest,
                                double highest);
QString fontSizeOutOfRangeMessage(const QString &caption, const QString &text);
// Told when the window opens with stored values that a print would refuse, replaced by the
// defaults: one line a value, "Margine superiore: -99999 sostituito da 108".
QString replacedValueLine(const QString &caption, const QString &stored, const QString &shown);
QString replacedValuesMessage(const QStringList &lines);

// The name offered for a print to a PDF file: the layout and the day, "bollettini_boll2_2026-12-13.pdf".
QString pdfFileName(const QString &layout, const QDate &day);

// The number of slips typed on the generic page: empty means one; otherwise a whole number of
// at least 1, else nullopt.
std::optional<int> slipCount(const QString &text);

// Copies of a run for a number of slips: the strips print one slip a copy, the A4 sheet two.
int copiesFor(const QString &layout, int slips);

// Driving rows of a typed slip: two for an A4 sheet of more than one slip, else one.
int drivingRows(const QString &layout, int slips);

// How a slip is named when its texts would be cut: an order by its number ("Mandato 15"), a
// pupil's slip by its place and the pupil ("Bollettino 2 (Rossi Mario)"), any other slip by its
// place ("Bollettino 2"). row counts from 0.
QString cutSlipName(int row, const QString &orderNumber, const QString &pupil);

// A text of a slip that would be cut, as the user is told of it: the slip ("Mandato 15",
// "Bollettino 2") and the field, named as corvallo-pdf's CSV columns name it ("causale").
// "Mandato 15: causale tagliata".
QString cutTextLine(const QString &slip, const QString &field);
// The question asked before a print in which texts would be cut: the lines, at most twenty
// of them and how many more, then whether to print all the same.
QString cutTextsQuestion(const QStringList &lines);

// Whether a print of this many slips (copies counted) shows its progress in a window with
// "Annulla": more than three dozen do.
bool showsProgress(int slips);
// The text of the progress window at a step of a run of the report, numbers in the Italian
// way: "Preparazione dei bollettini: 1.234 di 5.000", "Scrittura del file PDF: pagina 12 di
// 2.500"; without the total while it is not known.
QString progressText(report::Progress::Stage stage, int done, int total);

} // namespace printing
