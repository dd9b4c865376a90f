/*
 * Listens on a loopback port the system picks and keeps only the latest client to connect, storing
 * each text it sends in arrival order. send writes one encoded event to that client, so a client
 * must have connected first, since client starts null. events reads the stored texts back as event
 * names through RawSyncPeer's envelope parser.
 */
#pragma once

#include "rawsyncpeer.h"
#include "sync/syncwire.h"

#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <boost/json.hpp>

// A stand-in host that records what a client sends and answers by hand.
struct FakeSyncHost
{
    QWebSocketServer server{QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
    QWebSocket *client = nullptr;
    QStringList received;

    FakeSyncHost()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            // A later connection replaces client; the earlier socket stays alive as a child of
            // server but is no longer answered.
            client = server.nextPendingConnection();
            client->setParent(&server);
            QObject::connect(client, &QWebSocket::textMessageReceived,
                             [this](const QString &t) { received.append(t); });
        });
    }
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    void send(const char *event, const boost::json::object &data)
    {
        client->sendTextMessage(tallowick::syncwire::encode(QString::fromLatin1(event), data));
    }
    QStringList events() const
    {
        QStringList out;
        for (const QString &t : received)
            out.append(tallowick::syncwire::eventOf(RawSyncPeer::envelope(t)));
        return out;
    }
};
