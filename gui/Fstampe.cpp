#include "gui/Fstampe.h"

#include "core/Fdm.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "data/dataset.h"
#include "gui/Fmenu.h"
#include "gui/TEditTyped.h"
#include "gui/progresswindow.h"
#include "gui/prompter.h"
#include "gui/widgets.h"
#include "printing/printjob.h"
#include "slips/layouts.h"
#include "slips/printlimits.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_stampe *frm_stampe = nullptr;

using gui::named;

namespace {

QRadioButton *radio(const char *name, const QString &caption)
{
    return named(new QRadioButton(caption), name);
}

// A titled panel holding its choices in a row.
QGroupBox *choices(const char *name, const QString &title, std::initializer_list<QWidget *> items)
{
    auto *box = named(new QGroupBox(title), name);
    auto *layout = new QHBoxLayout(box);
    // Tight, so that the three print modes stand whole in a row of the narrow window.
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    for (QWidget *item : items)
        layout->addWidget(item);
    layout->addStretch(1);
    return box;
}

TEditTyped *marginField(const char *name)
{
    auto *field = named(new TEditTyped(TEditTyped::Kind::Number), name);
    field->setMaxLength(5);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    return field;
}

} // namespace

Tfrm_stampe::Tfrm_stampe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_stampe"));
    setWindowTitle(QStringLiteral("IMPOSTAZIONI  DI  STAMPA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    // The window's look stands on its body, not on the window: the printer dialog, the preview
    // and the message boxes opened over the window are Qt's and keep the platform's colours.
    auto *body = named(new QWidget(this), "pnl_corpo");
    body->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body);
    // The compact type of a settings dialog, and panels in the dark blue of the forms with their
    // titles above them.
    body->setStyleSheet(QStringLiteral(
        "QWidget { font-family: 'Liberation Sans'; font-size: 8pt; }"
        "QWidget#pnl_corpo { background: #eef2fa; }"
        "QLabel { color: black; }"
        // Titles in the panel's own type: the longest ("Posizionamento qualora occorra stampare
        // un unico bollettino") is as wide as the window in bold.
        "QGroupBox { background: #2353ab; border: 1px solid #0b2e6e; border-radius: 3px;"
        "  margin-top: 13px; padding-top: 2px; font-weight: normal; }"
        // The titles stand on the window's light ground, not on the patch of blue the main
        // window's titles have.
        "QGroupBox::title { subcontrol-origin: margin; left: 4px; padding: 0 2px;"
        "  color: #0b2e6e; background: transparent; }"
        "QGroupBox QRadioButton { font-weight: normal; }"));

    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);

    lbl_titolo_mar = named(new QLabel, "lbl_titolo_mar");
    lbl_titolo_mar->setAlignment(Qt::AlignCenter);
    lbl_titolo_mar->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(lbl_titolo_mar);
    lbl_err = named(new QLabel(QStringLiteral(
                        "ATTENZIONE!!! Un eccessivo aumento del margine superiore potrebbe alterare "
                        "la disposizione/stampa dei bollettini. In tal caso ridurre il margine "
                        "stesso.")),
                    "lbl_err");
    lbl_err->setWordWrap(true);
    lbl_err->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(lbl_err);

    auto *margins = new QGridLayout;
    edt_top = marginField("edt_top");
    edt_left = marginField("edt_left");
    margins->addWidget(gui::buddyLabel(QStringLiteral("Margine superiore"), edt_top), 0, 0);
    margins->addWidget(edt_top, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("mm")), 0, 2);
    margins->addWidget(gui::buddyLabel(QStringLiteral("Margine sinistro"), edt_left), 1, 0);
    margins->addWidget(edt_left, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("mm")), 1, 2);
    margins->setColumnStretch(3, 1);
    layout->addLayout(margins);

    rdb_ant = radio("rdb_ant", QStringLiteral("Anteprima"));
    rdb_sta = radio("rdb_sta", QStringLiteral("Scelta stampante"));
    rdb_dir = radio("rdb_dir", QStringLiteral("Stampa diretta"));
    rdb_ant->setChecked(true);
    pnl_modo = choices("pnl_modo", QStringLiteral("Modalità di stampa"), {rdb_ant, rdb_sta, rdb_dir});
    layout->addWidget(pnl_modo);

    rdb_cms = radio("rdb_cms", QStringLiteral("Si"));
    rdb_cmn = radio("rdb_cmn", QStringLiteral("No"));
    rdb_cmn->setChecked(true);
    pnl_cm = choices("pnl_cm", QStringLiteral("Stampa codice fiscale"), {rdb_cms, rdb_cmn});
    layout->addWidget(pnl_cm);

    rdb_provano = radio("rdb_provano", QStringLiteral("Modulo originale delle Poste"));
    rdb_provasi = radio("rdb_provasi", QStringLiteral("Foglio bianco A4"));
    rdb_provasi->setChecked(true);
    pnl_prova = named(new QGroupBox(QStringLiteral("Stampa su:")), "pnl_prova");
    {
        auto *paper = new QVBoxLayout(pnl_prova);
        paper->setContentsMargins(6, 2, 6, 2);
        paper->addWidget(rdb_provano);
        paper->addWidget(rdb_provasi);
    }
    layout->addWidget(pnl_prova);

    rdb_su = radio("rdb_su", QStringLiteral("in alto"));
    rdb_giu = radio("rdb_giu", QStringLiteral("in basso"));
    rdb_su->setChecked(true);
    pnl_posiz = choices("pnl_posiz",
                        QStringLiteral("Posizionamento qualora occorra stampare un unico bollettino"),
                        {rdb_su, rdb_giu});
    layout->addWidget(pnl_posiz);

    rdb_mand = radio("rdb_mand", QStringLiteral("Descrizione mandato"));
    rdb_notepag = radio("rdb_notepag", QStringLiteral("Note di pagamento"));
    rdb_mand_note = radio("rdb_mand_note", QStringLiteral("Descrizione mandato + note di pagamento"));
    rdb_mand->setChecked(true);
    pnl_caus = named(new QGroupBox(QStringLiteral("Sulla causale del bollettino stampare:")),
                     "pnl_caus");
    {
        auto *reason = new QVBoxLayout(pnl_caus);
        reason->setContentsMargins(6, 2, 6, 2);
        reason->setSpacing(0);
        reason->addWidget(rdb_mand);
        reason->addWidget(rdb_notepag);
        reason->addWidget(rdb_mand_note);
    }
    layout->addWidget(pnl_caus);

    rdb_virgsi = radio("rdb_virgsi", QStringLiteral("Si"));
    rdb_virgno = radio("rdb_virgno", QStringLiteral("No"));
    rdb_virgno->setChecked(true);
    pnl_virgola = choices("pnl_virgola", QStringLiteral("Il bollettino necessita della virgola"),
                          {rdb_virgsi, rdb_virgno});
    layout->addWidget(pnl_virgola);

    cmb_font = named(new QComboBox, "cmb_font");
    cmb_font->setEditable(true);
    cmb_font->addItems(slips::fontSizes());
    cmb_font->setEditText(QString());
    gui::refuseTyping(cmb_font);
    auto *font = new QGridLayout;
    font->addWidget(gui::buddyLabel(QStringLiteral("Dimensione carattere campi su stampa"), cmb_font),
                    0, 0, 1, 2);
    font->addWidget(new QLabel(QStringLiteral("(Beneficiario - Causale - Versante)")), 1, 0);
    font->addWidget(cmb_font, 1, 1);
    layout->addLayout(font);

    sbt_alunni = named(new QPushButton(QStringLiteral("Stampa bollettini generici")), "sbt_alunni");
    sbt_mandati = named(new QPushButton(QStringLiteral("Stampa bollettini dei mandati")),
                        "sbt_mandati");
    sbt_prova = named(new QPushButton(QStringLiteral("Stampa di prova")), "sbt_prova");
    sbt_prova->setToolTip(QStringLiteral("Un foglio con un bollettino di esempio, i contorni delle "
                                         "caselle e i righelli in millimetri, per regolare i margini"));
    for (QPushButton *button : {sbt_alunni, sbt_mandati, sbt_prova}) {
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px 4px;"));
    }
    edt_ncopie = named(new TEditTyped(TEditTyped::Kind::WholeNumber), "edt_ncopie");
    edt_ncopie->setMaxLength(3);
    edt_ncopie->setContextMenuPolicy(Qt::NoContextMenu);
    edt_ncopie->setFixedWidth(edt_ncopie->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    lbl_ncopie = named(gui::buddyLabel(QStringLiteral("N° Dazeroziza da stampare"), edt_ncopie),
                       "lbl_ncopie");
    // The number of slips above the print button: side by side they are wider than the window.
    auto *copies = new QHBoxLayout;
    copies->setSpacing(4);
    copies->addWidget(lbl_ncopie);
    copies->addWidget(edt_ncopie);
    copies->addStretch(1);
    layout->addLayout(copies);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(sbt_alunni);
    bottom->addWidget(sbt_mandati);
    bottom->addWidget(sbt_prova);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    Label6 = named(new QLabel(QStringLiteral(
                       "N.B. Se, a causa delle caratteristiche della stampante, la stampa non "
                       "dovesse essere precisa, i margini possono essere modificati in modo da "
                       "centrare la stampa. Una volta impostati verrano sempre proposti gli "
                       "ultimi margini indicati.")),
                   "Label6");
    Label6->setWordWrap(true);
    layout->addWidget(Label6);

    gui::whiteCaptions(this);
    lbl_centro_lato = named(new QLabel(QStringLiteral("Laterale"), this), "lbl_centro_lato");
    lbl_centro_lato->hide();

    // Tab walks the window top to bottom: the number of slips comes before the print button.
    QWidget::setTabOrder(cmb_font, edt_ncopie);
    QWidget::setTabOrder(edt_ncopie, sbt_alunni);
    QWidget::setTabOrder(sbt_alunni, sbt_mandati);
    QWidget::setTabOrder(sbt_mandati, sbt_prova);
    // Tab reaches each group of options on its ticked choice, so Space there changes nothing.
    gui::radioTabStops(this);

    connect(sbt_mandati, &QPushButton::clicked, this, &Tfrm_stampe::sbt_mandatiClick);
    connect(sbt_alunni, &QPushButton::clicked, this, &Tfrm_stampe::sbt_alunniClick);
    connect(sbt_prova, &QPushButton::clicked, this, &Tfrm_stampe::sbt_provaClick);
    setFixedSize(kOuterSize);
}

Tfrm_stampe::~Tfrm_stampe() = default;

void Tfrm_stampe::openFor(const QString &layout)
{
    // 2. Title and width.
    if (layout == QLatin1String("boll2"))
        lbl_titolo_mar->setText(QStringLiteral("IMPOSTA MARGINI (Bollettino a 2 sezioni)"));
    else if (layout == QLatin1String("boll3"))
        lbl_titolo_mar->setText(QStringLiteral("IMPOSTA MARGINI (Bollettino a 3 sezioni)"));
    else
        lbl_titolo_mar->setText(QStringLiteral("IMPOSTA MARGINI (2 Dazeroziza su foglio singolo)"));

    // 3-4. Margins: what marid.orp holds for the layout, its defaults for what it lacks or
    // holds beyond what a print accepts.
    m_replaced.clear();
    const core::LayoutMargins margins =
        core::readLayoutMargins(core::readLines(frm_menu->marginsPath()), layout);
    edt_top->setText(margins.top);
    edt_left->setText(margins.left);
    if (core::marginSlots(layout).hasPosition)
        lbl_centro_lato->setText(margins.central ? QStringLiteral("Centrale")
                                                 : QStringLiteral("Laterale"));
    if (!margins.refusedTop.isEmpty())
        noteReplaced(edt_top->accessibleName(), margins.refusedTop, margins.top);
    if (!margins.refusedLeft.isEmpty())
        noteReplaced(edt_left->accessibleName(), margins.refusedLeft, margins.left);

    // 5-6. The print request, and the orders from their first row.
    printRequest().layout = layout;
    if (frm_menu->pgc_tiposta->currentWidget() == frm_menu->p_dist)
        dm->q_op.first();

    // 7. Modally, until it closes; the close operation follows every closing.
    if (QScreen *screen = frm_menu->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    exec();
    FormClose();
}

void Tfrm_stampe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    keepOuterSize();
    // Every showing starts on the first field.
    edt_top->setFocus(Qt::OtherFocusReason);
    // Stored values replaced by defaults are told once the window stands on the screen.
    if (!m_replaced.isEmpty())
        QTimer::singleShot(0, this, &Tfrm_stampe::tellReplaced);
}

void Tfrm_stampe::noteReplaced(const QString &caption, const QString &stored, const QString &shown)
{
    // A stored value is told once in a run, however many times the window opens on it.
    const QString key = caption + QLatin1Char('\n') + stored;
    if (m_told.contains(key))
        return;
    m_told.insert(key);
    m_replaced << printing::replacedValueLine(caption, stored, shown);
}

void Tfrm_stampe::tellReplaced()
{
    if (m_replaced.isEmpty())
        return;
    const QString message = printing::replacedValuesMessage(m_replaced);
    m_replaced.clear();
    gui::showWarning(this, message);
}

void Tfrm_stampe::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    keepOuterSize();
}

void Tfrm_stampe::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    keepOuterSize();
}

void Tfrm_stampe::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A window manager activates the window once it has framed it.
    if (event->type() == QEvent::ActivationChange)
        keepOuterSize();
}

void Tfrm_stampe::keepOuterSize()
{
    // The size is that of the window with its frame. A window manager tells the frame only once
    // it has framed the window, after the first showing has begun; it then moves or activates
    // the window, and the client area is fitted here. The frame first seen is kept: while the window is
    // framed again at a later showing, the frame reads as none, or as more than it is, for a
    // moment, and every opening must keep the same size.
    if (m_frame.isEmpty()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (!frame.isEmpty())
            m_frame = frame;
    }
    const QSize client = kOuterSize - m_frame;
    if (size() != client || minimumSize() != client || maximumSize() != client)
        setFixedSize(client);
}

void Tfrm_stampe::FormShow()
{
    const bool generic = frm_menu->pgc_tiposta->currentWidget() == frm_menu->p_alunni;
    const bool a4 = printRequest().layout == QLatin1String("bollA4");

    // 1-3. Font and what a showing starts without; the size is set on every showing
    // (showEvent).
    if (cmb_font->currentText().isEmpty())
        gui::setComboText(cmb_font, QString::number(slips::kStandardFontSize));
    edt_ncopie->clear();

    // 4-6. The panels of this layout and page.
    pnl_prova->setVisible(a4);
    pnl_virgola->setVisible(!a4);
    pnl_caus->setVisible(!generic);
    pnl_cm->setVisible(!generic);
    sbt_mandati->setVisible(!generic);
    lbl_ncopie->setVisible(generic);
    edt_ncopie->setVisible(generic);
    // In pupil mode every ticked pupil gets exactly one slip.
    edt_ncopie->setEnabled(!frm_menu->pupilModeOn());
    sbt_alunni->setVisible(generic);

    // 7. A cumulated print.
    prepareShow();

    // 8. The options last used.
    const QStringList lines = core::readLines(frm_menu->preferencesPath());
    const QString mode = core::lineAt(lines, core::prefline::PrintMode);
    if (mode == QLatin1String("A"))
        rdb_ant->setChecked(true);
    else if (mode == QLatin1String("S"))
        rdb_sta->setChecked(true);
    else if (mode == QLatin1String("D"))
        rdb_dir->setChecked(true);
    const QString fiscal = core::lineAt(lines, core::prefline::TaxCode);
    if (fiscal == QLatin1String("S"))
        rdb_cms->setChecked(true);
    else if (fiscal == QLatin1String("N"))
        rdb_cmn->setChecked(true);
    const QString paper = core::lineAt(lines, core::prefline::A4Paper);
    if (paper == QLatin1String("S"))
        rdb_provasi->setChecked(true);
    else if (paper == QLatin1String("N"))
        rdb_provano->setChecked(true);
    const core::StoredFontSize font = core::readFontSize(lines);
    if (!font.value.isEmpty())
        gui::setComboText(cmb_font, font.value);
    if (!font.refused.isEmpty())
        noteReplaced(cmb_font->accessibleName(), font.refused, font.value);
    const QString reason = core::lineAt(lines, core::prefline::ReasonSource);
    if (reason == QLatin1String("1"))
        rdb_mand->setChecked(true);
    else if (reason == QLatin1String("2"))
        rdb_notepag->setChecked(true);
    else if (reason == QLatin1String("3"))
        rdb_mand_note->setChecked(true);
    if (core::lineAt(lines, core::prefline::Comma) == QLatin1String("S"))
        rdb_virgsi->setChecked(true);
    else
        rdb_virgno->setChecked(true);

    // 9-10. The single-slip position: A4 only, for one slip.
    pnl_posiz->hide();
    rdb_su->setChecked(true);
    if (a4)
        pnl_posiz->setVisible(generic || dm->q_op.recordCount() == 1
                              || printRequest().closingCumulation == QLatin1String("S"));
}

void Tfrm_stampe::prepareShow()
{
    // A cumulated print has one slip, made of the generic fields: the orders grid is hidden and
    // the report gets its own driving row.
    printRequest().closingCumulation.clear();
    if (frm_menu->rdb_cumsi->isChecked()) {
        frm_menu->dbg_op->hide();
        printRequest().closingCumulation = QStringLiteral("S");
    }
}

void Tfrm_stampe::sbt_mandatiClick()
{
    printRequest().kind = frm_menu->rdb_cumsi->isChecked() ? QStringLiteral("A")
                                                                     : QString();
    sbt_mandClick();
}

void Tfrm_stampe::sbt_alunniClick()
{
    printRequest().kind = QStringLiteral("A");
    sbt_mandClick();
}

void Tfrm_stampe::FormClose()
{
    PrintRequest &request = printRequest();
    // Generic and cumulated prints drive the report with rows of their own, so the orders
    // dataset was never replaced and has nothing to restore.
    // 2. After a cumulated print the orders of the list come back, without those printed.
    if (request.closingCumulation == QLatin1String("S")) {
        frm_menu->dbg_op->show();
        frm_menu->reloadOrders();
    }
    // 3. An exclusion whose kept orders went to the printer is over. It is switched off once the
    // print request is cleared, so that its reload shows every order of the list, also after a
    // cumulated print.
    const bool exclusionPrinted =
        request.printed == QLatin1String("S") && !frm_menu->lbl_escludi->isHidden();
    // 4-5.
    request.closingCumulation.clear();
    request.printed.clear();
    if (exclusionPrinted)
        frm_menu->lbl_attdisClick();
    if (frm_menu->rdb_cumsi->isChecked())
        frm_menu->rdb_cumno->setChecked(true);
}
