#pragma once

#include "core/dataroot.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace core {

// The program's short date format: the system's when it is already ten characters with the
// day first and the month second ("dd.MM.yyyy"), otherwise "dd/MM/yyyy".
QString chooseShortDateFormat(const QString &systemFormat);
// The format chosen at start-up, used wherever a date becomes text.
QString shortDateFormat();
void setShortDateFormat(const QString &format);

// The program's help file: "help.hlp" of the current folder when the start window found one,
// else empty.
QString helpFile();
void setHelpFile(const QString &path);

// The line written into a missing connection file: the local server and the database file
// under the data root.
QString defaultConnectionLine(const QString &radice);

// The connection file: the connection string on its first line; then, optionally, a database
// user on the second line and its password on the third. Without both, the program attaches as
// SYSDBA with the installation's password.
struct ConnectionFile
{
    QString line;
    QString user;
    QString password;
};

// Reads the connection file, writing the default line first when the file is missing (an
// existing file is never rewritten; a file the program writes is readable by its owner only).
// An empty file gives an empty line. Returns false with the file system's text in *error when
// the file can be neither written nor read.
bool readConnectionFile(const DataPaths &paths, ConnectionFile *file, QString *error);
// The first line only.
bool readConnectionFile(const DataPaths &paths, QString *line, QString *error);

// The message of a local database that cannot be attached: the start-up's own sentence
// "Connessione al database fallita!", then, after a carriage return, the cause when it is known
// from the connection line, the database file and the engine's text: a read-only database or
// data folder, a missing or damaged database file, a Firebird server that does not answer.
QString localDatabaseFailureMessage(const QString &connectionLine, const QString &errorText);

// The first start on a data root in the user's data folder (DataRootKind::UserData): makes the
// folders a drive root holds (Corvallo/Sys, Corvallo/Database, Argo/Bilancio, Argo/Alunni,
// SISSI); when the local database is missing, copies templateDatabase there (an empty
// institution record) and, when the connection file is missing too, writes it with the bare
// path of the database, for the embedded engine. Anything already there is kept. Returns false
// with the file system's text in *error on failure.
bool prepareUserDataRoot(const DataPaths &paths, const QString &templateDatabase, QString *error);

// The template database installed with the program, next to its executable's folder
// (../share/corvallo/Dazeroziza.FDB).
QString installedTemplateDatabase(const QString &executableDir);

// The interfaces the data root offers, in the order the start-up lists them: "Argo" when
// "Argo/Bilancio" exists, then "Sissi/Axios" when "SISSI" exists.
QStringList offeredInterfaces(const DataPaths &paths);

// The application's identity and language, set once after the application object exists:
// the name "Corvallo" (with no display name, so the window manager shows every caption exactly
// as given) and Qt's own windows and messages in Italian whatever the system's locale.
void setUpApplication();

// Loads Qt's Italian translations from Qt's translations folder into the application; false
// when they are not installed (Qt's windows then stay in English).
bool installItalianQtTranslations();

// The signals that ask the program to end: SIGTERM (logout, service manager), SIGINT, SIGHUP.
// blockStopSignals() must run first thing in main, before any thread exists: every thread
// started later (Qt's, the database client's) inherits the block, so no library handler can
// take these signals, and StopSignals reads them on the user-interface thread. Processes forked
// later get them unblocked again.
void blockStopSignals();

class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    // False when the signals could not be set up (the program then ends only by its windows).
    bool isValid() const { return m_fd >= 0; }

signals:
    void received(int signalNumber);

private:
    void readSignals();
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

// Watches the data root once the main window is open: when its folder "Corvallo" is removed or
// the drive is unmounted, emits lost() once, with a short reason. (A lost display connection
// needs no watch: Qt ends the process itself.)
class LifelineWatch : public QObject
{
    Q_OBJECT
public:
    explicit LifelineWatch(QString radice, QObject *parent = nullptr);
    // True while radice + "Corvallo" is a folder.
    static bool dataRootPresent(const QString &radice);

signals:
    void lost(const QString &reason);

private:
    void check();
    QString m_radice;
    bool m_reported = false;
};

} // namespace core
