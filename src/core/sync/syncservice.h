#pragma once

#include "models/discoveryadvertisement.h"
#include "models/note.h"
#include "models/sprint.h"
#include "services/notepushtarget.h"
#include "services/sprintpushtarget.h"
#include "sync/catchupreport.h"
#include "sync/syncconnectionstate.h"

#include <boost/json.hpp>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWebSocket;

namespace tallowick {

class IdentityService;
class LanDiscovery;
class NoteRepository;
class SettingsService;
class SyncHost;
class SyncLink;
class TallowickDatabase;

// The one object through which this device syncs its notes: it advertises
// and hosts on the LAN as the settings say, connects out to one trusted peer
// as a client, merges what peers send by last-writer-wins, clears dirty
// flags when peers acknowledge, and publishes its state and status text.
// It owns its discovery, its host and its client connection. Nothing here
// blocks the event loop: network steps finish through signals and futures.
class SyncService : public QObject, public NotePushTarget, public SprintPushTarget
{
    Q_OBJECT

public:
    // Where an incoming envelope came from: the own client connection, or an
    // admitted client of the own host.
    enum class Origin { clientConnection, host };

    struct DisconnectOptions
    {
        bool keepAdvertising = false;
        bool keepHost = false;
    };

    // A client connection that has not completed its handshake by then is
    // given up as a connection error.
    static constexpr std::chrono::milliseconds kConnectTimeout{15000};

    explicit SyncService(TallowickDatabase &database, QObject *parent = nullptr);
    ~SyncService() override;

    // Until attached, every operation that needs the settings or the
    // identity does nothing.
    void attach(IdentityService *identity, SettingsService *settings);
    // For the next connection attempts; kConnectTimeout unless changed.
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    // An extra outbound path (see SyncLink), not owned; null for none.
    void setLink(SyncLink *link) { m_link = link; }

    // Applies the settings: offline, or advertising, hosting and contacting
    // the last-known peer. The future fails (DiscoveryError) when the
    // advertising socket cannot be bound.
    QFuture<void> bootstrap();
    // About four seconds of discovery; updates state and message.
    QFuture<QList<DiscoveryAdvertisement>> scanLan();
    void connectToTrustedEndpoint(const QString &endpoint, const QString &peerDeviceId,
                                  const QString &peerName, const QString &transportLabel);
    // Raises std::invalid_argument for a blank host before anything happens.
    void connectManualTrusted(const QString &host, const QString &peerDeviceId, const QString &peerName);
    // Hides QObject::disconnect inside this class on purpose: the sync
    // vocabulary wins; signal plumbing here spells QObject::disconnect.
    void disconnect(DisconnectOptions options);
    void disconnect() { disconnect(DisconnectOptions{}); }
    // The one-tap catch-up; the future carries the text for the user.
    QFuture<QString> easyLanCatchUp();

    void pushNote(const Note &note) override;
    void pushSprint(const Sprint &sprint) override;
    void pushSoundEvent(const QString &name) override;
    void pushFullNoteDump();
    void send(const QString &event, const boost::json::object &data);

    void handleIncoming(const boost::json::object &envelope, Origin origin);
    void recordCatchUp(int count);

    QFuture<std::optional<QString>> localIpv4() const;

    // Starts a full disconnect and closes the streams.
    void dispose();

    SyncConnectionState state() const { return m_state; }
    std::optional<QString> message() const { return m_message; }
    QString transport() const { return m_transport; }
    std::optional<QString> peerName() const { return m_peerName; }
    std::optional<QString> endpoint() const { return m_endpoint; }
    QList<DiscoveryAdvertisement> nearby() const { return m_nearby; }
    std::optional<CatchUpReport> lastCatchUp() const { return m_lastCatchUp; }
    bool isVerified() const { return m_verified; }
    bool hasClientConnection() const { return m_channel != nullptr; }
    bool hasOpenLink() const;
    bool isHosting() const;
    int hostClientCount() const;
    bool isConnected() const;

    SyncHost &host() const { return *m_host; }
    LanDiscovery &discovery() const { return *m_discovery; }
    NoteRepository &mergeRepository() const { return *m_repository; }

Q_SIGNALS:
    // Every change of state or message, and every catch-up.
    void statusStream(tallowick::SyncConnectionState state);
    void catchUpStream(const tallowick::CatchUpReport &report);
    // A client connection has finished opening (it is up, or it is gone),
    // and the state says which.
    void attemptSettled();

private:
    void setState(SyncConnectionState state, const QString &message);
    void emitStatus();
    boost::json::object helloAckPayload() const;
    // Creates the client socket and listens to it; openChannel then starts
    // the connection, so failures reported while opening find it listened to.
    void prepareChannel();
    void openChannel(const QUrl &url);
    void closeChannel();
    void writeToChannel(const QString &text);
    void onChannelText(QWebSocket *channel, const QString &text);
    void onChannelDone(QWebSocket *channel);
    void onChannelError(QWebSocket *channel, const QString &error);
    void forgetChannel();
    bool checkPeerHello(const boost::json::object *data);
    // A host whose key is pinned here must prove it holds that key; one that
    // offers a key for the first time proves it too, and the key is pinned.
    bool checkPeerProof(const boost::json::object *data);
    void answerChallenge(const boost::json::object *data);
    void onHostProofFailed(const QString &deviceId);
    void mergeNoteUpserted(const boost::json::object *data);
    void mergeNoteBatch(const boost::json::object *data);
    void sendNoteAck(const QStringList &uuids);
    void continueBootstrap(const QString &ip);
    void announceSettled();
    // Runs then once no client connection is still opening.
    void whenAttemptSettles(std::function<void()> then);
    void continueCatchUp(std::shared_ptr<class CatchUpRun> run);
    void scanForCatchUp(std::shared_ptr<class CatchUpRun> run);
    void tryCatchUpPeer(std::shared_ptr<class CatchUpRun> run, qsizetype index);

    TallowickDatabase &m_database;
    std::unique_ptr<NoteRepository> m_repository;
    IdentityService *m_identity = nullptr;
    SettingsService *m_settings = nullptr;
    LanDiscovery *m_discovery = nullptr;
    SyncHost *m_host = nullptr;

    QWebSocket *m_channel = nullptr;
    SyncLink *m_link = nullptr;
    QTimer *m_connectTimer = nullptr;
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    QStringList m_outbox;
    bool m_verified = false;
    // The device this client connection was opened to, and the nonce its
    // hello carried: what the host's proof and the own answer are bound to.
    QString m_targetDeviceId;
    QString m_clientNonce;

    SyncConnectionState m_state = SyncConnectionState::offline;
    std::optional<QString> m_message;
    QString m_transport = QStringLiteral("offline");
    std::optional<QString> m_endpoint;
    std::optional<QString> m_peerName;
    QList<DiscoveryAdvertisement> m_nearby;
    std::optional<CatchUpReport> m_lastCatchUp;
    bool m_streamsClosed = false;
};

// "ws://" or "wss://" addresses as given; otherwise host[:port] becomes
// "ws://host:port/ws". Raises std::invalid_argument when no address results.
QUrl resolveSyncWsUri(const QString &endpoint, int port);
// The trimmed host; raises std::invalid_argument for a blank one.
QString normalizeManualHost(const QString &host);
QString formatCatchUpStatus(int count, const QString &peerName);
// Clears the dirty flags an acknowledgement lists; the number of uuids read.
int applyNoteAckData(const boost::json::object *data, NoteRepository &repository);

} // namespace tallowick
