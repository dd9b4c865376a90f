#include "limitedtcpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace tallowick {

namespace {

// One read from the operating system beyond the limit, so that a request of
// exactly the limit never waits on a full buffer.
constexpr qint64 kReadSlack = 64 * 1024;
// How long a refused client may keep sending before the connection is
// closed: closing while its bytes still arrive resets the connection, and
// the client may then lose the answer it has not read yet.
constexpr int kLingerMs = 1000;

} // namespace

LimitedTcpServer::LimitedTcpServer(qint64 requestLimit, QByteArray refusal, QObject *parent)
    : QTcpServer(parent)
    , m_limit(requestLimit)
    , m_refusal(std::move(refusal))
{}

void LimitedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The socket never holds more than one request's worth: past that the
    // client is held back by TCP flow control, not by this process' memory,
    // even when nothing reads the socket any more.
    socket->setReadBufferSize(m_limit + kReadSlack);
    m_connections.insert(socket, Connection{});
    // Connected before the connection is handed to the HTTP layer, so this
    // count runs ahead of its parser on every read.
    connect(socket, &QIODevice::readyRead, this, [this, socket] { count(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    addPendingConnection(socket);
}

void LimitedTcpServer::requestDelivered(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it != m_connections.end() && !it->refused)
        it->received = 0;
}

void LimitedTcpServer::count(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->refused)
        return;
    // The HTTP layer reads everything on each signal, so what is unread now
    // arrived since the last one.
    it->received += socket->bytesAvailable();
    if (it->received > m_limit) {
        it->refused = true;
        refuse(socket);
    }
}

void LimitedTcpServer::refuse(QTcpSocket *socket)
{
    // The parser's slot comes after this one in the same emission; cut off
    // now, it never sees these bytes nor any later ones.
    disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    connect(socket, &QIODevice::readyRead, this, [socket] { socket->skip(socket->bytesAvailable()); });
    // Release what the HTTP layer kept for its unfinished request.
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->skip(socket->bytesAvailable());
    socket->write(m_refusal);
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->disconnectFromHost(); });
}

} // namespace tallowick
