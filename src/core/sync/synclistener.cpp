#include "synclistener.h"

#include <QTcpSocket>
#include <QTimer>

namespace tallowick {

SyncListener::SyncListener(int probationLimit, std::chrono::milliseconds deadline, QObject *parent)
    : QTcpServer(parent)
    , m_probationLimit(std::max(1, probationLimit))
    , m_deadline(deadline)
{}

int SyncListener::probationCount() const
{
    return int(std::count_if(m_probation.cbegin(), m_probation.cend(), [](const QPointer<QTcpSocket> &s) {
        return s && s->state() != QAbstractSocket::UnconnectedState;
    }));
}

void SyncListener::admit(const QHostAddress &peer, quint16 peerPort)
{
    m_probation.removeIf([&](const QPointer<QTcpSocket> &s) {
        return s && s->peerPort() == peerPort && s->peerAddress() == peer;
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
        drop(m_probation.first());
    m_probation.append(socket);
    // The timer belongs to the socket, so it goes when the socket goes; the
    // socket may outlive this listener once the WebSocket side owns it.
    QTimer::singleShot(m_deadline, socket, [self = QPointer<SyncListener>(this), socket] {
        if (self && self->m_probation.contains(socket))
            self->drop(socket);
    });
    addPendingConnection(socket);
}

void SyncListener::prune()
{
    m_probation.removeIf(
        [](const QPointer<QTcpSocket> &s) { return !s || s->state() == QAbstractSocket::UnconnectedState; });
}

void SyncListener::drop(QTcpSocket *socket)
{
    m_probation.removeOne(socket);
    ++m_dropped;
    // Its owner sees the disconnection and deletes it.
    socket->abort();
}

} // namespace tallowick
