/*
 * Runs the sync host: an HTTP server that answers information pages and hands WebSocket upgrades
 * on the sync path to its own client list. Each socket must send a hello naming a trusted device
 * of this vault. A device with a pinned key must then answer a challenge within a deadline, and
 * its other messages are held meanwhile. Once admitted, its messages go to the message handler and
 * are relayed to every other admitted client. Three maps share the state: m_clients holds every
 * socket, m_admitted maps admitted sockets to device ids, and m_pending holds challenged sockets.
 * start() must run before any of this, and stop() empties all three.
 */
#include "synchost.h"

#include "services/identityservice.h"
#include "services/signingkey.h"
#include "sync/synclistener.h"
#include "sync/syncproof.h"
#include "sync/syncwire.h"
#include "util/json.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace tallowick {

namespace {

const QString kHint = QStringLiteral("WebSocket at /ws · discovery at /discover");

// The paths answered with host information, and only for GET; see route().
bool isInformationPath(const QString &path)
{
    return path == QLatin1String("/") || path == QLatin1String("/discover") ||
           path == QLatin1String("/health") || path == QLatin1String("/tallowick/discover");
}

bool isUpgradeRequest(const QHttpServerRequest &request)
{
    // Compared after trimming and without case, so "WebSocket " counts as an upgrade.
    return request.value("Upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

// Only these reach the WebSocket side; every other request, upgrade header
// or not, is answered by the routes.
bool isSyncUpgrade(const QHttpServerRequest &request)
{
    // Needs GET, the sync path, an upgrade header and a non-empty key; any one missing sends the
    // request to route(), which answers 400 on the sync path.
    return request.method() == QHttpServerRequest::Method::Get && request.url().path() == syncwire::kWsPath &&
           isUpgradeRequest(request) && !request.value("Sec-WebSocket-Key").trimmed().isEmpty();
}

QString escaped(const QString &text)
{
    // toHtmlEscaped leaves single quotes alone, so they become an entity too, and values fit
    // inside either kind of quoted attribute.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString textOf(const boost::json::object &o, const char *key, const QString &fallback = QString())
{
    // A missing key and a value that is not a string, such as a number, both give the fallback.
    if (const auto *v = o.if_contains(key); v && v->is_string())
        return json::toQString(v->get_string());
    return fallback;
}

QByteArray utf8(const std::string &s)
{
    // Copies the bytes as they are; the JSON text is already UTF-8.
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

SyncHost::SyncHost(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // Emitted once upgrade handshakes complete; the slot drains every queued connection, not just
    // one.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &SyncHost::takePendingConnections);
}

SyncHost::~SyncHost()
{
    stop();
}

void SyncHost::start(IdentityService *identity, MessageHandler onMessage, int port)
{
    // Stopping first lets start() be called again: old clients are closed and the old listener is
    // dropped before the new one binds.
    stop();
    m_identity = identity;
    m_onMessage = std::move(onMessage);
    // The probation settings are read here, so setProbation() takes effect only at the next
    // start().
    auto *server = new SyncListener(m_probationLimit, m_helloDeadline, kProbationBytes, this);
    // Listens on every IPv4 interface. On failure the listener is deleted and an error thrown,
    // leaving m_server null, while the identity and handler stay replaced.
    if (!server->listen(QHostAddress::AnyIPv4, quint16(port))) {
        const std::string reason = server->errorString().toStdString();
        delete server;
        throw SyncHostError(reason);
    }
    bind(server);
    m_server = server;
}

void SyncHost::stop()
{
    // The list is taken first: closing may report disconnections that would
    // otherwise edit it while it is walked.
    const QList<QWebSocket *> clients = std::exchange(m_clients, {});
    // Admission is cleared before the sockets are closed, so no relay or broadcast reaches them
    // while they shut down.
    m_admitted.clear();
    for (const PendingProof &p : std::as_const(m_pending))
        delete p.deadline;
    m_pending.clear();
    for (QWebSocket *ws : clients) {
        // Signals are cut first, so the disconnected and error handlers never call forget() on
        // sockets that are already off the list.
        QObject::disconnect(ws, nullptr, this, nullptr);
        // A socket that is not connected cannot send a close frame, so it is dropped at once.
        if (ws->state() != QAbstractSocket::ConnectedState) {
            ws->abort();
            ws->deleteLater();
            continue;
        }
        ws->close(QWebSocketProtocol::CloseCode(kGoingAwayCloseCode));
        // The close frame gets a moment to leave; the socket is gone soon
        // either way, so a silent peer cannot hold it.
        connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        // The timer is parented to the socket, so it goes away with the socket if the peer answers
        // the close sooner.
        QTimer::singleShot(500, ws, [ws] {
            ws->abort();
            ws->deleteLater();
        });
    }
    if (m_server) {
        // Closing frees the port now; open HTTP connections (children of the
        // listening socket) are dropped with it.
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

void SyncHost::setProbation(int limit, std::chrono::milliseconds helloDeadline)
{
    m_probationLimit = limit;
    m_helloDeadline = helloDeadline;
}

int SyncHost::probationCount() const
{
    // Zero while no listener runs.
    return m_server ? m_server->probationCount() : 0;
}

int SyncHost::port() const
{
    return m_server ? int(m_server->serverPort()) : 0;
}

void SyncHost::broadcast(const QString &event, const boost::json::object &data)
{
    broadcastText(syncwire::encode(event, data));
}

void SyncHost::broadcastText(const QString &envelopeText)
{
    for (QWebSocket *ws : std::as_const(m_clients)) {
        // Sockets still awaiting a hello or a proof get nothing.
        if (m_admitted.contains(ws) && ws->state() == QAbstractSocket::ConnectedState)
            ws->sendTextMessage(envelopeText);
    }
}

std::optional<QString> SyncHost::trustedPeerOf(const boost::json::object &data) const
{
    if (!m_identity)
        return std::nullopt;
    // The device must be in the identity's trusted list. A vaultId, when sent, must equal this
    // vault's; a hello without one passes on the device id alone.
    const std::optional<QString> id = syncproof::textField(&data, "deviceId");
    if (!id || !m_identity->isTrustedDevice(*id))
        return std::nullopt;
    if (const auto *vaultId = data.if_contains("vaultId"); vaultId && vaultId->is_string()) {
        if (json::toQString(vaultId->get_string()) != m_identity->vault().vaultId)
            return std::nullopt;
    }
    return id;
}

void SyncHost::onHello(QWebSocket *connection, const boost::json::object &data)
{
    // A hello on a socket that was admitted or challenged is judged afresh.
    m_admitted.remove(connection);
    dropPending(connection);
    const std::optional<QString> id = trustedPeerOf(data);
    if (!id) {
        refuse(connection);
        return;
    }
    const std::optional<QString> signKey = syncproof::textField(&data, "signKey");
    std::optional<QString> clientNonce = syncproof::textField(&data, "nonce");
    // A malformed nonce counts as none; for a pinned device that means refusal below.
    if (clientNonce && !syncproof::isNonce(*clientNonce))
        clientNonce.reset();
    const QString pinned = m_identity->pinnedKeyFor(*id);
    if (!pinned.isEmpty()) {
        // No downgrade: a device whose key is pinned proves itself with that
        // key, or stays out.
        if (!signKey || signKey->toLower() != pinned || !clientNonce) {
            refuseFailedProof(connection, *id);
            return;
        }
        challenge(connection, *id, *clientNonce);
        return;
    }
    if (signKey) {
        // A key that is not public-key hex is refused as a failed proof and is never pinned.
        if (!SigningKey::isPublicKeyHex(*signKey)) {
            refuseFailedProof(connection, *id);
            return;
        }
        // Trust on first use: from now on this device must prove it holds
        // this key. A device that never sends a key is never pinned.
        m_identity->pinPeerKey(*id, *signKey);
    }
    // An unpinned device is admitted without a challenge. With no client nonce the ack carries no
    // proof, since greet() skips it for an empty nonce.
    greet(connection, *id, clientNonce.value_or(QString()), syncproof::freshNonce());
}

void SyncHost::challenge(QWebSocket *connection, const QString &deviceId, const QString &clientNonce)
{
    PendingProof pending;
    pending.deviceId = deviceId;
    pending.clientNonce = clientNonce;
    pending.hostNonce = syncproof::freshNonce();
    // Parented to the host and removed through dropPending(), whether the proof arrives, fails or
    // the socket leaves.
    pending.deadline = new QTimer(this);
    pending.deadline->setSingleShot(true);
    // The proof may have been handled before the timer fires, so the callback acts only while the
    // connection is still pending.
    connect(pending.deadline, &QTimer::timeout, this, [this, connection, deviceId] {
        if (m_pending.contains(connection))
            refuseFailedProof(connection, deviceId);
    });
    pending.deadline->start(m_proofDeadline);
    boost::json::object data;
    data.emplace("nonce", json::fromQString(pending.hostNonce));
    // Stored before the challenge is sent, so a fast proof always finds its entry.
    m_pending.insert(connection, pending);
    connection->sendTextMessage(syncwire::encode(syncproof::kChallengeEvent, data));
}

void SyncHost::onProof(QWebSocket *connection, const boost::json::object &data)
{
    const auto it = m_pending.constFind(connection);
    // A proof with no challenge outstanding is ignored.
    if (it == m_pending.cend())
        return;
    // Copied because dropPending() erases the entry, including the held messages still needed
    // below.
    const PendingProof pending = *it;
    dropPending(connection);
    // Read again: the pairing may have been revoked while the proof was on
    // its way.
    const QString pinned = m_identity ? m_identity->pinnedKeyFor(pending.deviceId) : QString();
    const std::optional<QString> signature = syncproof::textField(&data, "signature");
    // The client signs a client-role transcript of its own id, this host's device id, the vault id
    // and both nonces; it is checked against the freshly read pinned key.
    const bool proven =
        !pinned.isEmpty() && signature &&
        SigningKey::verifyHex(
            pinned,
            syncproof::transcript(syncproof::Role::client, pending.deviceId, m_identity->device().deviceId,
                                  m_identity->vault().vaultId, pending.clientNonce, pending.hostNonce),
            *signature);
    if (!proven) {
        refuseFailedProof(connection, pending.deviceId);
        return;
    }
    // greet() and dispatch() can reach code that stops or deletes this host, so the guard and the
    // admission check run before each held message.
    QPointer<SyncHost> alive(this);
    greet(connection, pending.deviceId, pending.clientNonce, pending.hostNonce);
    // What the client sent while it was being checked (its sync request),
    // in the order sent.
    for (const QString &text : pending.held) {
        if (!alive || !m_admitted.contains(connection))
            return;
        std::string error;
        std::optional<boost::json::object> envelope = syncwire::decode(text, error);
        if (!envelope)
            continue;
        // Held messages are normalised the same way as live ones in onTextMessage().
        if (!envelope->contains("data"))
            envelope->emplace("data", boost::json::object());
        dispatch(connection, *envelope, text);
    }
}

void SyncHost::greet(QWebSocket *connection, const QString &deviceId, const QString &clientNonce,
                     const QString &hostNonce)
{
    // Admitted before the ack goes out, so a reply that arrives at once is dispatched rather than
    // dropped.
    m_admitted.insert(connection, deviceId);
    admit(connection);
    boost::json::object ack;
    if (m_identity) {
        ack.emplace("deviceId", json::fromQString(m_identity->device().deviceId));
        ack.emplace("vaultId", json::fromQString(m_identity->vault().vaultId));
        ack.emplace("fingerprint", json::fromQString(m_identity->device().fingerprint()));
        // Without a signing key the ack carries ids only, and the client gets no host proof.
        if (const SigningKey *key = m_identity->signingKey()) {
            ack.emplace("signKey", json::fromQString(key->publicKeyHex()));
            ack.emplace("nonce", json::fromQString(hostNonce));
            // The client's nonce makes this proof good for this connection
            // only; a client that sent none cannot check one.
            if (!clientNonce.isEmpty())
                ack.emplace("proof", json::fromQString(key->signHex(syncproof::transcript(
                                         syncproof::Role::host, deviceId, m_identity->device().deviceId,
                                         m_identity->vault().vaultId, clientNonce, hostNonce))));
        }
    }
    // The ack always precedes the host's request for the client's notes.
    connection->sendTextMessage(syncwire::encode(QStringLiteral("hello_ack"), ack));
    boost::json::object want;
    want.emplace("want", "notes");
    connection->sendTextMessage(syncwire::encode(QStringLiteral("sync_request"), want));
}

void SyncHost::refuse(QWebSocket *connection)
{
    // Removal from the lists waits for the disconnected signal, which calls forget().
    m_admitted.remove(connection);
    dropPending(connection);
    boost::json::object reason;
    reason.emplace("reason", "untrusted_or_wrong_vault");
    connection->sendTextMessage(syncwire::encode(QStringLiteral("error"), reason));
    connection->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void SyncHost::refuseFailedProof(QWebSocket *connection, const QString &deviceId)
{
    refuse(connection);
    // Emitted after the socket is closed and dropped from the maps, so listeners see it already
    // refused.
    Q_EMIT proofFailed(deviceId);
}

void SyncHost::dropPending(QWebSocket *connection)
{
    const auto it = m_pending.find(connection);
    if (it == m_pending.end())
        return;
    // The pointer is taken before erase invalidates the iterator.
    QTimer *deadline = it->deadline;
    m_pending.erase(it);
    // Possibly from its own timeout: deleted once that has returned.
    deadline->stop();
    deadline->deleteLater();
}

boost::json::object SyncHost::hostInformation(const QString &hostHeader) const
{
    // An empty Host header becomes localhost at the listening port. Only the name part is kept: a
    // Host of "box:9000" with the listener on 47000 gives the endpoint "box:47000".
    const QString header = hostHeader.isEmpty() ? QStringLiteral("localhost:%1").arg(port()) : hostHeader;
    const QString hostName = header.section(QLatin1Char(':'), 0, 0);
    const QString endpoint = hostName + QLatin1Char(':') + QString::number(port());
    boost::json::object o;
    o.emplace("ok", true);
    o.emplace("service", "tallowick-sync");
    o.emplace("t", "tallowick");
    o.emplace("v", 1);
    if (m_identity) {
        const DeviceIdentity &device = m_identity->device();
        o.emplace("device_id", json::fromQString(device.deviceId));
        o.emplace("device_name", json::fromQString(device.deviceName));
        o.emplace("user_id", json::fromQString(m_identity->vault().vaultId));
        o.emplace("fingerprint", json::fromQString(device.fingerprint()));
        o.emplace("role", json::fromQString(device.role));
    }
    o.emplace("host", json::fromQString(hostName));
    o.emplace("port", port());
    o.emplace("endpoint", json::fromQString(endpoint));
    o.emplace("ws", json::fromQString(QStringLiteral("ws://") + endpoint + syncwire::kWsPath));
    // The count of sockets this host holds.
    o.emplace("clients", clientCount());
    return o;
}

QString SyncHost::easyLanCard(const boost::json::object &information) const
{
    // Every value from the information object is escaped before going into the page; missing
    // values take the given fallbacks.
    const QString name = escaped(textOf(information, "device_name", QStringLiteral("Tallowick")));
    const QString endpoint = escaped(textOf(information, "endpoint"));
    const QString fingerprint = escaped(textOf(information, "fingerprint", QStringLiteral("??????")));
    const QString deviceId = escaped(textOf(information, "device_id"));
    // A plain number, so nothing to escape.
    const QString clients = QString::number(clientCount());
    QString html;
    html += QStringLiteral(
        "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Tallowick · Easy LAN</title><style>"
        "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
        "background:#0f1115;color:#e8e8ea;font-family:system-ui,sans-serif}"
        ".card{background:#1b1e25;border-radius:18px;padding:24px;max-width:420px;width:90%;"
        "box-shadow:0 10px 40px rgba(0,0,0,.5)}"
        ".badge{display:inline-block;background:#16a34a;color:#fff;border-radius:999px;padding:4px 12px;"
        "font-size:13px}"
        "#ep{font-family:ui-monospace,monospace;font-size:22px;background:#0b0d11;border-radius:10px;"
        "padding:14px;margin:16px 0;word-break:break-all}"
        ".row{margin:6px 0;color:#b8bcc6}code{font-family:ui-monospace,monospace}"
        "</style></head><body><div class=\"card\">"
        "<div class=\"badge\">● Desktop is live on your Wi‑Fi</div>");
    html += QStringLiteral("<h1>") + name + QStringLiteral("</h1>");
    html +=
        QStringLiteral("<p>Open <b>Tallowick</b> on this phone → Settings → Manual host → paste the address "
                       "below → Trust &amp; Connect (Easy LAN trust ON).</p>");
    html += QStringLiteral("<div id=\"ep\">") + endpoint + QStringLiteral("</div>");
    html +=
        QStringLiteral("<div class=\"row\">Fingerprint · <b>") + fingerprint + QStringLiteral("</b></div>");
    html += QStringLiteral("<div class=\"row\">Device · <b>") + deviceId + QStringLiteral("</b></div>");
    html +=
        QStringLiteral("<div class=\"row\">Peers connected · <b>") + clients + QStringLiteral("</b></div>");
    html +=
        QStringLiteral("<ol><li>Same house Wi‑Fi as the desktop</li><li>Tallowick app → <b>Settings</b></li>"
                       "<li>Manual host: <code>") +
        endpoint + QStringLiteral("</code></li><li><b>Trust &amp; Connect</b></li></ol>");
    // The page copies the endpoint to the clipboard; a refused or missing clipboard is swallowed
    // both as an exception and as a rejected promise.
    html += QStringLiteral(
        "</div><script>try{navigator.clipboard.writeText(document.getElementById('ep').textContent)"
        ".catch(function(){});}catch(e){}</script></body></html>\n");
    return html;
}

bool SyncHost::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Returning true for an upgrade request hands the socket to the
    // WebSocket side whatever was written; returning false has it answered
    // by missingHandler and then closed. So upgrade requests other than a
    // real one on "/ws" are answered there.
    if (isUpgradeRequest(request))
        return isSyncUpgrade(request);
    // A plain request is answered here in full, so true keeps it from missingHandler.
    route(request, socket);
    return true;
}

void SyncHost::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Upgrade requests refused above; Qt closes the connection after this.
    route(request, socket);
}

void SyncHost::route(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    // Information paths answer only GET; a POST to "/health" falls through to 404.
    if (request.method() == QHttpServerRequest::Method::Get && isInformationPath(path)) {
        answerHostInformation(request, socket);
        return;
    }
    if (path == syncwire::kWsPath) {
        // Not a usable upgrade (no key, another method, no upgrade at all).
        {
            // The responder is scoped so its reply is written before the socket is told to
            // disconnect.
            auto responder = makeResponder(request, socket);
            responder.write(QHttpServerResponder::StatusCode::BadRequest);
        }
        socket->disconnectFromHost();
        return;
    }
    // Every other path gets a 404 with a JSON body naming the two paths that work.
    auto responder = makeResponder(request, socket);
    boost::json::object body;
    body.emplace("ok", false);
    body.emplace("error", "not_found");
    body.emplace("hint", json::fromQString(kHint));
    responder.write(utf8(json::compact(body)), {{"Content-Type", "application/json"}},
                    QHttpServerResponder::StatusCode::NotFound);
}

void SyncHost::answerHostInformation(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const boost::json::object info = hostInformation(QString::fromUtf8(request.value("Host")));
    // JSON for ?format=json, an Accept header containing application/json, or the "/health" path;
    // anything else gets the HTML card.
    const bool wantsJson = request.query().queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded) ==
                               QLatin1String("json") ||
                           request.value("Accept").contains("application/json") ||
                           request.url().path() == QLatin1String("/health");
    auto responder = makeResponder(request, socket);
    if (wantsJson) {
        responder.write(utf8(json::compact(info)), {{"Access-Control-Allow-Origin", "*"},
                                                    {"Content-Type", "application/json; charset=utf-8"}});
    } else {
        responder.write(easyLanCard(info).toUtf8(),
                        {{"Access-Control-Allow-Origin", "*"}, {"Content-Type", "text/html; charset=utf-8"}});
    }
}

void SyncHost::takePendingConnections()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> pending = nextPendingWebSocketConnection();
        // A null connection ends the loop even if more are reported pending.
        if (!pending)
            break;
        QWebSocket *ws = pending.release();
        // Reparented so stop() and the destructor's children cleanup cover it.
        ws->setParent(this);
        if (!m_server) {
            // A handshake that finished after stop() joins nothing.
            ws->abort();
            ws->deleteLater();
            continue;
        }
        // A stranger gets room for a hello and no more; a larger frame or
        // message ends the connection (see admit() for the later limit).
        ws->setMaxAllowedIncomingMessageSize(syncwire::kMaxMessageBeforeHello);
        ws->setMaxAllowedIncomingFrameSize(syncwire::kMaxMessageBeforeHello);
        // From here the socket is on the client list; forget() is the one place that takes it off.
        m_clients.append(ws);
        connect(ws, &QWebSocket::textMessageReceived, this,
                [this, ws](const QString &text) { onTextMessage(ws, text); });
        connect(ws, &QWebSocket::disconnected, this, [this, ws] { forget(ws); });
        connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws] {
            // An error ends this connection only.
            forget(ws);
        });
    }
}

void SyncHost::admit(QWebSocket *connection)
{
    // A verified device may send its whole vault in one message, and stays
    // as long as it likes.
    connection->setMaxAllowedIncomingMessageSize(syncwire::kMaxMessageAfterHello);
    connection->setMaxAllowedIncomingFrameSize(syncwire::kMaxMessageAfterHello);
    // With no listener (after stop()) only the size limits change.
    if (m_server)
        m_server->admit(connection->peerAddress(), connection->peerPort());
}

void SyncHost::forget(QWebSocket *connection)
{
    // A socket already taken off, for example by stop() or an earlier signal, is left alone; this
    // stops error and disconnected from cleaning up twice.
    if (!m_clients.removeOne(connection))
        return;
    m_admitted.remove(connection);
    dropPending(connection);
    // Signals are cut before abort(), so the disconnected signal abort() may raise does not come
    // back here.
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->abort();
    connection->deleteLater();
}

void SyncHost::onTextMessage(QWebSocket *connection, const QString &text)
{
    std::string error;
    // A message that does not decode is dropped without a reply.
    std::optional<boost::json::object> envelope = syncwire::decode(text, error);
    if (!envelope)
        return;
    if (!envelope->contains("data"))
        envelope->emplace("data", boost::json::object());
    const QString event = syncwire::eventOf(*envelope);
    const boost::json::object &data = envelope->at("data").get_object();
    if (event == QLatin1String("hello")) {
        onHello(connection, data);
        return;
    }
    if (event == syncproof::kProofEvent) {
        onProof(connection, data);
        return;
    }
    // Challenges go from a host to its clients only; neither kind of
    // message is handled or relayed beyond the one connection.
    if (event == syncproof::kChallengeEvent)
        return;
    // While a proof is awaited, up to kHeldBeforeProof messages are kept for onProof() to replay;
    // one more refuses the connection.
    if (const auto it = m_pending.find(connection); it != m_pending.end()) {
        if (it->held.size() >= kHeldBeforeProof) {
            const QString deviceId = it->deviceId;
            refuseFailedProof(connection, deviceId);
            return;
        }
        it->held.append(text);
        return;
    }
    // Sockets that sent no accepted hello and are not pending get nothing handled or relayed.
    if (!m_admitted.contains(connection))
        return;
    dispatch(connection, *envelope, text);
}

void SyncHost::dispatch(QWebSocket *connection, const boost::json::object &envelope, const QString &text)
{
    // The handler may stop this host; the relay then has nobody to reach.
    QPointer<SyncHost> alive(this);
    // The handler sees the decoded envelope; the relay below sends the original text unchanged to
    // every other admitted, connected client.
    if (m_onMessage)
        m_onMessage(envelope);
    if (!alive || !m_clients.contains(connection))
        return;
    for (QWebSocket *other : std::as_const(m_clients)) {
        if (other != connection && m_admitted.contains(other) &&
            other->state() == QAbstractSocket::ConnectedState)
            other->sendTextMessage(text);
    }
}

} // namespace tallowick
