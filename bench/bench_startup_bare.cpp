// The bare Qt program bench_startup times the program's windows against: a dialog with one
// button; pressing it opens a second, maximized dialog. Qt Widgets only, with the same window
// trace as the program (gui/windowtrace.h), so both are timed from outside in the same way.

#include "gui/windowtrace.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    gui::WindowTrace::installIfAsked();
    QDialog first;
    first.setObjectName(QStringLiteral("bare_start"));
    auto *button = new QPushButton(QStringLiteral("Procedi "), &first);
    button->setObjectName(QStringLiteral("sbt_procedi"));
    QObject::connect(button, &QPushButton::clicked, [] {
        QDialog second;
        second.setObjectName(QStringLiteral("bare_main"));
        auto *layout = new QVBoxLayout(&second);
        layout->addWidget(new QLabel(QStringLiteral("Stampe")));
        second.setWindowState(Qt::WindowMaximized);
        second.exec();
    });
    first.show();
    return app.exec();
}
