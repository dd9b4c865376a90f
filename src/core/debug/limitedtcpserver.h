#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;

namespace tallowick {

// The listening socket of an HTTP server whose requests must stay small.
//
// Qt HttpServer 6.4 hands a request to its handler only after the whole body
// has arrived, and by then holds it twice (socket buffer and request), so a
// size check in the handler comes too late to bound memory. This server sees
// every connection's bytes before the HTTP layer does: once one request has
// carried more than the limit, the HTTP layer is cut off from the connection,
// what it buffered is released, the client gets `refusal` (a complete HTTP
// answer) and the rest of its upload is read and dropped until the
// connection closes.
class LimitedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    // `requestLimit`: bytes one request (request line, headers and body) may
    // carry. `refusal`: the bytes written to a client that sent more.
    LimitedTcpServer(qint64 requestLimit, QByteArray refusal, QObject *parent = nullptr);

    qint64 requestLimit() const { return m_limit; }

    // The HTTP layer has handed over a complete request that arrived on
    // `socket`: what was counted there belonged to it.
    void requestDelivered(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void count(QTcpSocket *socket);
    void refuse(QTcpSocket *socket);

    struct Connection
    {
        // Bytes received since the connection's last delivered request.
        qint64 received = 0;
        bool refused = false;
    };

    qint64 m_limit;
    QByteArray m_refusal;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace tallowick
