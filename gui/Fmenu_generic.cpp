// The main window's generic slips page: the eight generic fields of a typed slip, the list files
// that keep them, and the print buttons of the typed slip.
#include "gui/Fmenu.h"

#include "core/dataroot.h"
#include "core/preffiles.h"
#include "generic/listfile.h"
#include "gui/TEditTyped.h"
#include "gui/prompter.h"
#include "gui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

using gui::named;

namespace {

const QString kListFilter = QStringLiteral("File (*.txt)");

// A list file is saved with the ".txt" the open dialog lists: a name typed without it gets it.
QString withListSuffix(const QString &path)
{
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".txt");
}

// Runs an operation when the input focus leaves a field for another control of the window; not
// when the window itself loses the focus (a message box, another program) or a menu opens.
class LeaveWatch : public QObject
{
public:
    LeaveWatch(QWidget *field, std::function<void()> run) : QObject(field), m_run(std::move(run))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_run();
        }
        return false;
    }

private:
    std::function<void()> m_run;
};

// The eight generic fields in the order of the page and of the list file.
std::array<QLineEdit *, generic::kFieldCount> genericEdits(const Tfrm_menu &window)
{
    return {window.edt_cc,   window.edt_importo, window.edt_dest, window.edt_causale,
            window.edt_mitt, window.edt_via,     window.edt_cap,  window.edt_citta};
}

// A field as the user knows it: its caption without the dots that lead the eye to the field.
QString captionOf(const QWidget *field)
{
    QString caption = field->accessibleName().trimmed();
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}

generic::GenericFields genericTexts(const Tfrm_menu &window)
{
    generic::GenericFields texts;
    const auto edits = genericEdits(window);
    for (int i = 0; i < generic::kFieldCount; ++i)
        texts[i] = edits[i]->text();
    return texts;
}

QPushButton *button(const QString &caption, const char *name, QStyle::StandardPixmap icon)
{
    auto *result = named(new QPushButton(caption), name);
    result->setIcon(gui::standardIcon(icon));
    // Enter in a field never presses a button of the page.
    result->setAutoDefault(false);
    result->setDefault(false);
    return result;
}

} // namespace

QWidget *Tfrm_menu::buildGenericPage()
{
    auto *page = new QWidget;
    auto *pageLayout = new QHBoxLayout(page);
    // The typed slip on the left half; the right half is the pupils'.
    auto *typedSlip = named(new QWidget, "pnl_generici");
    auto *layout = new QVBoxLayout(typedSlip);
    layout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(typedSlip, 1);
    pageLayout->addWidget(buildPupilPanel(), 1);

    lbl_generici = named(
        new QLabel(QStringLiteral(
            "Questa funzione serve a stampare bollettini generici, singolo e/o multiplo, per vario "
            "uso (tasse alunni, gite, ECDL, ecc...). Impostare i dati  da stampare e poi il numero "
            "di bollettini da produrre.")),
        "lbl_generici");
    lbl_generici->setWordWrap(true);
    layout->addWidget(lbl_generici);

    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    edt_cc = named(new TEditTyped(TEditTyped::Kind::Digits), "edt_cc");
    edt_importo = named(new TEditTyped(TEditTyped::Kind::Amount), "edt_importo");
    edt_dest = named(new QLineEdit, "edt_dest");
    edt_causale = named(new QLineEdit, "edt_causale");
    edt_mitt = named(new QLineEdit, "edt_mitt");
    edt_via = named(new QLineEdit, "edt_via");
    edt_cap = named(new TEditTyped(TEditTyped::Kind::Digits), "edt_cap");
    edt_citta = named(new QLineEdit, "edt_citta");
    struct Row
    {
        QLineEdit *field;
        const char *caption;
        int limit;
        bool narrow;
    };
    const Row rows[] = {
        {edt_cc, "N° C/C.......", 10, true},
        {edt_importo, "Importo......", 11, true},
        {edt_dest, "Intestato a", 200, false},
        {edt_causale, "Causale.....", 200, false},
        {edt_mitt, "Eseguito da", 200, false},
        {edt_via, "Via - Piazza", 50, false},
        {edt_cap, "Cap...........", 5, true},
        {edt_citta, "Località......", 50, false},
    };
    int row = 0;
    for (const Row &r : rows) {
        gui::limitTyping(r.field, r.limit);
        fields->addWidget(gui::buddyLabel(QString::fromUtf8(r.caption), r.field), row, 0);
        if (r.narrow) {
            r.field->setFixedWidth(
                r.field->fontMetrics().horizontalAdvance(QString(r.limit + 1, u'0')) + 12);
            fields->addWidget(r.field, row, 1, Qt::AlignLeft);
        }
        else {
            fields->addWidget(r.field, row, 1);
        }
        ++row;
    }
    // Account number, amount and postcode offer no context menu.
    for (QLineEdit *field : {static_cast<QLineEdit *>(edt_cc), static_cast<QLineEdit *>(edt_importo),
                             static_cast<QLineEdit *>(edt_cap)})
        field->setContextMenuPolicy(Qt::NoContextMenu);
    fields->setColumnStretch(1, 1);

    auto *files = new QHBoxLayout;
    BitBtn3 = button(QStringLiteral(" Apri elenco..."), "BitBtn3", QStyle::SP_DialogOpenButton);
    bbt_pul_gen = button(QStringLiteral("Pulisci campi"), "bbt_pul_gen",
                         QStyle::SP_DialogResetButton);
    BitBtn1 = button(QStringLiteral(" Salva con nome..."), "BitBtn1", QStyle::SP_DialogSaveButton);
    files->addWidget(BitBtn3);
    files->addWidget(bbt_pul_gen);
    files->addWidget(BitBtn1);
    files->addStretch(1);
    layout->addLayout(files);

    auto *prints = new QHBoxLayout;
    auto *a4 = named(new QGroupBox(QStringLiteral("STAMPE (su fogli A4)")), "pnl_stampe_a4");
    auto *a4Layout = new QVBoxLayout(a4);
    BitBtn2 = button(QStringLiteral("2 Dazeroziza su foglio (A4)"), "BitBtn2",
                     QStyle::SP_FileDialogContentsView);
    a4Layout->addWidget(BitBtn2);
    a4Layout->addStretch(1);
    auto *inkJet = named(new QGroupBox(QStringLiteral("STAMPE (con stampanti INK-JET)")),
                         "pnl_stampe_inkjet");
    auto *inkJetLayout = new QVBoxLayout(inkJet);
    BitBtn4 = button(QStringLiteral("Bollettino a 2 sez.(singolo)"), "BitBtn4",
                     QStyle::SP_FileIcon);
    BitBtn5 = button(QStringLiteral("Bollettino a 3 sez.(singolo)"), "BitBtn5",
                     QStyle::SP_FileIcon);
    inkJetLayout->addWidget(BitBtn4);
    inkJetLayout->addWidget(BitBtn5);
    prints->addWidget(a4);
    prints->addWidget(inkJet);
    prints->addStretch(1);
    layout->addLayout(prints);
    layout->addStretch(1);
    return page;
}

void Tfrm_menu::connectGeneric()
{
    connect(bbt_pul_gen, &QPushButton::clicked, this, &Tfrm_menu::bbt_pul_genClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_menu::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_menu::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_menu::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_menu::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &Tfrm_menu::BitBtn5Click);
    new LeaveWatch(edt_importo, [this] { edt_importoExit(); });
    connectPupils();

    // The tab order follows the page: the fields top to bottom, the file buttons, the prints.
    const QList<QWidget *> order = {edt_cc,  edt_importo, edt_dest,    edt_causale, edt_mitt,
                                    edt_via, edt_cap,     edt_citta,   BitBtn3,     bbt_pul_gen,
                                    BitBtn1, BitBtn2,     BitBtn4,     BitBtn5,
                                    btn_alu, ckb_alu,     dbg_alu};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void Tfrm_menu::p_alunniShow()
{
    // Every showing of the page starts from empty fields.
    bbt_pul_genClick();
}

void Tfrm_menu::bbt_pul_genClick()
{
    for (QLineEdit *field : genericEdits(*this))
        field->clear();
}

void Tfrm_menu::edt_importoExit()
{
    if (generic::amountAccepted(edt_importo->text()))
        return;
    gui::showInformation(this, QStringLiteral("L'importo deve avere due decimali!"));
    edt_importo->clear();
}

QString Tfrm_menu::listFolder() const
{
    return core::DataPaths(core::radice).path(QStringLiteral("Corvallo/Generici"));
}

void Tfrm_menu::BitBtn1Click()
{
    const generic::GenericFields texts = genericTexts(*this);
    if (generic::allEmpty(texts)) {
        gui::showWarning(this, QStringLiteral("Nessun campo digitato... Salvataggio non consentito!"));
        return;
    }
    memo_alunni = generic::listFileLines(texts);

    // A missing folder is made first; if that fails the dialog opens all the same.
    QDir().mkpath(listFolder());
    const QString path = gui::prompter().saveFileName(
        this, QStringLiteral("Salva con nome"),
        listFileName.isEmpty() ? listFolder() : listFileName, kListFilter);
    if (path.isEmpty())
        return;
    // The dialog asked about the name as typed; a file under the name with the suffix added is
    // not replaced without asking either.
    const QString file = withListSuffix(path);
    if (file != path && QFileInfo::exists(file)
        && !gui::confirm(this, QStringLiteral("Il file %1 esiste già. Sostituirlo?")
                                    .arg(QDir::toNativeSeparators(file))))
        return;
    // Line 0 is the mark; line i + 1 holds field i.
    core::LineCaptions captions;
    const auto edits = genericEdits(*this);
    for (int i = 0; i < generic::kFieldCount; ++i)
        captions.insert(i + 1, captionOf(edits[i]));
    QString error;
    if (!core::writeLines(file, memo_alunni, &error, captions)) {
        gui::showError(this, error);
        return;
    }
    listFileName = file;
    gui::showInformation(this, QStringLiteral("Dati memorizzati correttamente!"));
}

void Tfrm_menu::BitBtn3Click()
{
    QDir().mkpath(listFolder());
    const QString path = gui::prompter().openFileName(this, QStringLiteral("Apri elenco"),
                                                       listFolder(), kListFilter);
    if (path.isEmpty())
        return;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            gui::showError(this, QDir::toNativeSeparators(path) + QStringLiteral(": ")
                                      + file.errorString());
            return;
        }
        // Read as corvallo-pdf reads it: UTF-8 or Windows-1252, and refused with the line and
        // the byte when it is no text a slip can hold. Only the lines of a list file are kept.
        const data::CheckedText text = data::readCheckedText(file, generic::kLineCount);
        if (text.fault) {
            gui::showError(this, generic::listFileRefusal(path, *text.fault));
            return;
        }
        memo_alunni = text.lines;
    }
    const generic::ListFileContent content = generic::readListFile(memo_alunni);
    if (!content.marked)
        gui::showWarning(this, QStringLiteral("Il contenuto del file selezionato potrebbe essere "
                                               "non conforme alle caratteristiche "
                                               "necessarie...verificare!"));
    listFileName = path;
    // Taken whole, also beyond a field's typing limit; the amount is checked on leaving its field.
    const auto edits = genericEdits(*this);
    for (int i = 0; i < generic::kFieldCount; ++i)
        edits[i]->setText(content.fields[i]);
}

void Tfrm_menu::BitBtn2Click()
{
    printGeneric(QStringLiteral("bollA4"));
}

void Tfrm_menu::BitBtn4Click()
{
    printGeneric(QStringLiteral("boll2"));
}

void Tfrm_menu::BitBtn5Click()
{
    printGeneric(QStringLiteral("boll3"));
}
