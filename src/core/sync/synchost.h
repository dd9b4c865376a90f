#pragma once

#include "sync/synchosterror.h"

#include <boost/json.hpp>

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

namespace tallowick {

class IdentityService;
class SyncListener;

// The server side of LAN sync on the sync port: host information and the
// Easy LAN card over HTTP, and the sync WebSocket at "/ws". A connection
// takes part in the exchange only after a hello from a trusted device of the
// own vault, and, once that device's signing key is pinned, only after it
// has signed this connection's challenge with that key; its later events go to the message handler (the sync
// service) and are relayed unchanged to the other admitted connections. The host owns its listening socket
// and every connection; stop() releases them all.
class SyncHost : public QAbstractHttpServer
{
    Q_OBJECT

public:
    // Receives every non-hello envelope of an admitted connection; "data" is
    // always an object (an empty one when the message had none).
    using MessageHandler = std::function<void(const boost::json::object &envelope)>;

    static constexpr int kGoingAwayCloseCode = 1001;
    // Connections that have not passed hello yet (HTTP requests included)
    // and how long one may stay so; beyond either it is dropped.
    static constexpr int kProbationLimit = 64;
    static constexpr std::chrono::milliseconds kHelloDeadline{5000};
    // Bytes a connection may send before its hello is accepted: room for
    // any request this host answers and for a handshake and a hello.
    static constexpr qint64 kProbationBytes = 1024 * 1024;
    // How long a device whose key is pinned has to answer the challenge.
    static constexpr std::chrono::milliseconds kProofDeadline{5000};
    // Messages a challenged connection may send before its proof; they are
    // handled once it is admitted (a client sends its sync request at once).
    static constexpr int kHeldBeforeProof = 8;

    explicit SyncHost(QObject *parent = nullptr);
    ~SyncHost() override;

    // Stops first, then listens on every IPv4 address of this machine on
    // the port (0 picks a free one). Raises SyncHostError when it cannot.
    void start(IdentityService *identity, MessageHandler onMessage, int port);
    // Closes every connection, forgets them and closes the listening socket
    // at once, so the port is free when this returns.
    void stop();

    // For the next start(); the defaults are kProbationLimit and
    // kHelloDeadline.
    void setProbation(int limit, std::chrono::milliseconds helloDeadline);
    // For challenges sent from now on; kProofDeadline unless changed.
    void setProofDeadline(std::chrono::milliseconds deadline) { m_proofDeadline = deadline; }
    // Open connections that have not passed hello, HTTP ones included; 0
    // while stopped.
    int probationCount() const;

    bool isRunning() const { return m_server != nullptr; }
    // The port listened on, 0 while stopped.
    int port() const;

    // Writes the envelope, encoded once, to every open admitted connection.
    void broadcast(const QString &event, const boost::json::object &data);
    void broadcastText(const QString &envelopeText);

    // Every accepted connection not yet closed, admitted or not.
    int clientCount() const { return int(m_clients.size()); }
    int admittedCount() const { return int(m_admitted.size()); }
    // Connections challenged and not yet proven.
    int awaitingProofCount() const { return int(m_pending.size()); }

    // The host information object for a request with this "Host" header
    // (empty when the request had none).
    boost::json::object hostInformation(const QString &hostHeader) const;
    // The Easy LAN card for that information; every value is HTML-escaped.
    QString easyLanCard(const boost::json::object &information) const;

Q_SIGNALS:
    // A connection claiming this paired device was refused because it did
    // not prove it holds the device's pinned key (no key, another key, a
    // wrong, missing or late proof).
    void proofFailed(const QString &deviceId);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // A connection whose hello named a device with a pinned key, waiting
    // for the proof that answers its challenge.
    struct PendingProof
    {
        QString deviceId;
        QString clientNonce;
        QString hostNonce;
        QStringList held;
        QTimer *deadline = nullptr;
    };

    void takePendingConnections();
    void onTextMessage(QWebSocket *connection, const QString &text);
    void onHello(QWebSocket *connection, const boost::json::object &data);
    void onProof(QWebSocket *connection, const boost::json::object &data);
    // The trusted device a hello names, when it is one of the own vault.
    std::optional<QString> trustedPeerOf(const boost::json::object &data) const;
    void challenge(QWebSocket *connection, const QString &deviceId, const QString &clientNonce);
    void greet(QWebSocket *connection, const QString &deviceId, const QString &clientNonce,
               const QString &hostNonce);
    void refuse(QWebSocket *connection);
    void refuseFailedProof(QWebSocket *connection, const QString &deviceId);
    void dropPending(QWebSocket *connection);
    void dispatch(QWebSocket *connection, const boost::json::object &envelope, const QString &text);
    void forget(QWebSocket *connection);
    void route(const QHttpServerRequest &request, QTcpSocket *socket);
    void answerHostInformation(const QHttpServerRequest &request, QTcpSocket *socket);
    void admit(QWebSocket *connection);

    IdentityService *m_identity = nullptr;
    MessageHandler m_onMessage;
    SyncListener *m_server = nullptr;
    int m_probationLimit = kProbationLimit;
    std::chrono::milliseconds m_helloDeadline = kHelloDeadline;
    std::chrono::milliseconds m_proofDeadline = kProofDeadline;
    QList<QWebSocket *> m_clients;
    QHash<QWebSocket *, QString> m_admitted;
    QHash<QWebSocket *, PendingProof> m_pending;
};

} // namespace tallowick
