#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace tallowick {

// The sync host's listening socket. Every connection it accepts is on
// probation until the host reports it admitted (its hello was accepted):
// HTTP requests and WebSocket handshakes alike. A connection still on
// probation when its deadline passes is dropped, and a new connection that
// finds the probation list full drops the oldest one on it. So peers that
// connect and say nothing hold a bounded number of sockets for a bounded
// time however many of them come, and a real request arriving in the middle
// of such a flood still gets in (it is answered long before it is oldest).
class SyncListener : public QTcpServer
{
    Q_OBJECT

public:
    SyncListener(int probationLimit, std::chrono::milliseconds deadline, QObject *parent = nullptr);

    // Ends the probation of the connection from this address and port; it
    // stays open as long as its owner keeps it.
    void admit(const QHostAddress &peer, quint16 peerPort);

    // Connections on probation that are still open.
    int probationCount() const;
    // Connections dropped because the list was full or their time ran out.
    int droppedCount() const { return m_dropped; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void prune();
    void drop(QTcpSocket *socket);

    int m_probationLimit;
    std::chrono::milliseconds m_deadline;
    // Oldest first. Weak: the HTTP server and the WebSocket side own and
    // delete the sockets (and cut every signal connection on the upgrade).
    QList<QPointer<QTcpSocket>> m_probation;
    int m_dropped = 0;
};

} // namespace tallowick
