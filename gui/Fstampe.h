#pragma once

#include <QDialog>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TEditTyped;

namespace gui {
class ProgressWindow;
}
namespace data {
class Dataset;
}
namespace report {
class Report;
struct RunResult;
}
namespace slips {
class SissiTownLookup;
class SlipReport;
struct EnteRecord;
struct PrintSettings;
}

// The print-settings window "IMPOSTAZIONI  DI  STAMPA": margins and options of one print, for
// the layout it was opened for, and the print job its two print buttons start. It is created
// once and reused; its controls keep their state between showings except where its show
// operation resets them. It also carries the two-section report.
class Tfrm_stampe : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_stampe(QWidget *parent = nullptr);
    ~Tfrm_stampe() override;

    // The opening operation for a layout ("boll2", "boll3", "bollA4"), steps 2 to 7: proposes
    // the stored margins and runs the window modally. The main window checks its orders first.
    void openFor(const QString &layout);

    QLabel *lbl_titolo_mar;
    QLabel *lbl_err;
    TEditTyped *edt_top;
    TEditTyped *edt_left;
    QGroupBox *pnl_modo;
    QRadioButton *rdb_ant;
    QRadioButton *rdb_sta;
    QRadioButton *rdb_dir;
    QGroupBox *pnl_cm;
    QRadioButton *rdb_cms;
    QRadioButton *rdb_cmn;
    QGroupBox *pnl_prova;
    QRadioButton *rdb_provano;
    QRadioButton *rdb_provasi;
    QGroupBox *pnl_posiz;
    QRadioButton *rdb_su;
    QRadioButton *rdb_giu;
    QGroupBox *pnl_caus;
    QRadioButton *rdb_mand;
    QRadioButton *rdb_notepag;
    QRadioButton *rdb_mand_note;
    QGroupBox *pnl_virgola;
    QRadioButton *rdb_virgsi;
    QRadioButton *rdb_virgno;
    QComboBox *cmb_font;
    QPushButton *sbt_alunni;
    QPushButton *sbt_mandati;
    QPushButton *sbt_prova; // "Stampa di prova": the calibration sheet
    QLabel *lbl_ncopie;
    TEditTyped *edt_ncopie;
    QLabel *Label6;
    // "Centrale" or "Laterale": the position letter stored in front of a strip's top margin.
    QLabel *lbl_centro_lato;

    // The two-section report of the last run, and what the reports of a run read besides the
    // orders: the driving rows of a typed slip and the towns of SISSI/AXIOS.
    std::unique_ptr<slips::SlipReport> q_boll2;
    std::unique_ptr<data::Dataset> drivingRows;
    std::unique_ptr<slips::SissiTownLookup> towns;

    // Operations.
    void FormShow();
    void sbt_mandatiClick();
    void sbt_alunniClick();
    // The print job; true when it ran to its end (the window has then been closed). A print
    // stopped with "Annulla" leaves everything as it was: nothing printed, written or stored.
    bool sbt_mandClick();
    // The calibration sheet of the layout at the margins and options in the window, in the
    // print mode chosen; nothing is stored, no print of orders is counted and the window stays
    // open. True when it ran to its end.
    bool sbt_provaClick();
    // Runs whenever the window closes, after a print or by the user.
    void FormClose();

    // Outer size of the window, its frame included.
    static constexpr QSize kOuterSize{321, 577};

    // Closing waits while a print runs.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void prepareShow();
    // Steps 2 to 13 of the print job; true when it ran to its end.
    bool printJob();
    // The runs of the report show their progress in a window with "Annulla".
    void showProgressOf(report::Report &report);
    // The institution record; none when it cannot be read (the error has been shown).
    std::optional<slips::EnteRecord> readEnte();
    // What stops a print in the numbers of the window: a text that is no number, or a number
    // outside what a print accepts, with the field it stands in.
    struct Refusal
    {
        bool notANumber = false;
        QString text;    // the text that is no number
        QString message; // the message that refuses a number out of range
        QWidget *field = nullptr;
    };
    // The layout being set and what the window and the main window hold for it: margins, reason
    // width (the standard one when the field is empty), font size, comma, plain paper. None when
    // a number cannot be read or is out of range; *refusal then says which.
    std::optional<slips::PrintSettings> settingsInWindow(Refusal *refusal) const;
    // After the slips were prepared: when texts of theirs would be cut, the user is told which
    // and asked whether to print all the same. True to go on.
    bool confirmCutTexts(const slips::SlipReport &slips, const data::Dataset &rows, bool orders,
                         bool pupils);
    // A composed report run in the print mode of the window: preview, printer dialog or direct.
    report::RunResult runInPrintMode(report::Report &report, int pages);
    void keepOuterSize();
    // A stored value that a print would refuse, shown replaced by its default: the user is told
    // of it once in the run, in one message with the others of the same opening.
    void noteReplaced(const QString &caption, const QString &stored, const QString &shown);
    void tellReplaced();

    QStringList m_replaced;
    QSet<QString> m_told;
    QSize m_frame{0, 0}; // what the window manager's frame adds to the client area, once known
    bool m_printing = false; // a print job is under way
    std::unique_ptr<gui::ProgressWindow> m_progress; // of the run under way, if it shows one
};

extern Tfrm_stampe *frm_stampe;
