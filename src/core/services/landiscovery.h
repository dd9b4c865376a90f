#pragma once

#include "models/discoveryadvertisement.h"
#include "services/discoveryerror.h"
#include "services/lanhostpicker.h"
#include "services/peercache.h"

#include <QByteArray>
#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;
class QUdpSocket;

namespace tallowick {

// Finds devices of this program on the LAN by UDP broadcast on the sync port:
// announces the own advertisement every few seconds while advertising,
// answers queries with an announcement, and scans by sending queries. Every
// network failure is silent except the bind of the advertising socket.
// Nothing here blocks the event loop; a scan reports through its future.
class LanDiscovery : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAnnouncePeriod{3000};
    static constexpr std::chrono::milliseconds kQueryGap{350};
    static constexpr int kQueryCount = 3;
    static constexpr std::chrono::milliseconds kScanSettle{3000};

    explicit LanDiscovery(QObject *parent = nullptr);
    ~LanDiscovery() override;

    // Binds the advertised port on every IPv4 interface (shared with other
    // processes, so several instances on one machine can listen), announces
    // at once and then periodically. Raises DiscoveryError when the bind fails.
    void startAdvertising(const DiscoveryAdvertisement &ad);
    // Stops announcing; the remembered own advertisement stays.
    void stopAdvertising();
    bool isAdvertising() const { return m_socket != nullptr; }
    std::optional<DiscoveryAdvertisement> ownAdvertisement() const { return m_own; }

    // One scan of about four seconds: the peers cached when it began plus the
    // ones heard on its own socket, sorted by device name. Never fails.
    QFuture<QList<DiscoveryAdvertisement>> discover(int port);

    // The peers heard in this process, in the order first heard, each with
    // its latest announcement. Entries stay for the whole process unless more
    // than PeerCache::kCapacity devices are heard; then the one heard least
    // recently makes room.
    QList<DiscoveryAdvertisement> peerCache() const { return m_cache.peers(); }

    // What the advertising socket does with one datagram.
    void handleDatagram(const QByteArray &payload, const QHostAddress &sender);

    // Sends the own announcement to the broadcast targets now.
    void broadcastAnnounce();

    // The address to advertise (see LanHostPicker).
    QFuture<std::optional<QString>> localIpv4() const { return hostPicker.localIpv4(); }
    LanHostPicker hostPicker;

    static QByteArray queryDatagram();
    // The announcement targets: the limited broadcast and, for a four-part
    // host, its /24 broadcast.
    static QList<QHostAddress> announceTargets(const QString &host);

Q_SIGNALS:
    // A peer's announcement was stored in the cache.
    void peerSeen(const tallowick::DiscoveryAdvertisement &ad);

private:
    class Scan;

    // Reads a datagram; nothing for an unreadable or foreign one.
    struct Heard
    {
        bool query = false;
        std::optional<DiscoveryAdvertisement> ad;
    };
    static std::optional<Heard> readDatagram(const QByteArray &payload, const QHostAddress &sender);
    bool isOwnOrAnonymous(const DiscoveryAdvertisement &ad) const;
    void remember(const DiscoveryAdvertisement &ad);
    void readPending();

    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    std::optional<DiscoveryAdvertisement> m_own;
    PeerCache m_cache;
    QList<QPointer<Scan>> m_scans;
};

} // namespace tallowick
