/*
 * Implements LAN discovery over UDP broadcast along two paths. While advertising, one shared-port
 * socket on the advertised port announces the own advertisement on a timer and whenever it hears a
 * query. Each foreign announcement it reads goes through remember() into the owner's PeerCache and
 * out as peerSeen. Each discover() call creates a Scan that owns a socket on a system-chosen port,
 * broadcasts queries, collects announcements into a copy of the cache taken when it starts, and
 * completes its future after a settle time. Both paths parse with readDatagram and drop anonymous
 * or own announcements through isOwnOrAnonymous.
 */
#include "landiscovery.h"

#include "util/json.h"

#include <QNetworkDatagram>
#include <QPromise>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace tallowick {

namespace {

// Shared binding lets other processes on the same machine bind the same discovery port as well.
constexpr auto kBindMode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// Serializes a JSON value in compact form and wraps the bytes as a datagram payload.
QByteArray utf8Of(const boost::json::value &v)
{
    return QByteArray::fromStdString(json::compact(v));
}

QString senderText(const QHostAddress &sender)
{
    bool ok = false;
    const quint32 v4 = sender.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : sender.toString();
}

} // namespace

// One scan: its own socket on a system-chosen port, three queries, a settle
// time, then the result. It ends itself; the owner only finishes it early
// when the owner goes away, so the future always completes.
class LanDiscovery::Scan : public QObject
{
public:
    // The result starts as a copy of the owner's cache. Peers the owner hears later on its
    // advertising socket don't enter it; only those read on this scan's socket do.
    Scan(LanDiscovery *owner, int port)
        : QObject(owner)
        , m_owner(owner)
        , m_port(port)
        , m_result(owner->m_cache)
    {
        // Started at once, so the returned future reports running until finish() adds the single
        // result.
        m_promise.start();
        m_step.setSingleShot(true);
        // A coarse timer may fire early; the scan's length is part of its contract.
        m_step.setTimerType(Qt::PreciseTimer);
        connect(&m_step, &QTimer::timeout, this, &Scan::step);
        m_socket = new QUdpSocket(this);
        connect(m_socket, &QUdpSocket::readyRead, this, &Scan::readPending);
        // Port 0 lets the system choose a free port. On failure, finish is queued rather than
        // called, so discover() registers the scan and returns its future first.
        if (!m_socket->bind(QHostAddress::AnyIPv4, 0, kBindMode)) {
            // Silent: a scan that cannot listen still returns the cached peers.
            QTimer::singleShot(0, this, &Scan::finish);
            return;
        }
        // The first step sends the first query immediately.
        step();
    }

    QFuture<QList<DiscoveryAdvertisement>> future() { return m_promise.future(); }

    void finish()
    {
        // Both the owner's destructor and the step timer can reach this; without the guard, a
        // second call would add a second result to the promise.
        if (m_finished)
            return;
        m_finished = true;
        m_step.stop();
        m_socket->close();
        QList<DiscoveryAdvertisement> result = m_result.peers();
        // A stable sort keeps devices with equal names in the cache's first-heard order.
        std::stable_sort(result.begin(), result.end(),
                         [](const DiscoveryAdvertisement &a, const DiscoveryAdvertisement &b) {
                             return a.deviceName < b.deviceName;
                         });
        m_promise.addResult(result);
        m_promise.finish();
        // Once the scan is deleted, its QPointer in the owner's m_scans becomes null.
        deleteLater();
    }

private:
    // With the header's constants, queries go out at 0, 350 and 700 ms, settling starts at 1050 ms
    // and finish runs at 4050 ms.
    void step()
    {
        if (m_sent < kQueryCount) {
            ++m_sent;
            m_socket->writeDatagram(queryDatagram(), QHostAddress::Broadcast, quint16(m_port));
            m_step.start(kQueryGap);
        } else if (!m_settling) {
            m_settling = true;
            m_step.start(kScanSettle);
        } else {
            finish();
        }
    }

    void readPending()
    {
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket->receiveDatagram();
            const auto heard = readDatagram(d.data(), d.senderAddress());
            // Skips unreadable and foreign datagrams, queries, datagrams without an advertisement,
            // anonymous devices and this device's own announcement.
            if (!heard || heard->query || !heard->ad || m_owner->isOwnOrAnonymous(*heard->ad))
                continue;
            // Bounded like the cache it starts from: a flood during the scan
            // cannot grow its result without limit either.
            m_result.remember(*heard->ad);
            // Also stored in the owner, so peerSeen fires and later scans start with this peer.
            m_owner->remember(*heard->ad);
        }
    }

    LanDiscovery *m_owner;
    int m_port;
    PeerCache m_result;
    QPromise<QList<DiscoveryAdvertisement>> m_promise;
    QUdpSocket *m_socket = nullptr;
    QTimer m_step;
    int m_sent = 0;
    bool m_settling = false;
    bool m_finished = false;
};

LanDiscovery::LanDiscovery(QObject *parent)
    : QObject(parent)
{}

LanDiscovery::~LanDiscovery()
{
    // Finishes each live scan so every pending future completes before the owner and its child
    // scans go away; scans already deleted show up as null.
    for (const QPointer<Scan> &scan : std::as_const(m_scans)) {
        if (scan)
            scan->finish();
    }
    stopAdvertising();
}

void LanDiscovery::startAdvertising(const DiscoveryAdvertisement &ad)
{
    // A repeated start replaces the socket and timer. m_own is set before the bind, so a failed
    // start still records the own advertisement for isOwnOrAnonymous and ownAdvertisement().
    stopAdvertising();
    m_own = ad;
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, quint16(ad.port), kBindMode)) {
        // The error text belongs to the socket, so it is copied before the delete.
        const std::string reason = socket->errorString().toStdString();
        delete socket;
        throw DiscoveryError("cannot listen for discovery on port " + std::to_string(ad.port) + ": " +
                             reason);
    }
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &LanDiscovery::readPending);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &LanDiscovery::broadcastAnnounce);
    m_timer->start(kAnnouncePeriod);
    // Announces right away instead of waiting one 3000 ms period.
    broadcastAnnounce();
}

void LanDiscovery::stopAdvertising()
{
    // Also works when advertising never started, since deleting a null pointer does nothing.
    delete m_timer;
    m_timer = nullptr;
    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
}

QFuture<QList<DiscoveryAdvertisement>> LanDiscovery::discover(int port)
{
    auto *scan = new Scan(this, port);
    // Prunes pointers of scans that have already been deleted, so the list grows only with live
    // scans.
    m_scans.removeAll(nullptr);
    m_scans.append(scan);
    return scan->future();
}

void LanDiscovery::handleDatagram(const QByteArray &payload, const QHostAddress &sender)
{
    const auto heard = readDatagram(payload, sender);
    if (!heard)
        return;
    if (heard->query) {
        // Answered by broadcast to the own port, not to the asker: peers of
        // this program hear it on their advertising sockets.
        broadcastAnnounce();
        return;
    }
    if (heard->ad && !isOwnOrAnonymous(*heard->ad))
        remember(*heard->ad);
}

void LanDiscovery::broadcastAnnounce()
{
    // Does nothing unless an own advertisement exists and the advertising socket is open.
    if (!m_own || !m_socket)
        return;
    const QByteArray payload = utf8Of(m_own->toWire());
    for (const QHostAddress &target : announceTargets(m_own->host))
        m_socket->writeDatagram(payload, target, quint16(m_own->port));
}

QByteArray LanDiscovery::queryDatagram()
{
    boost::json::object q;
    q.emplace("t", "tallowick");
    q.emplace("v", 1);
    q.emplace("q", true);
    return utf8Of(q);
}

QList<QHostAddress> LanDiscovery::announceTargets(const QString &host)
{
    QList<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    const QStringList parts = host.split(u'.');
    if (parts.size() == 4) {
        QHostAddress subnet;
        const QString text = QStringList{parts[0], parts[1], parts[2], QStringLiteral("255")}.join(u'.');
        if (subnet.setAddress(text) && subnet.protocol() == QAbstractSocket::IPv4Protocol &&
            !targets.contains(subnet))
            targets.append(subnet);
    }
    return targets;
}

std::optional<LanDiscovery::Heard> LanDiscovery::readDatagram(const QByteArray &payload,
                                                              const QHostAddress &sender)
{
    // The JSON reader rejects text that is not valid UTF-8.
    const auto parsed = json::parse(std::string_view(payload.constData(), size_t(payload.size())));
    // Non-JSON, invalid UTF-8 and any JSON that is not an object all yield nothing.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto &o = parsed->get_object();
    const auto *t = o.if_contains("t");
    if (!t || !t->is_string() || t->get_string() != "tallowick")
        return std::nullopt;
    Heard heard;
    const auto *q = o.if_contains("q");
    // Only a boolean true marks a query. "q":1 or a missing q makes the datagram an announcement.
    heard.query = q && q->is_bool() && q->get_bool();
    if (!heard.query)
        heard.ad = DiscoveryAdvertisement::fromWire(o, senderText(sender));
    return heard;
}

bool LanDiscovery::isOwnOrAnonymous(const DiscoveryAdvertisement &ad) const
{
    // An empty device id counts as anonymous, whether or not advertising has started.
    return ad.deviceId.isEmpty() || (m_own && ad.deviceId == m_own->deviceId);
}

void LanDiscovery::remember(const DiscoveryAdvertisement &ad)
{
    m_cache.remember(ad);
    Q_EMIT peerSeen(ad);
}

void LanDiscovery::readPending()
{
    // m_socket is re-checked on every pass because a peerSeen handler may stop advertising and
    // delete the socket mid-loop.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        handleDatagram(d.data(), d.senderAddress());
    }
}

} // namespace tallowick
