/*
 * Gathers the start-up services: the short date format and help file kept in file-level globals,
 * the connection file read and created with owner-only permissions, a message that tells why a
 * database cannot be attached, the first preparation of a data root, Italian Qt translations, and
 * the watchers that end the program. On Linux the stop signals are blocked first thing in main and
 * then read through a signalfd on the user-interface thread; elsewhere those parts do nothing.
 * LifelineWatch polls the data root once a second and reports its loss once.
 */
#include "core/startup.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Shows only warnings and above by default, so the per-signal qCInfo in readSignals appears only
// when this category is enabled at info level.
Q_LOGGING_CATEGORY(lcStop, "corvallo.stop", QtWarningMsg)

namespace core {

namespace {
// In use until setShortDateFormat runs; the same text as the fallback of chooseShortDateFormat.
QString g_shortDateFormat = QStringLiteral("dd/MM/yyyy");
QString g_helpFile;
}

QString helpFile()
{
    return g_helpFile;
}

void setHelpFile(const QString &path)
{
    g_helpFile = path;
}

// Only the length, the leading "dd" and "MM" at positions 3-4 are checked: "dd.MM.yyyy" is kept,
// "d/M/yyyy" (8 characters) and "MM/dd/yyyy" (no leading "dd") both give "dd/MM/yyyy".
QString chooseShortDateFormat(const QString &systemFormat)
{
    if (systemFormat.size() == 10 && systemFormat.startsWith(QLatin1String("dd"))
        && systemFormat.mid(3, 2) == QLatin1String("MM"))
        return systemFormat;
    return QStringLiteral("dd/MM/yyyy");
}

QString shortDateFormat()
{
    return g_shortDateFormat;
}

void setShortDateFormat(const QString &format)
{
    // The format is also passed to data::setDateTextFormat, so the data layer and the rest of the
    // program turn dates into the same text.
    g_shortDateFormat = format;
    data::setDateTextFormat(format);
}

QString defaultConnectionLine(const QString &radice)
{
    // radice is joined as it is, so it must end with a separator: "/media/stick/" gives
    // "localhost:/media/stick/Corvallo/Database/Dazeroziza.FDB" where the separator is "/".
    return QStringLiteral("localhost:") + radice + QStringLiteral("Corvallo")
           + QDir::separator() + QStringLiteral("Database") + QDir::separator()
           + QStringLiteral("Dazeroziza.FDB");
}

namespace {
// Writes the connection file's one line, ended as the program has always ended it. The file may
// carry a database password, so only its owner may read it.
bool writeConnectionLine(const QString &path, const QString &line, QString *error)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QSaveFile writes to a temporary file and renames it over path only at commit(); with the
    // direct-write fallback off, a folder where no temporary file can be made gives an error
    // rather than writing the target in place.
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    // Permissions go on before any byte is written, so the line never sits in a file others can
    // read; the line is written in the local 8-bit encoding followed by CR LF.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !out.setPermissions(ownerOnly)
        || out.write(line.toLocal8Bit() + "\r\n") < 0 || !out.commit()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    // Applied once more to the committed file by its name; the result of this call is not checked.
    QFile::setPermissions(path, ownerOnly);
    return true;
}

QString withoutLineEnd(QByteArray line)
{
    // Removes every trailing CR and LF, so CR LF, LF and a last line without a line end give the
    // same text; readLine at the end of the file gives empty bytes and so an empty text.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}
} // namespace

bool readConnectionFile(const DataPaths &paths, ConnectionFile *file, QString *error)
{
    *file = ConnectionFile();
    const QString path = paths.connectionFile();
    // The folder Corvallo/Sys must exist already: only a first start in the user's data folder
    // makes its own folders.
    if (!QFileInfo::exists(path) && !writeConnectionLine(path, defaultConnectionLine(paths.radice()), error))
        return false;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), in.errorString());
        return false;
    }
    file->line = withoutLineEnd(in.readLine());
    // The user is trimmed but the password is kept exactly as written, blanks included.
    const QString user = withoutLineEnd(in.readLine()).trimmed();
    const QString password = withoutLineEnd(in.readLine());
    // A database user counts only with its password: a stray second line changes nothing.
    if (!user.isEmpty() && !password.isEmpty()) {
        file->user = user;
        file->password = password;
    }
    return true;
}

bool readConnectionFile(const DataPaths &paths, QString *line, QString *error)
{
    ConnectionFile file;
    if (!readConnectionFile(paths, &file, error))
        return false;
    *line = file.line;
    return true;
}

QString localDatabaseFailureMessage(const QString &connectionLine, const QString &errorText)
{
    QString message = QStringLiteral("Connessione al database fallita!");
    const QString line = connectionLine.trimmed();
    // A blank connection line gives the bare sentence, with no cause.
    if (line.isEmpty())
        return message;
    const auto has = [&errorText](const char *part) {
        return errorText.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    const QString server = data::Connection::firebirdServer(line);
    // When firebirdServer finds a server name of n characters, the path starts after those n and
    // one more; for a server "srv" in "srv:/d/x.FDB" the path is "/d/x.FDB". Without a server the
    // whole line is the path.
    const QString path = server.isEmpty() ? line : line.mid(server.size() + 1);
    // A server opens its files as its own user, often in a folder this user may not enter: a
    // server's connection is judged from the server's text only. A bare path is the file this
    // program opens, missing only when the system says so (a folder it may not enter says
    // nothing of the file).
    bool missing = false;
    if (server.isEmpty()) {
        // stat is tried only on a local path, and the file counts as missing only for ENOENT or
        // ENOTDIR; a refusal such as EACCES leaves missing false.
        struct stat st;
        missing = ::stat(QFile::encodeName(path).constData(), &st) != 0
                  && (errno == ENOENT || errno == ENOTDIR);
    }
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(path);
    // Causes are tried in order and the first match wins: the program's own maintenance text, a
    // shutdown, a server that does not answer, a missing file, a damaged file, then missing write
    // permission; the first three need a server.
    QString cause;
    if (!server.isEmpty() && has("chiuso per manutenzione")) {
        cause = errorText; // the program's own refusal says it all
    }
    else if (!server.isEmpty() && has("shutdown")) {
        cause = QStringLiteral("Il database sul server \"%1\" è chiuso per manutenzione (un "
                               "ripristino da copia in corso o non terminato, o un intervento "
                               "dell'amministratore): attendere la fine del ripristino, o "
                               "riavviare il programma sul computer da cui è stato avviato, poi "
                               "premere di nuovo \"Procedi \".")
                    .arg(server);
    }
    else if (!server.isEmpty()
        && (has("Unable to complete network request") || has("Failed to establish")
            || has("Failed to locate host") || has("Connection refused"))) {
        cause = QStringLiteral("Il server Firebird \"%1\" non risponde: verificare che sia acceso e "
                               "raggiungibile in rete (il nome del server è scritto in "
                               "Corvallo/Sys/Dazeroziza.cnt), poi premere di nuovo \"Procedi \".")
                    .arg(server);
    }
    else if (missing || has("No such file or directory")) {
        cause = QStringLiteral("Il file del database \"%1\" non esiste: verificare il percorso "
                               "scritto in Corvallo/Sys/Dazeroziza.cnt, oppure ripristinare il file "
                               "da una copia di sicurezza.")
                    .arg(shown);
    }
    else if (has("not a valid database") || has("corrupt") || has("wrong page type")
             || has("unsupported on-disk structure")) {
        cause = QStringLiteral("Il file del database \"%1\" è danneggiato o non è un database "
                               "Firebird: ripristinarlo da una copia di sicurezza.")
                    .arg(shown);
    }
    else if (has("no permission for read-write access") || has("read-only")
             || has("Permission denied")
             || (server.isEmpty() && file.exists() && !file.isWritable())) {
        cause = QStringLiteral("Il database \"%1\" non si può scrivere: la cartella dei dati è in "
                               "sola lettura o il file non ha il permesso di scrittura. Il "
                               "programma deve poterlo scrivere: correggere i permessi o usare una "
                               "cartella dei dati scrivibile.")
                    .arg(shown);
    }
    if (!cause.isEmpty())
        message += QLatin1Char('\r') + cause;
    return message;
}

bool prepareUserDataRoot(const DataPaths &paths, const QString &templateDatabase, QString *error)
{
    // Stops at the first folder that cannot be made; mkpath also succeeds for a folder that is
    // already there.
    for (const QString &folder : {paths.path(QStringLiteral("Corvallo/Sys")),
                                  paths.path(QStringLiteral("Corvallo/Database")),
                                  paths.argoBilancioDir(), paths.argoAlunniDir(), paths.sissiDir()}) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("%1: impossibile creare la cartella").arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
    const QString database = paths.databaseFile();
    // An existing database ends the work at once, and the connection file is then neither checked
    // nor written.
    if (QFileInfo::exists(database))
        return true;
    if (!QFileInfo::exists(templateDatabase)) {
        *error = QStringLiteral("%1: database modello mancante").arg(QDir::toNativeSeparators(templateDatabase));
        return false;
    }
    QFile source(templateDatabase);
    // The template is copied only when no database exists, since the check above returns before
    // this point.
    if (!source.copy(database)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(database), source.errorString());
        return false;
    }
    // The copy keeps the template's read-only mode: the database must be writable.
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString connection = paths.connectionFile();
    // An existing connection file is kept even when it names another database; otherwise it gets
    // the database's bare path, with no server in front.
    return QFileInfo::exists(connection) || writeConnectionLine(connection, database, error);
}

QString installedTemplateDatabase(const QString &executableDir)
{
    // The macro is a string literal joined to the others by the preprocessor; cleanPath folds any
    // "." and ".." steps of the joined path.
    return QDir::cleanPath(executableDir + QStringLiteral("/" CORVALLO_SHARE_FROM_BIN "/Dazeroziza.FDB"));
}

QStringList offeredInterfaces(const DataPaths &paths)
{
    QStringList items;
    // Checked in this order, so the list always has "Argo" before "Sissi/Axios".
    if (QFileInfo(paths.argoBilancioDir()).isDir())
        items << QStringLiteral("Argo");
    if (QFileInfo(paths.sissiDir()).isDir())
        items << QStringLiteral("Sissi/Axios");
    return items;
}

void setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvallo"));
    installItalianQtTranslations();
}

bool installItalianQtTranslations()
{
    // Qt's own texts (file and printer dialogs, print preview, standard buttons and messages)
    // follow the program's language, not the system's.
    static QTranslator *translator = nullptr;
    // A second call returns true without loading again; the destroyed connection below clears the
    // pointer, so once the application object that owns the translator is gone a later call loads
    // anew.
    if (translator)
        return true;
    // Parented to the application instance, which must already exist for the translator to be
    // deleted with it.
    auto *loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_it"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load installs nothing, and the pointer stays null so a later call tries again.
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    QObject::connect(loaded, &QObject::destroyed, [] { translator = nullptr; });
    return true;
}

#ifdef Q_OS_LINUX
namespace {

// One set for blocking, unblocking and the signalfd, so all three always cover the same signals.
sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// A process started by the program (the help viewer, a browser) must not inherit the block.
void unblockInChild()
{
    const sigset_t set = stopSignalSet();
    // Runs in the child just after fork, before any program it starts.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

void blockStopSignals()
{
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The static registers the fork handler only once however often blockStopSignals runs; its
    // result is not used.
    static const bool atFork = pthread_atfork(nullptr, nullptr, &unblockInChild) == 0;
    Q_UNUSED(atFork);
}

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    const sigset_t set = stopSignalSet();
    // signalfd receives only signals that are blocked, which is why blockStopSignals must come
    // first; non-blocking so the read loop ends on an empty queue, close-on-exec so that started
    // programs do not inherit the descriptor.
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        // On failure m_fd stays negative, isValid() reports false and no notifier is made.
        qCWarning(lcStop) << "signalfd:" << qt_error_string(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignals);
}

StopSignals::~StopSignals()
{
    // The notifier is deleted before the descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopSignals::readSignals()
{
    signalfd_siginfo info;
    // Reads whole records until the non-blocking read gives less than one, emitting once per
    // record, so several signals pending at one notification each reach received().
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        qCInfo(lcStop) << "signal" << info.ssi_signo;
        emit received(int(info.ssi_signo));
    }
}
#else
// Elsewhere the system's own handling of these signals stays.
void blockStopSignals() {}
StopSignals::StopSignals(QObject *parent) : QObject(parent) {}
StopSignals::~StopSignals() = default;
void StopSignals::readSignals() {}
#endif

LifelineWatch::LifelineWatch(QString radice, QObject *parent)
    : QObject(parent), m_radice(std::move(radice))
{
    // Polled rather than watched: an unmounted drive sends no file-system notification, and one
    // look a second costs nothing.
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &LifelineWatch::check);
    // The timer is a child of the watch, so it stops and goes away with it.
    timer->start();
}

bool LifelineWatch::dataRootPresent(const QString &radice)
{
    // radice is joined as it is, so it must end with a separator, as in defaultConnectionLine.
    return QFileInfo(radice + QStringLiteral("Corvallo")).isDir();
}

void LifelineWatch::check()
{
    // m_reported makes lost() fire only once; the timer keeps running, but each later tick returns
    // at once.
    if (m_reported || dataRootPresent(m_radice))
        return;
    m_reported = true;
    emit lost(QStringLiteral("data root %1 is gone").arg(m_radice));
}

} // namespace core
