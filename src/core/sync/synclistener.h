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
// A connection that sends more than its byte allowance while on probation
// (a huge request body, say) is dropped too, before the HTTP server has
// buffered it.
class SyncListener : public QTcpServer
{
    Q_OBJECT

public:
    SyncListener(int probationLimit, std::chrono::milliseconds deadline, qint64 probationBytes,
                 QObject *parent = nullptr);

    // Ends the probation of the connection from this address and port; it
    // stays open as long as its owner keeps it.
    void admit(const QHostAddress &peer, quint16 peerPort);

    // Connections on probation that are still open.
    int probationCount() const;

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Probation
    {
        // Weak: the HTTP server and the WebSocket side own and delete the
        // sockets (and cut every signal connection on the upgrade).
        QPointer<QTcpSocket> socket;
        qint64 received = 0;
    };

    void prune();
    void drop(QTcpSocket *socket);
    void count(QTcpSocket *socket);

    int m_probationLimit;
    std::chrono::milliseconds m_deadline;
    qint64 m_probationBytes;
    // Oldest first.
    QList<Probation> m_probation;
};

} // namespace tallowick
