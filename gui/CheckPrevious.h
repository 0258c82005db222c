#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

// Lets one instance of an executable run at a time. The lock is a file that the system
// releases when its process dies, so a killed instance never blocks the next start; a local
// socket lets a second start ask the running instance to come to the foreground. The name
// comes from the executable's full path (and the user), so copies in different folders are
// independent.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Result { First, AlreadyRunning, Failed };

    explicit InstanceGuard(const QString &executablePath, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Registers this process. AlreadyRunning: the running instance was asked to show itself
    // and this process should end. Failed: *error holds the system's text.
    Result registerInstance(QString *error);

    // Path shared by the lock file (with ".lock") and the local socket.
    static QString keyFor(const QString &executablePath);

signals:
    // A second start asked this instance to come to the foreground.
    void raiseRequested();

private:
    void onConnection();
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// Restores a minimized window, brings it to the front and gives it the focus.
void bringToFront(QWidget *window);
