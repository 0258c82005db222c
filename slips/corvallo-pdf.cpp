// corvallo-pdf: typed slips or a CSV of slips to a PDF, without windows.
#include "slips/pdftool.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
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
