#include "gui/CheckPrevious.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcGuard, "corvallo.guard", QtWarningMsg)

namespace {
const QByteArray kRaise = "raise\n";
}

InstanceGuard::InstanceGuard(const QString &executablePath, QObject *parent)
    : QObject(parent), m_key(keyFor(executablePath))
{}

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

namespace {

// The lock and the socket live in the user's private runtime folder, where no other user can
// plant a file of the same name.
QString privateFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

QString InstanceGuard::keyFor(const QString &executablePath)
{
    QString path = QFileInfo(executablePath).absoluteFilePath();
#ifdef Q_OS_UNIX
    path += QStringLiteral("|%1").arg(::getuid());
#endif
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    return privateFolder() + QStringLiteral("/corvallo-") + QString::fromLatin1(hash.toHex().left(20));
}

InstanceGuard::Result InstanceGuard::registerInstance(QString *error)
{
    m_lock = std::make_unique<QLockFile>(m_key + QStringLiteral(".lock"));
    // A lock left by a dead process is stale at once, whatever its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(100)) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key)) {
            // Without the socket a second start cannot raise us, but this instance still runs.
            qCWarning(lcGuard) << "instance socket:" << m_server->errorString();
        }
        connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::onConnection);
        qCInfo(lcGuard) << "registered" << m_key;
        return Result::First;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        *error = m_lock->error() == QLockFile::PermissionError
                     ? QStringLiteral("Permission denied: %1.lock").arg(m_key)
                     : QStringLiteral("Unknown error creating the instance lock");
        return Result::Failed;
    }
    // Another instance holds the lock: ask it to come forward. It may still be starting, so
    // try a few times before giving up silently.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(250)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            break;
        }
        QThread::msleep(100);
    }
    qCInfo(lcGuard) << "another instance runs" << m_key;
    return Result::AlreadyRunning;
}

void InstanceGuard::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readRequest = [this, socket] {
            if (socket->readAll().contains("raise")) {
                qCInfo(lcGuard) << "raise requested";
                emit raiseRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        if (socket->bytesAvailable() > 0)
            readRequest();
    }
}

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
