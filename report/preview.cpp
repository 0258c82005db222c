// The preview window: the pages as the printer gets them, with a print button that goes through
// the report's own printer dialog, usable by keyboard and by screen readers.

#include "report/report.h"

#include "report/captionedcombo.h"
#include "report/engine_p.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace report {

namespace {

// The preview's commands in the program's language; their texts are also the tool buttons'
// names for a screen reader. Keyed by Qt's own English texts.
const QHash<QString, QString> &previewCommandNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Fit width"), QStringLiteral("Adatta alla larghezza")},
        {QStringLiteral("Fit page"), QStringLiteral("Adatta alla pagina")},
        {QStringLiteral("Zoom in"), QStringLiteral("Ingrandisci")},
        {QStringLiteral("Zoom out"), QStringLiteral("Riduci")},
        {QStringLiteral("Portrait"), QStringLiteral("Verticale")},
        {QStringLiteral("Landscape"), QStringLiteral("Orizzontale")},
        {QStringLiteral("First page"), QStringLiteral("Prima pagina")},
        {QStringLiteral("Previous page"), QStringLiteral("Pagina precedente")},
        {QStringLiteral("Next page"), QStringLiteral("Pagina successiva")},
        {QStringLiteral("Last page"), QStringLiteral("Ultima pagina")},
        {QStringLiteral("Show single page"), QStringLiteral("Una pagina")},
        {QStringLiteral("Show facing pages"), QStringLiteral("Pagine affiancate")},
        {QStringLiteral("Show overview of all pages"), QStringLiteral("Tutte le pagine")},
        {QStringLiteral("Page setup"), QStringLiteral("Imposta pagina")},
        {QStringLiteral("Print"), QStringLiteral("Stampa")},
    };
    return names;
}

// The preview by keyboard and for screen readers: every tool button takes the focus by Tab and
// has a name, the page field and the zoom list are named by what they are (not by their
// values), Ctrl+P prints and Ctrl+W closes (Esc closes any dialog). The window is made wide
// enough for the whole tool bar, so that no button hides behind the bar's overflow arrow, and
// tall enough to read the page.
// Returns the print action.
QAction *fitPreviewForKeyboard(QPrintPreviewDialog &dialog)
{
    // The actions carry Qt's texts as its translation gave them, when one is loaded.
    QHash<QString, QString> englishOf;
    for (auto it = previewCommandNames().cbegin(); it != previewCommandNames().cend(); ++it) {
        englishOf.insert(it.key(), it.key());
        englishOf.insert(QCoreApplication::translate("QPrintPreviewDialog",
                                                     it.key().toUtf8().constData()),
                         it.key());
    }
    QAction *print = nullptr;
    for (QAction *action : dialog.findChildren<QAction *>()) {
        const auto english = englishOf.constFind(action->text().remove(u'&'));
        if (english == englishOf.constEnd())
            continue;
        const QString &name = previewCommandNames().value(*english);
        action->setText(name);
        action->setToolTip(name);
        if (*english == QLatin1String("Print"))
            print = action;
    }
    if (print) {
        print->setObjectName(QStringLiteral("previewPrint"));
        print->setShortcut(QKeySequence::Print);
        print->setToolTip(print->text() + QStringLiteral(" (")
                          + print->shortcut().toString(QKeySequence::NativeText)
                          + QLatin1Char(')'));
        // Held by the window too, so the shortcut works wherever the focus is.
        dialog.addAction(print);
    }
    auto *close = new QAction(QStringLiteral("Chiudi"), &dialog);
    close->setObjectName(QStringLiteral("previewClose"));
    // Ctrl+W, and the platform's own close keys when they differ (a key bound twice to one
    // action would be ambiguous and do nothing).
    QList<QKeySequence> closeKeys = {QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!closeKeys.contains(key))
            closeKeys << key;
    }
    close->setShortcuts(closeKeys);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    dialog.addAction(close);

    for (QToolButton *button : dialog.findChildren<QToolButton *>()) {
        button->setFocusPolicy(Qt::StrongFocus);
        if (button->defaultAction())
            button->setAccessibleName(button->defaultAction()->text());
        else if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            button->setAccessibleName(QStringLiteral("Altri comandi"));
    }
    // The zoom list is editable: its own field is a line edit too, which is not the page field.
    for (QLineEdit *field : dialog.findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(field->parentWidget()))
            field->setAccessibleName(QStringLiteral("Pagina"));
    }
    if (auto *zoom = dialog.findChild<QComboBox *>()) {
        zoom->setAccessibleName(QStringLiteral("Zoom"));
        nameByCaption(zoom);
    }

    // Most of the screen, for a page that can be read, and never narrower than the tool bar.
    QSize size = dialog.size();
    if (QScreen *screen = dialog.screen())
        size = size.expandedTo(screen->availableGeometry().size() * 0.8);
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        const QMargins around = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        size.setWidth(std::max(size.width(), bar->sizeHint().width() + around.left() + around.right()));
    }
    if (QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    return print;
}

} // namespace

RunResult Report::preview(QWidget *parent)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    if (printerSetup)
        printerSetup(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    if (!m_title.isEmpty())
        dialog.setWindowTitle(m_title);
    // The print button of the preview goes through the report's own printer dialog when it
    // has one.
    QAction *print = fitPreviewForKeyboard(dialog);
    RunResult shown;
    RunResult printed;
    bool toPaper = false;
    if (print && printDialog) {
        print->disconnect(&dialog);
        QObject::connect(print, &QAction::triggered, &dialog, [this, &dialog, &printer, &printed] {
            if (!printDialog(printer))
                return;
            if (auto *widget = dialog.findChild<QPrintPreviewWidget *>())
                widget->print();
            // A print stopped half way leaves the preview open, as it was before the print.
            if (!printed.cancelled)
                dialog.accept();
        });
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        // The dialog asks for the pages both to show them (drawn into its own
        // picture engine) and when its print button prints them.
        if (target->paintEngine()->type() != QPaintEngine::Picture) {
            printed = printPages(*target);
            toPaper = true;
            return;
        }
        DeviceOutput output(*target, {}, nullptr, m_title);
        shown = run(output, 1, Progress::Stage::Previewing);
        if (!shown.completed)
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    dialog.exec();
    if (!toPaper)
        return shown;
    if (printed.printed && afterPrint)
        afterPrint();
    return printed;
}

} // namespace report
