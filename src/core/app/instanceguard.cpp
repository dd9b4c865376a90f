#include "instanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace tallowick {

namespace {

constexpr char kRaise[] = "raise\n";

QString canonicalDir(const QString &dataDir)
{
    const QFileInfo info(dataDir);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
{}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::serverName(const QString &dataDir)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalDir(dataDir).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("tallowick-window-") + QString::fromLatin1(hash.left(24));
}

InstanceGuard::Outcome InstanceGuard::claim(int waitMs)
{
    QDir().mkpath(m_dataDir);
    const QString name = serverName(m_dataDir);
    m_lock = std::make_unique<QLockFile>(QDir(m_dataDir).filePath(QStringLiteral("main-window.lock")));
    // A lock left by a process that is gone is taken over; a live holder's
    // lock never goes stale by age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // The socket file of a holder that crashed may still be there.
        QLocalServer::removeServer(name);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().contains("raise"))
                        Q_EMIT raiseRequested();
                    socket->disconnectFromServer();
                });
            }
        });
        m_server->listen(name);
        return Outcome::First;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be made here at all (a directory that cannot be
        // created or written): nobody else holds it, and opening the vault
        // reports what is wrong with the directory.
        m_lock.reset();
        return Outcome::Unguarded;
    }
    m_lock.reset();
    // The holder may be starting and not listening yet: try until the wait
    // is used up.
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMin<qint64>(500, qMax<qint64>(1, deadline.remainingTime()))))) {
            socket.write(kRaise);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (sent)
                return Outcome::RaisedOther;
        }
        QThread::msleep(50);
    }
    return Outcome::OtherSilent;
}

} // namespace tallowick
