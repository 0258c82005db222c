/*
 * Decides only whether a start runs, prints help, prints the version or is refused; the value of
 * --root is read separately by rootOptionOf. Qt's own window options are declared to the parser so
 * they count as known and pass through to Qt. Any other unknown option, or any positional
 * argument, is refused. The version texts come from the CORVALLO_VERSION macro, which must expand
 * to a string literal because it is joined to adjacent literals.
 */
#include "core/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace core {

namespace {

// Qt's own options of a windowed program, taken by QApplication: with a value, then without.
constexpr const char *kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",    "session",       "display", "geometry",
    "style",    "stylesheet",         "qmljsdebugger", "title",   "icon"};
// Declared without a value name, so the argument after one of these is not taken as its value.
constexpr const char *kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-platform xcb" as Qt writes its options; "-h" and "-v" stay short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Declared only so that --root counts as known and its folder is not left over as a positional
    // argument; its value is not used here.
    parser.addOption(QCommandLineOption(QStringLiteral("root"), QString(), QStringLiteral("dir")));
    for (const char *name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("v")));
    for (const char *name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine line;
    const bool parsed = parser.parse(arguments);
    // Unknown options are checked before help and version, so "corvallo -h --bogus" is refused
    // rather than showing the help; only the first unknown name is reported.
    if (!parser.unknownOptionNames().isEmpty()) {
        line.action = CommandLine::Action::Refuse;
        line.error = QStringLiteral("opzione sconosciuta: %1")
                         .arg(parser.unknownOptionNames().constFirst());
        return line;
    }
    // Help is checked before version, so with both -h and -v the help is printed.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // A --root without its folder is told by rootOptionOf, as the program always told it.
    if (!parsed)
        return line;
    // The parser keeps the program's name out of the positional arguments, so anything left here
    // is an extra word, such as a folder given without --root; only the first is named.
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Refuse;
        line.error = QStringLiteral("argomento inatteso: %1")
                         .arg(parser.positionalArguments().constFirst());
    }
    return line;
}

QString commandLineUsage()
{
    return QStringLiteral(
        "Uso: corvallo [--root CARTELLA]\n"
        "Stampa i bollettini di conto corrente postale della scuola: dai mandati del programma\n"
        "di contabilità, dagli alunni del registro o da dati digitati.\n"
        "\n"
        "Opzioni:\n"
        "  --root CARTELLA  usa CARTELLA come radice dei dati (le sottocartelle Corvallo, SISSI\n"
        "                   e Argo); senza, la radice è quella del disco del programma o, per\n"
        "                   il programma installato, la cartella dei dati dell'utente\n"
        "                   ($XDG_DATA_HOME/corvallo)\n"
        "  -h, --help       mostra questo aiuto ed esce\n"
        "  -v, --version    mostra la versione ed esce\n"
        "\n"
        "Stato di uscita: 0 se tutto va bene, 1 se il programma non può partire, 2 per\n"
        "un'opzione non valida.\n");
}

QString programVersion()
{
    return QStringLiteral(CORVALLO_VERSION);
}

QString versionText()
{
    return QStringLiteral("corvallo " CORVALLO_VERSION "\n");
}

} // namespace core
