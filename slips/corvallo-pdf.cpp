// corvallo-pdf: typed slips or a CSV of slips to a PDF, without windows.
#include "slips/pdftool.h"

#include <QGuiApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

// A command-line tool speaks only for itself: Qt's own notices (a missing XDG_RUNTIME_DIR, font
// substitutions) are not for the person running it. What goes wrong is reported by the tool.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "corvallo-pdf: %s\n", qPrintable(message));
        std::fflush(stderr);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietQt);
    // Past a file size limit (ulimit -f) the system would kill the tool with no word said: with
    // the signal ignored the write fails instead, and the tool tells which and keeps the former
    // file, as for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Fonts and the PDF writer need a GUI application; no window is ever shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = slips::pdftool::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}
