/*
 * Runs this device's side of note sync. bootstrap reads the attached settings and identity,
 * advertises on the LAN, may start the local host, and redials the last trusted peer. As a client
 * it keeps at most one WebSocket channel; hello and a full sync request are queued until the
 * socket connects, and the peer must pass checkPeerHello and checkPeerProof before note events
 * count. Envelopes from the channel and from the host meet in handleIncoming, which merges notes
 * and acknowledges them, while send writes each outgoing event to every open path. State changes
 * go out on statusStream, and attemptSettled lets the Easy LAN catch-up chain wait for an attempt
 * to end before judging it.
 */
#include "syncservice.h"

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "models/decodeerror.h"
#include "services/identityservice.h"
#include "services/landiscovery.h"
#include "services/settingsservice.h"
#include "services/signingkey.h"
#include "sync/synchost.h"
#include "sync/syncproof.h"
#include "sync/synclink.h"
#include "sync/syncwire.h"
#include "util/isotime.h"
#include "util/json.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QWebSocket>

#include <stdexcept>

namespace tallowick {

namespace {

// Wire event names. Of these, only hello and sync_request may go onto a channel that has not yet
// passed verification; send enforces that.
const QString kHello = QStringLiteral("hello");
const QString kHelloAck = QStringLiteral("hello_ack");
const QString kSyncRequest = QStringLiteral("sync_request");
const QString kNoteUpserted = QStringLiteral("note_upserted");
const QString kNoteBatch = QStringLiteral("note_batch");
const QString kNoteAck = QStringLiteral("note_ack");

// Runs then(future) once the future has finished: at once when it already
// has, else from the event loop. The watcher belongs to context, so nothing
// runs after context is gone.
template<class T, class F>
void whenFinished(const QFuture<T> &future, QObject *context, F then)
{
    // An already finished future runs then synchronously, before whenFinished returns, so any
    // state the callback reads must be in place before the call.
    if (future.isFinished()) {
        then(future);
        return;
    }
    // The watcher and the connection both use context, so destroying context before the future
    // ends drops the watcher and never runs then.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then]() mutable {
        watcher->deleteLater();
        then(watcher->future());
    });
    watcher->setFuture(future);
}

// Builds a future that has already finished and holds value. A whenFinished on it runs its
// callback at once, which lets early returns match the asynchronous path.
template<class T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

QString portText(qint64 port)
{
    return QString::number(port);
}

} // namespace

// What one Easy LAN catch-up carries between its asynchronous steps.
class CatchUpRun
{
public:
    // Every asynchronous step holds the run through a shared_ptr. Each path of the catch-up ends
    // by calling finish and returning, or by handing the run on to the next step.
    QPromise<QString> promise;
    // Discovered advertisements with this device's own entry removed, tried in list order by
    // tryCatchUpPeer.
    QList<DiscoveryAdvertisement> peers;
    // Number of peers trusted through Easy LAN during this run; the success text mentions it only
    // when it is at least 1.
    int newTrust = 0;
    void finish(const QString &text)
    {
        promise.addResult(text);
        promise.finish();
    }
};

// The repository is owned through unique_ptr and has no QObject parent. Discovery and host are
// QObject children of this service and are destroyed with it.
SyncService::SyncService(TallowickDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_repository(std::make_unique<NoteRepository>(database, nullptr))
    , m_discovery(new LanDiscovery(this))
    , m_host(new SyncHost(this))
{
    // Registered so these types can be carried by signals, including queued connections.
    qRegisterMetaType<SyncConnectionState>();
    qRegisterMetaType<CatchUpReport>();
    // A host-side proof failure only changes the status message; see onHostProofFailed.
    connect(m_host, &SyncHost::proofFailed, this, &SyncService::onHostProofFailed);
}

SyncService::~SyncService()
{
    // closeChannel disconnects the socket's signals from this object, so no channel handler runs
    // on a half-destroyed service.
    closeChannel();
}

void SyncService::attach(IdentityService *identity, SettingsService *settings)
{
    // Until both are attached, bootstrap resolves at once and easyLanCatchUp answers "not ready";
    // connectToTrustedEndpoint returns without an identity.
    m_identity = identity;
    m_settings = settings;
}

bool SyncService::isHosting() const
{
    return m_host->isRunning();
}

bool SyncService::hasOpenLink() const
{
    // m_link may be null; a link counts only while open.
    return m_link && m_link->isOpen();
}

int SyncService::hostClientCount() const
{
    return m_host->clientCount();
}

bool SyncService::isConnected() const
{
    // m_state becomes connected before the socket is opened (see connectToTrustedEndpoint), so
    // this is already true while a client channel is still connecting. whenAttemptSettles exists
    // to wait that out.
    return m_state == SyncConnectionState::connected ||
           (m_state == SyncConnectionState::hosting && hostClientCount() > 0);
}

void SyncService::setState(SyncConnectionState state, const QString &message)
{
    // Every call emits, even when state and message are unchanged.
    m_state = state;
    m_message = message;
    emitStatus();
}

void SyncService::emitStatus()
{
    // After dispose sets m_streamsClosed, state and message keep updating internally but nothing
    // is emitted.
    if (!m_streamsClosed)
        Q_EMIT statusStream(m_state);
}

QFuture<std::optional<QString>> SyncService::localIpv4() const
{
    return m_discovery->localIpv4();
}

QFuture<void> SyncService::bootstrap()
{
    // Without identity and settings there is nothing to start; the returned future is already
    // finished.
    if (!m_identity || !m_settings)
        return QtFuture::makeReadyFuture();
    // Offline mode tears down advertising, the host and any channel, then resolves at once without
    // looking up an address.
    if (m_settings->syncMode() == QLatin1String("offline")) {
        m_discovery->stopAdvertising();
        m_host->stop();
        disconnect({.keepAdvertising = false, .keepHost = false});
        m_transport = QStringLiteral("offline");
        setState(SyncConnectionState::offline, QStringLiteral("Offline — local cache only"));
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Any exception from continueBootstrap becomes the future's exception; finish runs on both
    // paths so waiters are always released.
    whenFinished(localIpv4(), this, [this, promise](const QFuture<std::optional<QString>> &ip) {
        try {
            const std::optional<QString> address = ip.isCanceled() ? std::nullopt : ip.result();
            continueBootstrap(address.value_or(QStringLiteral("0.0.0.0")));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

void SyncService::continueBootstrap(const QString &ip)
{
    const qint64 port = m_settings->lanPort();
    const DeviceIdentity &device = m_identity->device();
    // A bind failure here is the one failure bootstrap raises.
    m_discovery->startAdvertising(m_identity->advertisement(ip, int(port)));
    // Every role except "client" tries to host. If the host cannot start, the exception is caught
    // and the state drops to advertising, so bootstrap still succeeds.
    if (m_settings->deviceRole() != QLatin1String("client")) {
        try {
            m_host->start(
                m_identity,
                [this](const boost::json::object &envelope) { handleIncoming(envelope, Origin::host); },
                int(port));
            setState(SyncConnectionState::hosting, QStringLiteral("Hosting on LAN · ") + ip +
                                                       QLatin1Char(':') + portText(port) +
                                                       QStringLiteral(" · ") + device.fingerprint() +
                                                       QStringLiteral(" · pair peers to sync"));
        } catch (const std::exception &e) {
            setState(SyncConnectionState::advertising, QStringLiteral("Visible on LAN · host bind failed (") +
                                                           QString::fromUtf8(e.what()) +
                                                           QStringLiteral(") — can still client-connect"));
        }
    } else {
        setState(SyncConnectionState::advertising, QStringLiteral("Visible on LAN as ") + device.deviceName +
                                                       QStringLiteral(" · ") + device.fingerprint());
    }
    // Redials only a peer that is both remembered and still trusted. "Tailscale" is chosen as the
    // label for tailscale mode; lower-cased it contains "tail", which sets m_transport to
    // tailscale.
    const auto peer = m_settings->lastKnownPeer();
    const auto peerId = m_settings->lastKnownPeerDeviceId();
    if (peer && peerId && m_identity->isTrustedDevice(*peerId) &&
        m_settings->syncMode() != QLatin1String("offline")) {
        const QString label = m_settings->syncMode() == QLatin1String("tailscale")
                                  ? QStringLiteral("Tailscale")
                                  : QStringLiteral("LAN");
        connectToTrustedEndpoint(
            *peer, *peerId, m_settings->lastKnownPeerName().value_or(QStringLiteral("Trusted peer")), label);
    }
}

QFuture<QList<DiscoveryAdvertisement>> SyncService::scanLan()
{
    if (!m_settings)
        return readyFuture(QList<DiscoveryAdvertisement>());
    // "searching" replaces whatever state was current; the callback below restores a fitting
    // state.
    setState(SyncConnectionState::searching, QStringLiteral("Browsing nearby Tallowick…"));
    auto promise = std::make_shared<QPromise<QList<DiscoveryAdvertisement>>>();
    promise->start();
    whenFinished(m_discovery->discover(int(m_settings->lanPort())), this,
                 [this, promise](const QFuture<QList<DiscoveryAdvertisement>> &scan) {
                     // A cancelled scan counts as finding nothing. The result is kept in m_nearby
                     // and also handed to the caller. Example: three peers found give "Found 3
                     // nearby — pair to sync".
                     m_nearby = scan.isCanceled() ? QList<DiscoveryAdvertisement>() : scan.result();
                     // A live client connection counts as connected here: the
                     // scan itself replaced the state with "searching".
                     const SyncConnectionState next = isHosting() ? SyncConnectionState::hosting
                                                      : m_channel ? SyncConnectionState::connected
                                                                  : SyncConnectionState::advertising;
                     setState(next,
                              m_nearby.isEmpty()
                                  ? QStringLiteral("No other devices on LAN")
                                  : QStringLiteral("Found %1 nearby — pair to sync").arg(m_nearby.size()));
                     promise->addResult(m_nearby);
                     promise->finish();
                 });
    return promise->future();
}

// Dials a trusted device as a client. The old channel is dropped, a new socket is prepared, hello
// and a full sync request are queued, state is set to connected, and only then does the socket
// open. An untrusted id or an unparseable endpoint ends in the error state and never throws.
void SyncService::connectToTrustedEndpoint(const QString &endpoint, const QString &peerDeviceId,
                                           const QString &peerName, const QString &transportLabel)
{
    if (!m_identity)
        return;
    if (!m_identity->isTrustedDevice(peerDeviceId)) {
        setState(SyncConnectionState::error, QStringLiteral("Not paired with ") + peerName +
                                                 QStringLiteral(" — discovery is not access. Pair first."));
        return;
    }
    // Dropping the previous channel keeps the host and advertising running.
    disconnect({.keepAdvertising = true, .keepHost = true});
    setState(SyncConnectionState::connecting,
             QStringLiteral("Connecting to ") + peerName + QStringLiteral("…"));
    // The transport is read from the label, case-insensitively: "Tailscale" gives tailscale,
    // "manual" or anything containing "wss" gives manual, and everything else, for example "LAN",
    // gives lan.
    const QString label = transportLabel.toLower();
    if (label.contains(QLatin1String("tail")))
        m_transport = QStringLiteral("tailscale");
    else if (label.contains(QLatin1String("wss")) || label.contains(QLatin1String("manual")))
        m_transport = QStringLiteral("manual");
    else
        m_transport = QStringLiteral("lan");

    const qint64 port = m_settings ? m_settings->lanPort() : SettingsService::kDefaultLanPort;
    QString normalized = endpoint.trimmed();
    QUrl url;
    try {
        // A bare host gets the configured port: "host" with port 8742 becomes "host:8742". Text
        // that has a colon, or that starts with "ws", is left as is.
        if (!normalized.startsWith(QLatin1String("ws")) && !normalized.contains(QLatin1Char(':')))
            normalized += QLatin1Char(':') + portText(port);
        // resolveSyncWsUri throws invalid_argument on a bad address. The catch below then forgets
        // the socket already made by prepareChannel and the targets stored so far.
        url = resolveSyncWsUri(normalized, int(port));
        prepareChannel();
        m_endpoint = normalized;
        m_peerName = peerName;
        m_targetDeviceId = peerDeviceId;
        // A fresh nonce per attempt binds the host's proof to this connection; a proof from an
        // earlier connection cannot verify against it.
        m_clientNonce = syncproof::freshNonce();
    } catch (const std::exception &e) {
        forgetChannel();
        setState(SyncConnectionState::error,
                 QStringLiteral("Could not connect: ") + QString::fromUtf8(e.what()));
        return;
    }
    const DeviceIdentity &device = m_identity->device();
    boost::json::object hello;
    hello.emplace("deviceId", json::fromQString(device.deviceId));
    hello.emplace("deviceName", json::fromQString(device.deviceName));
    hello.emplace("vaultId", json::fromQString(m_identity->vault().vaultId));
    hello.emplace("fingerprint", json::fromQString(device.fingerprint()));
    hello.emplace("appVersion", json::fromQString(syncwire::kAppVersion));
    // Hosts that do not know these keys ignore them.
    if (const SigningKey *key = m_identity->signingKey())
        hello.emplace("signKey", json::fromQString(key->publicKeyHex()));
    hello.emplace("nonce", json::fromQString(m_clientNonce));
    // The socket is still unconnected here, so writeToChannel queues both messages in m_outbox;
    // they are sent in this order once the handshake completes.
    send(kHello, hello);
    boost::json::object full;
    full.emplace("full", true);
    send(kSyncRequest, full);
    setState(SyncConnectionState::connected, QStringLiteral("Connected over ") + transportLabel +
                                                 QStringLiteral(" to ") + peerName +
                                                 QStringLiteral(" · catching up…"));
    // The endpoint is remembered before the socket confirms it. bootstrap redials it later only
    // while the device stays trusted.
    if (m_settings)
        m_settings->setLastKnownPeer(normalized, peerDeviceId, peerName);
    // Opening comes last: a failure the socket reports while it opens (an
    // unreachable address, a link that is down) must land after "connected"
    // and replace it, as a later refusal or timeout does.
    openChannel(url);
}

void SyncService::connectManualTrusted(const QString &host, const QString &peerDeviceId,
                                       const QString &peerName)
{
    // normalizeManualHost is evaluated before the call, so an empty host throws invalid_argument
    // out to the caller instead of setting an error state.
    connectToTrustedEndpoint(normalizeManualHost(host), peerDeviceId, peerName, QStringLiteral("manual"));
}

// Creates the socket without opening it. Each handler captures its own ws and compares it with
// m_channel, so a socket that has since been replaced or forgotten cannot change the current
// attempt.
void SyncService::prepareChannel()
{
    auto *ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Until the host's hello_ack is verified, the host is a stranger too.
    ws->setMaxAllowedIncomingMessageSize(syncwire::kMaxMessageBeforeHello);
    ws->setMaxAllowedIncomingFrameSize(syncwire::kMaxMessageBeforeHello);
    // Replaces m_channel without closing the previous socket; connectToTrustedEndpoint has already
    // dropped it through disconnect.
    m_channel = ws;
    m_verified = false;
    m_outbox.clear();
    connect(ws, &QWebSocket::connected, this, [this, ws] {
        if (m_channel != ws)
            return;
        if (m_connectTimer)
            m_connectTimer->stop();
        // Queued messages go out in the order they were sent, then waiters are told the attempt
        // has settled as connected.
        const QStringList queued = std::exchange(m_outbox, {});
        for (const QString &text : queued)
            ws->sendTextMessage(text);
        announceSettled();
    });
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, ws](const QString &text) { onChannelText(ws, text); });
    // A refused connection reports "disconnected" just before its error;
    // the done handling waits one turn so the error wins.
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        QTimer::singleShot(0, this, [this, guard = QPointer<QWebSocket>(ws)] {
            if (guard)
                onChannelDone(guard);
        });
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, ws] { onChannelError(ws, ws->errorString()); });
    // One timer is reused for every attempt. Removing its old timeout connection first means a
    // timeout only ever blames the socket prepared last.
    if (!m_connectTimer) {
        m_connectTimer = new QTimer(this);
        m_connectTimer->setSingleShot(true);
    }
    QObject::disconnect(m_connectTimer, nullptr, this, nullptr);
    connect(m_connectTimer, &QTimer::timeout, this,
            [this, ws] { onChannelError(ws, QStringLiteral("Connection timed out")); });
}

void SyncService::openChannel(const QUrl &url)
{
    if (!m_channel)
        return;
    // The socket itself never gives up on a silent address.
    m_connectTimer->start(m_connectTimeout);
    m_channel->open(url);
}

void SyncService::closeChannel()
{
    if (m_connectTimer)
        m_connectTimer->stop();
    // m_channel is cleared first, so any handler that still fires for this socket sees a mismatch
    // and does nothing.
    QWebSocket *ws = std::exchange(m_channel, nullptr);
    m_outbox.clear();
    if (!ws)
        return;
    // After this, no signal from ws reaches the service, which stops onChannelDone from running
    // for an intentional close.
    QObject::disconnect(ws, nullptr, this, nullptr);
    // A socket that never finished connecting has no close handshake to wait for; it is aborted
    // and deleted at once.
    if (ws->state() != QAbstractSocket::ConnectedState) {
        ws->abort();
        ws->deleteLater();
        return;
    }
    ws->close();
    // The close frame gets a moment to leave; a peer that never answers the
    // close cannot keep the socket.
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    // The timer's context is ws, so if disconnected deletes the socket first, this fallback is
    // dropped along with it.
    QTimer::singleShot(500, ws, [ws] {
        ws->abort();
        ws->deleteLater();
    });
}

// Clears everything tied to the current attempt. Waiters are notified only if a channel actually
// existed, so forgetting with nothing open does not wake them.
void SyncService::forgetChannel()
{
    const bool had = m_channel != nullptr;
    closeChannel();
    m_endpoint.reset();
    m_peerName.reset();
    m_verified = false;
    m_targetDeviceId.clear();
    m_clientNonce.clear();
    if (had)
        announceSettled();
}

void SyncService::announceSettled()
{
    // From the event loop: whoever ended the connection sets the state
    // right after, and waiters must see that state, not the one before.
    QTimer::singleShot(0, this, [this] { Q_EMIT attemptSettled(); });
}

void SyncService::onChannelDone(QWebSocket *channel)
{
    // Stale sockets are ignored. After an error has already forgotten the channel, the
    // disconnected that follows lands here and is dropped.
    if (m_channel != channel)
        return;
    forgetChannel();
    setState(isHosting() ? SyncConnectionState::hosting : SyncConnectionState::advertising,
             QStringLiteral("Peer disconnected"));
}

void SyncService::onChannelError(QWebSocket *channel, const QString &error)
{
    if (m_channel != channel)
        return;
    // Forgetting first clears the channel, so the error message set next is the state that waiters
    // see when attemptSettled fires.
    forgetChannel();
    setState(SyncConnectionState::error, QStringLiteral("Sync error: ") + error);
}

void SyncService::onChannelText(QWebSocket *channel, const QString &text)
{
    if (m_channel != channel)
        return;
    std::string error;
    const std::optional<boost::json::object> envelope = syncwire::decode(text, error);
    // An undecodable message is logged and dropped; the connection stays open.
    if (!envelope) {
        qWarning().noquote() << QStringLiteral("SyncService: parse error — ") + QString::fromStdString(error);
        return;
    }
    handleIncoming(*envelope, Origin::clientConnection);
}

void SyncService::disconnect(DisconnectOptions options)
{
    // The channel is always forgotten. The host and advertising stop unless the options keep them.
    forgetChannel();
    if (!options.keepHost)
        m_host->stop();
    if (!options.keepAdvertising)
        m_discovery->stopAdvertising();
}

boost::json::object SyncService::helloAckPayload() const
{
    boost::json::object ack;
    ack.emplace("deviceId", json::fromQString(m_identity->device().deviceId));
    ack.emplace("vaultId", json::fromQString(m_identity->vault().vaultId));
    ack.emplace("fingerprint", json::fromQString(m_identity->device().fingerprint()));
    // The signing key and nonce are added only when this device has a signing key. The nonce sent
    // is this device's own m_clientNonce.
    if (const SigningKey *key = m_identity->signingKey()) {
        ack.emplace("signKey", json::fromQString(key->publicKeyHex()));
        ack.emplace("nonce", json::fromQString(m_clientNonce));
    }
    return ack;
}

bool SyncService::checkPeerProof(const boost::json::object *data)
{
    const QString peerId = syncproof::textField(data, "deviceId").value_or(QString());
    const QString pinned = m_identity->pinnedKeyFor(peerId);
    const std::optional<QString> signKey = syncproof::textField(data, "signKey");
    bool proven = false;
    // Example: the dialled device has a pinned key, but a device with another trusted id answers.
    // It is rejected even though that device is trusted.
    if (!m_identity->pinnedKeyFor(m_targetDeviceId).isEmpty() && peerId != m_targetDeviceId) {
        // The device dialled has a pinned key: another trusted device that
        // answers in its place (one never pinned, say) is not taken instead.
        proven = false;
    } else if (pinned.isEmpty() && !signKey) {
        // A device that never offered a key syncs on its trusted id alone.
        return true;
    } else if (!pinned.isEmpty() && (!signKey || signKey->toLower() != pinned)) {
        // The offered key is lower-cased before the comparison, so a pin only matches when it is
        // stored as lower-case hex.
        proven = false;
    } else {
        // With no pin, the key the peer offers is used and checked against the proof, which
        // amounts to trust on first use.
        const QString key = pinned.isEmpty() ? *signKey : pinned;
        const std::optional<QString> nonce = syncproof::textField(data, "nonce");
        const std::optional<QString> proof = syncproof::textField(data, "proof");
        // The transcript uses the host role, this device as client, the peer as host, this vault,
        // this device's nonce first and the peer's nonce second. A proof made for any other
        // connection or role fails.
        proven = nonce && syncproof::isNonce(*nonce) && proof &&
                 SigningKey::verifyHex(
                     key,
                     syncproof::transcript(syncproof::Role::host, m_identity->device().deviceId, peerId,
                                           m_identity->vault().vaultId, m_clientNonce, *nonce),
                     *proof);
        // The first successful proof pins the key, so every later connection must present the same
        // key.
        if (proven && pinned.isEmpty())
            m_identity->pinPeerKey(peerId, key);
    }
    if (!proven) {
        disconnect({.keepAdvertising = true, .keepHost = true});
        setState(SyncConnectionState::error, QStringLiteral("Rejected peer — failed identity proof"));
    }
    return proven;
}

void SyncService::answerChallenge(const boost::json::object *data)
{
    const SigningKey *key = m_identity ? m_identity->signingKey() : nullptr;
    const std::optional<QString> hostNonce = syncproof::textField(data, "nonce");
    // Does nothing once verified, with no channel, without a signing key, or when the host's nonce
    // is not a well-formed nonce. The host then receives no proof.
    if (m_verified || !m_channel || !key || !hostNonce || !syncproof::isNonce(*hostNonce))
        return;
    // Bound to the device dialled: signed for another host, it is useless
    // there.
    boost::json::object proof;
    proof.emplace("signature", json::fromQString(key->signHex(syncproof::transcript(
                                   syncproof::Role::client, m_identity->device().deviceId, m_targetDeviceId,
                                   m_identity->vault().vaultId, m_clientNonce, *hostNonce))));
    // Written directly rather than through send, because send keeps everything except hello and
    // sync_request off an unverified channel. If the socket is still connecting, the proof is
    // queued.
    writeToChannel(syncwire::encode(syncproof::kProofEvent, proof));
}

void SyncService::onHostProofFailed(const QString &deviceId)
{
    if (!m_identity)
        return;
    const auto pairing = m_identity->pairingFor(deviceId);
    // Falls back to the raw device id when no pairing names it.
    const QString name = pairing ? pairing->peerDeviceName : deviceId;
    // The state stays what it was: the host goes on serving everyone else.
    setState(m_state, QStringLiteral("Refused a device claiming to be ") + name +
                          QStringLiteral(" — failed identity proof"));
}

bool SyncService::checkPeerHello(const boost::json::object *data)
{
    // A missing, non-string or untrusted deviceId is rejected before the vault is looked at.
    const boost::json::value *deviceId = data ? data->if_contains("deviceId") : nullptr;
    if (!m_identity || !deviceId || !deviceId->is_string() ||
        !m_identity->isTrustedDevice(json::toQString(deviceId->get_string()))) {
        disconnect({.keepAdvertising = true, .keepHost = true});
        setState(SyncConnectionState::error, QStringLiteral("Rejected untrusted peer hello"));
        return false;
    }
    // A vaultId that is missing or not a string passes; only a string that differs from this vault
    // rejects the peer.
    if (const auto *vaultId = data->if_contains("vaultId");
        vaultId && vaultId->is_string() &&
        json::toQString(vaultId->get_string()) != m_identity->vault().vaultId) {
        disconnect({.keepAdvertising = true, .keepHost = true});
        setState(SyncConnectionState::error, QStringLiteral("Rejected peer — different vault"));
        return false;
    }
    return true;
}

// Channel envelopes go through the challenge, the hello checks and then the verified gate.
// Envelopes from the host skip that gate and reach the shared dispatch below. Exceptions end only
// the current event.
void SyncService::handleIncoming(const boost::json::object &envelope, Origin origin)
{
    const QString event = syncwire::eventOf(envelope);
    const boost::json::object *data = syncwire::dataOf(envelope);
    try {
        if (origin == Origin::clientConnection) {
            if (event == syncproof::kChallengeEvent) {
                answerChallenge(data);
                return;
            }
            if (event == kHello || event == kHelloAck) {
                if (!checkPeerHello(data) || !checkPeerProof(data))
                    return;
                // After verification the size limits are raised from the pre-hello cap to the
                // post-hello cap.
                m_verified = true;
                if (m_channel) {
                    m_channel->setMaxAllowedIncomingMessageSize(syncwire::kMaxMessageAfterHello);
                    m_channel->setMaxAllowedIncomingFrameSize(syncwire::kMaxMessageAfterHello);
                }
                // A peer that sent hello gets a hello_ack back; one that sent hello_ack has
                // already acknowledged this device.
                if (event == kHello)
                    send(kHelloAck, helloAckPayload());
                pushFullNoteDump();
                return;
            }
            // Until verification, every other event on the channel is dropped without a reply.
            if (!m_verified)
                return;
        } else if (event == kHelloAck) {
            // A hello_ack reaching the host answers with this device's full note dump.
            pushFullNoteDump();
            return;
        }
        if (event == kSyncRequest)
            pushFullNoteDump();
        else if (event == kNoteUpserted)
            mergeNoteUpserted(data);
        else if (event == kNoteBatch)
            mergeNoteBatch(data);
        else if (event == kNoteAck)
            applyNoteAckData(data, *m_repository);
        // sprint_updated, play_sound, error and unknown events change nothing
        // here; the host has already relayed what it had to.
    } catch (const DecodeError &) {
        // An unreadable note ends this event; what it would have acknowledged
        // stays dirty on the sender and comes again with its next dump.
    } catch (const std::exception &e) {
        // Any other failure is logged with the event name, and the connection carries on.
        qWarning().noquote() << QStringLiteral("SyncService: could not apply ") + event +
                                    QStringLiteral(" — ") + QString::fromUtf8(e.what());
    }
}

void SyncService::mergeNoteUpserted(const boost::json::object *data)
{
    if (!data)
        return;
    // readPeerNote may throw DecodeError. handleIncoming catches it, so an unreadable note is
    // neither merged nor acknowledged.
    const Note remote = syncwire::readPeerNote(*data);
    m_repository->mergeRemote(remote);
    // Acknowledged only after the merge, so the sender keeps the note dirty until this device has
    // stored it.
    sendNoteAck({remote.uuid});
    recordCatchUp(1);
}

void SyncService::mergeNoteBatch(const boost::json::object *data)
{
    if (!data)
        return;
    // A batch whose "notes" is missing or is not an array is ignored.
    const boost::json::value *notes = data->if_contains("notes");
    if (!notes || !notes->is_array())
        return;
    // Read in order up to the first unreadable element; what was read before
    // it is merged (and stays merged), but the batch is not acknowledged.
    QList<Note> received;
    received.reserve(qsizetype(notes->get_array().size()));
    bool complete = true;
    // Example: five elements with the third not an object. The first two are merged, nothing is
    // acknowledged and no catch-up is recorded, so the sender sends all five again later.
    for (const boost::json::value &element : notes->get_array()) {
        if (!element.is_object()) {
            complete = false;
            break;
        }
        try {
            received.append(syncwire::readPeerNote(element.get_object()));
        } catch (const DecodeError &) {
            complete = false;
            break;
        }
    }
    if (!received.isEmpty())
        m_repository->mergeRemoteBatch(received);
    // An empty array merges nothing and sends no ack.
    if (!complete || received.isEmpty())
        return;
    QStringList uuids;
    uuids.reserve(received.size());
    for (const Note &n : std::as_const(received))
        uuids.append(n.uuid);
    sendNoteAck(uuids);
    recordCatchUp(int(uuids.size()));
}

void SyncService::sendNoteAck(const QStringList &uuids)
{
    boost::json::object ack;
    ack.emplace("uuids", json::fromStringList(uuids));
    // Without an identity the deviceId is an empty string; "at" carries the current time from
    // isotime.
    ack.emplace("deviceId",
                m_identity ? json::fromQString(m_identity->device().deviceId) : boost::json::string());
    ack.emplace("at", isotime::format(isotime::now()));
    send(kNoteAck, ack);
}

void SyncService::recordCatchUp(int count)
{
    // Zero or negative counts leave the status untouched.
    if (count <= 0)
        return;
    const QString text = formatCatchUpStatus(count, m_peerName.value_or(QString()));
    m_lastCatchUp = CatchUpReport{text};
    // Only the message changes, not m_state; it goes out on statusStream together with a separate
    // catchUpStream report.
    m_message = text;
    emitStatus();
    if (!m_streamsClosed)
        Q_EMIT catchUpStream(*m_lastCatchUp);
}

void SyncService::send(const QString &event, const boost::json::object &data)
{
    // Each path is decided on its own, and the text is encoded once and written to all of them. On
    // the client channel, anything but hello and sync_request waits for verification and is
    // dropped, not queued.
    const bool toChannel = m_channel && (m_verified || event == kHello || event == kSyncRequest);
    const bool toHost = m_host->isRunning();
    const bool toLink = hasOpenLink();
    if (!toChannel && !toHost && !toLink)
        return;
    const QString text = syncwire::encode(event, data);
    if (toChannel)
        writeToChannel(text);
    if (toHost)
        m_host->broadcastText(text);
    if (toLink)
        m_link->sendText(text);
}

void SyncService::writeToChannel(const QString &text)
{
    // Callers make sure m_channel is non-null. Closing and other states drop the text silently.
    switch (m_channel->state()) {
    case QAbstractSocket::ConnectedState:
        m_channel->sendTextMessage(text);
        break;
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        // Written once the handshake completes, in the order sent.
        m_outbox.append(text);
        break;
    default:
        break;
    }
}

void SyncService::pushNote(const Note &note)
{
    // Sends only when some path is up; send still applies its per-path checks.
    if (isConnected() || isHosting() || hasOpenLink())
        send(kNoteUpserted, note.toJson());
}

void SyncService::pushSprint(const Sprint &sprint)
{
    if (isConnected() || isHosting() || hasOpenLink())
        send(QStringLiteral("sprint_updated"), sprint.toJson());
}

void SyncService::pushSoundEvent(const QString &name)
{
    if (!isConnected() && !isHosting() && !hasOpenLink())
        return;
    boost::json::object data;
    data.emplace("sound", json::fromQString(name));
    send(QStringLiteral("play_sound"), data);
}

void SyncService::pushFullNoteDump()
{
    // The check is on the raw channel, so for an unverified channel send drops the batch. The host
    // or a link can still receive it.
    if (!m_channel && !m_host->isRunning() && !hasOpenLink())
        return;
    boost::json::array notes;
    // Every note in the database goes out in one note_batch; receivers acknowledge the whole batch
    // or nothing.
    const QList<NotePtr> all = m_database.allNotes();
    notes.reserve(size_t(all.size()));
    for (const NotePtr &n : all)
        notes.emplace_back(n->toJson());
    boost::json::object data;
    data.emplace("notes", std::move(notes));
    send(kNoteBatch, data);
}

// One-button catch-up. It switches offline mode to lan, re-runs bootstrap, and then either uses
// the current connection or scans and dials peers one by one. The future resolves with a text for
// the user, or with bootstrap's exception.
QFuture<QString> SyncService::easyLanCatchUp()
{
    auto run = std::make_shared<CatchUpRun>();
    run->promise.start();
    QFuture<QString> result = run->promise.future();
    if (!m_settings || !m_identity) {
        run->finish(QStringLiteral("Sync not ready — restart the app"));
        return result;
    }
    if (m_settings->syncMode() == QLatin1String("offline"))
        m_settings->setSyncMode(QStringLiteral("lan"));
    whenFinished(bootstrap(), this, [this, run](const QFuture<void> &boot) {
        try {
            // Waiting on a finished future rethrows the exception it stored, which is how a
            // bootstrap failure reaches the catch path.
            QFuture<void>(boot).waitForFinished();
        } catch (...) {
            run->promise.setException(std::current_exception());
            run->promise.finish();
            return;
        }
        continueCatchUp(run);
    });
    return result;
}

void SyncService::whenAttemptSettles(std::function<void()> then)
{
    // Runs at once when there is no attempt in progress or the socket is already up. Otherwise it
    // waits for the attempt to end in a connection, an error or a disconnect.
    if (!m_channel || m_channel->state() == QAbstractSocket::ConnectedState) {
        then();
        return;
    }
    // Checked again at every settling: the one announced may belong to an
    // earlier attempt than the one now opening.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &SyncService::attemptSettled, this, [this, once, then = std::move(then)]() mutable {
        // Each connection fires once and then re-checks. A settlement from an earlier attempt just
        // registers a new wait for the current one.
        QObject::disconnect(*once);
        whenAttemptSettles(std::move(then));
    });
}

void SyncService::continueCatchUp(std::shared_ptr<CatchUpRun> run)
{
    // A connection still opening may yet fail (refused, timed out): the
    // answer waits until it is up or gone, so it tells what really happened.
    whenAttemptSettles([this, run] {
        // Because the wait ended first, connected here means the socket really opened, or that
        // host clients are present.
        if (isConnected()) {
            pushFullNoteDump();
            boost::json::object full;
            full.emplace("full", true);
            send(kSyncRequest, full);
            run->finish(QStringLiteral("Catch-up sent to ") + m_peerName.value_or(QStringLiteral("peer")) +
                        QStringLiteral(" · packages & notes included"));
            return;
        }
        scanForCatchUp(run);
    });
}

void SyncService::scanForCatchUp(std::shared_ptr<CatchUpRun> run)
{
    whenFinished(scanLan(), this, [this, run](const QFuture<QList<DiscoveryAdvertisement>> &scan) {
        QList<DiscoveryAdvertisement> peers =
            scan.isCanceled() ? QList<DiscoveryAdvertisement>() : scan.result();
        // This device's own advertisement is removed, so it never tries to dial itself.
        const QString ownId = m_identity->device().deviceId;
        peers.removeIf([&](const DiscoveryAdvertisement &ad) { return ad.deviceId == ownId; });
        // With no peers, the answer tells the user this device's address and port for a manual
        // connection; without an address it gives only "port N".
        if (peers.isEmpty()) {
            const qint64 port = m_settings->lanPort();
            whenFinished(localIpv4(), this, [run, port](const QFuture<std::optional<QString>> &ip) {
                const std::optional<QString> address = ip.isCanceled() ? std::nullopt : ip.result();
                const QString addr = address ? *address + QLatin1Char(':') + portText(port)
                                             : QStringLiteral("port ") + portText(port);
                run->finish(QStringLiteral("Hosting for Easy LAN at ") + addr +
                            QStringLiteral(". On the other device: Settings → Manual host → ") + addr +
                            QStringLiteral(" → Trust & Connect (or Scan LAN if both are on real Wi‑Fi, not "
                                           "WSL-only)."));
            });
            return;
        }
        run->peers = peers;
        tryCatchUpPeer(run, 0);
    });
}

void SyncService::tryCatchUpPeer(std::shared_ptr<CatchUpRun> run, qsizetype index)
{
    // Every peer has been tried without a connection; the message counts the peers seen, not the
    // failures.
    if (index >= run->peers.size()) {
        run->finish(QStringLiteral("Saw %1 nearby device(s) but could not connect. Enable Easy LAN trust in "
                                   "Settings, or pair fingerprints once.")
                        .arg(run->peers.size()));
        return;
    }
    const DiscoveryAdvertisement peer = run->peers.at(index);
    try {
        // Untrusted peers are skipped unless Easy LAN trust is enabled, in which case
        // trustPeerEasy trusts them.
        if (!m_identity->isTrustedDevice(peer.deviceId)) {
            if (!m_settings->easyLanTrust()) {
                tryCatchUpPeer(run, index + 1);
                return;
            }
            const QString vaultBefore = m_identity->vault().vaultId;
            m_identity->trustPeerEasy(peer);
            ++run->newTrust;
            // Joining the peer's vault changes what this device must
            // announce; a stale vault id in the air would make the peer join
            // the old vault on its own Easy LAN run.
            if (m_identity->vault().vaultId != vaultBefore) {
                // This device re-advertises only when it is already advertising, reusing its
                // previous host and port.
                if (const auto own = m_discovery->ownAdvertisement(); own && m_discovery->isAdvertising())
                    m_discovery->startAdvertising(m_identity->advertisement(own->host, own->port));
            }
        }
        // An invalid endpoint does not throw here; it sets the error state and forgets the
        // channel. The wait below then runs at once and moves to the next peer.
        connectToTrustedEndpoint(peer.host + QLatin1Char(':') + QString::number(peer.port), peer.deviceId,
                                 peer.deviceName, QStringLiteral("LAN"));
    } catch (const std::exception &) {
        tryCatchUpPeer(run, index + 1);
        return;
    }
    whenAttemptSettles([this, run, index, name = peer.deviceName] {
        // The same test as isConnected, read after the attempt has settled, so a refused or
        // timed-out peer falls through to the next one.
        if (m_state == SyncConnectionState::connected ||
            (m_state == SyncConnectionState::hosting && hostClientCount() > 0)) {
            run->finish(
                QStringLiteral("LAN sync with ") + name +
                (run->newTrust >= 1 ? QStringLiteral(" · new trust: %1").arg(run->newTrust) : QString()) +
                QStringLiteral(" · notes + Moving packs sharing"));
            return;
        }
        tryCatchUpPeer(run, index + 1);
    });
}

void SyncService::dispose()
{
    // Uses the default options, then closes the streams. Later state changes are no longer
    // emitted, though attemptSettled can still fire.
    disconnect();
    m_streamsClosed = true;
}

QUrl resolveSyncWsUri(const QString &endpoint, int port)
{
    QString text = endpoint.trimmed();
    if (!text.startsWith(QLatin1String("ws://")) && !text.startsWith(QLatin1String("wss://"))) {
        if (!text.contains(QLatin1Char(':')))
            text += QLatin1Char(':') + QString::number(port);
        text = QStringLiteral("ws://") + text + syncwire::kWsPath;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw std::invalid_argument(("invalid address \"" + text + "\": " + url.errorString()).toStdString());
    return url;
}

QString normalizeManualHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    // Only blank input throws; everything else is passed on, trimmed, for resolveSyncWsUri to
    // judge.
    if (trimmed.isEmpty())
        throw std::invalid_argument("Host is required (e.g. 192.168.1.10:8742 or wss://…)");
    return trimmed;
}

QString formatCatchUpStatus(int count, const QString &peerName)
{
    // Examples: 1 and "Desk" give "Caught up 1 note from Desk". 3 and a blank name give "Caught up
    // 3 notes from peer". Below 1 the text is "Catch-up quiet".
    if (count < 1)
        return QStringLiteral("Catch-up quiet");
    const QString notes = count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
    const QString peer = peerName.trimmed().isEmpty() ? QStringLiteral("peer") : peerName.trimmed();
    return QStringLiteral("Caught up ") + notes + QStringLiteral(" from ") + peer;
}

// Clears the dirty flag on the acknowledged notes and returns how many ids were passed on.
// Duplicates are counted each time.
int applyNoteAckData(const boost::json::object *data, NoteRepository &repository)
{
    if (!data)
        return 0;
    const boost::json::value *uuids = data->if_contains("uuids");
    if (!uuids || !uuids->is_array())
        return 0;
    QStringList list;
    for (const boost::json::value &v : uuids->get_array()) {
        // Null entries are skipped. Other non-string values are turned into text with
        // json::textForm, so a numeric id still clears its note.
        if (v.is_null())
            continue;
        list.append(v.is_string() ? json::toQString(v.get_string()) : json::textForm(v));
    }
    if (list.isEmpty())
        return 0;
    repository.clearDirtyBatch(list);
    return int(list.size());
}

} // namespace tallowick
