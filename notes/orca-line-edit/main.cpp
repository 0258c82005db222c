// A bare Qt program: two line edits and nothing of the program's own. Under Orca 43, Tab into the
// second field is heard "Via Roma, 1 selected": Qt's accessible interface of QLineEdit reports
// an empty run of text attributes at every offset (start == end == offset), and Orca builds the
// field's line from those runs, so the last character is never reached.
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare line edits"));
    auto *form = new QFormLayout(&window);
    form->addRow(QStringLiteral("Margine"), new QLineEdit(QStringLiteral("108")));
    form->addRow(QStringLiteral("Indirizzo"), new QLineEdit(QStringLiteral("Via Roma, 12")));
    window.show();
    return app.exec();
}
