/*
 * Shows the built-in guide in a single dialog that is reused while its parent stays the same. The
 * dialog deletes itself on close, and the QPointer then reads null, so the next call builds a new
 * one. The browser pointer is set together with each new dialog and is used only while that dialog
 * exists.
 */
#include "gui/guide.h"

#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace gui {

namespace {

// Set to null by Qt when the dialog is deleted, whether it was closed or replaced under a new
// parent.
QPointer<QDialog> g_guide;
// Owned by g_guide's layout; valid only while g_guide is non-null.
QTextBrowser *g_text = nullptr;

} // namespace

void showGuide(QWidget *parent, const QString &section)
{
    // A guide left under another window is made again under this one, so that a modal window
    // does not block it.
    if (g_guide && g_guide->parentWidget() != parent)
        delete g_guide;
    if (!g_guide) {
        g_guide = new QDialog(parent);
        g_guide->setObjectName(QStringLiteral("frm_guida"));
        g_guide->setWindowTitle(QStringLiteral("Guida di Corvallo"));
        g_guide->setAccessibleName(QStringLiteral("Guida di Corvallo"));
        g_guide->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(g_guide);
        g_text = new QTextBrowser;
        g_text->setObjectName(QStringLiteral("txt_guida"));
        g_text->setAccessibleName(QStringLiteral("Testo della guida"));
        g_text->setOpenLinks(true);
        g_text->setOpenExternalLinks(false);
        layout->addWidget(g_text);
        // Example: on an available area of 1920x1080 the size is min(760, 1728) = 760 by 864.
        const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry()
                                                        : QRect(0, 0, 1024, 768);
        g_guide->resize(std::min(760, screen.width() * 9 / 10), screen.height() * 8 / 10);
    }
    QUrl url(QStringLiteral("qrc:/help/guida.html"));
    url.setFragment(section);
    g_text->setSource(url);
    // An empty section leaves the view at the top of the page.
    if (!section.isEmpty())
        g_text->scrollToAnchor(section);
    g_guide->show();
    g_guide->raise();
    g_guide->activateWindow();
    g_text->setFocus();
}

} // namespace gui
