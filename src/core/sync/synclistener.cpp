#include "synclistener.h"

#include <QTcpSocket>
#include <QTimer>

namespace tallowick {

SyncListener::SyncListener(int probationLimit, std::chrono::milliseconds deadline, qint64 probationBytes,
                           QObject *parent)
    : QTcpServer(parent)
    , m_probationLimit(std::max(1, probationLimit))
    , m_deadline(deadline)
    , m_probationBytes(probationBytes)
{}

int SyncListener::probationCount() const
{
    return int(std::count_if(m_probation.cbegin(), m_probation.cend(), [](const Probation &p) {
        return p.socket && p.socket->state() != QAbstractSocket::UnconnectedState;
    }));
}

void SyncListener::admit(const QHostAddress &peer, quint16 peerPort)
{
    m_probation.removeIf([&](const Probation &p) {
        return p.socket && p.socket->peerPort() == peerPort && p.socket->peerAddress() == peer;
    });
}

void SyncListener::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    prune();
    while (m_probation.size() >= m_probationLimit)
        drop(m_probation.first().socket);
    m_probation.append({socket, 0});
    // Connected before the HTTP server connects its own reader, so this
    // sees every chunk before it is buffered there.
    connect(socket, &QIODevice::readyRead, this, [this, socket] { count(socket); });
    // The timer belongs to the socket, so it goes when the socket goes; the
    // socket may outlive this listener once the WebSocket side owns it.
    QTimer::singleShot(m_deadline, socket, [self = QPointer<SyncListener>(this), socket] {
        if (self)
            self->drop(socket);
    });
    addPendingConnection(socket);
}

void SyncListener::count(QTcpSocket *socket)
{
    const auto it = std::find_if(m_probation.begin(), m_probation.end(),
                                 [socket](const Probation &p) { return p.socket == socket; });
    if (it == m_probation.end())
        return;
    // The HTTP server drains the socket at every chunk, so what is waiting
    // now is new.
    it->received += socket->bytesAvailable();
    if (it->received > m_probationBytes)
        drop(socket);
}

void SyncListener::prune()
{
    m_probation.removeIf([](const Probation &p) {
        return !p.socket || p.socket->state() == QAbstractSocket::UnconnectedState;
    });
}

void SyncListener::drop(QTcpSocket *socket)
{
    const qsizetype before = m_probation.size();
    m_probation.removeIf([socket](const Probation &p) { return p.socket == socket; });
    if (m_probation.size() == before)
        return;
    // Its owner sees the disconnection and deletes it.
    socket->abort();
}

} // namespace tallowick
