/*
 * Tests LanDiscovery and the wire form of DiscoveryAdvertisement. The pure checks call fromWire,
 * handleDatagram and announceTargets directly, with a fixed sender address standing in for where a
 * datagram came from. The socket checks bind loopback ports to watch announcements, query answers,
 * bind failures and what is read after stopAdvertising. The scan checks poll the future that
 * discover returns while the event loop keeps turning. The last check runs this same binary twice,
 * inside two network namespaces: main sees LAN_HELPER_ID and calls runHelper, which prints tagged
 * lines, and HelperRun collects and filters them.
 */
#include "models/discoveryadvertisement.h"
#include "services/landiscovery.h"
#include "twohostlan.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

using namespace tallowick;

namespace {

// The port every scan is sent to and the default advertised port; fromWire rows that carry no port
// also expect 8742.
constexpr int kLanPort = 8742;

// Only id, name, host and port vary between calls. wireForm compares exact bytes, so changing any
// of the fixed fields here also changes the JSON it expects.
DiscoveryAdvertisement makeAd(const QString &id, const QString &name, const QString &host = QString(),
                              int port = kLanPort)
{
    DiscoveryAdvertisement ad;
    ad.deviceId = id;
    ad.deviceName = name;
    // On the wire this field is written under the key "user_id", not "vault_id".
    ad.vaultId = QStringLiteral("usr_0123456789abcdef");
    ad.displayName = QStringLiteral("Me");
    ad.fingerprint = QStringLiteral("C0FFEE");
    ad.version = QStringLiteral("2.0.0-alpha.1");
    ad.role = QStringLiteral("desktop");
    ad.host = host;
    ad.port = port;
    return ad;
}

// Returns the compact JSON bytes that go into a datagram. Key order matters here, because wireForm
// compares these bytes exactly.
QByteArray wire(const DiscoveryAdvertisement &ad)
{
    return QByteArray::fromStdString(json::compact(ad.toWire()));
}

// Keeps list order, so comparing the result checks the order of the cache or scan as well as which
// ids it holds.
QStringList idsOf(const QList<DiscoveryAdvertisement> &ads)
{
    QStringList ids;
    for (const auto &a : ads)
        ids.append(a.deviceId);
    return ids;
}

// Passed to handleDatagram and fromWire as the sender. Rows whose host is missing, null or blank
// expect exactly this address back.
const QHostAddress kSender(QStringLiteral("10.0.0.9"));

// ---- helper process: one advertising device inside a namespace ----------
//
// Prints what it hears, one line each, so the test can check what each
// device saw:  "self <id> <host>", "seen <id> <host>", "scan1 <id>@<host> ...",
// "scan2 ...". With LAN_HELPER_LINGER it waits until its peer has been silent
// for a while and scans again.
int runHelper()
{
    // QCoreApplication keeps references to argc and argv, so both live on this stack frame until
    // app.exec() returns.
    int argc = 1;
    char name[] = "lan-helper";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Set by HelperRun::start. main checks for its presence to choose helper mode.
    const QString id = qEnvironmentVariable("LAN_HELPER_ID");
    const bool linger = qEnvironmentVariableIsSet("LAN_HELPER_LINGER");
    LanDiscovery discovery;
    QTextStream out(stdout);
    auto say = [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    };
    auto scanLine = [](const char *tag, const QList<DiscoveryAdvertisement> &ads) {
        QStringList parts{QString::fromLatin1(tag)};
        for (const auto &a : ads)
            parts.append(a.deviceId + QLatin1Char('@') + a.host);
        return parts.join(u' ');
    };

    // Runs only after the lingering first scan has started it. Each later peerSeen restarts it, so
    // it fires only after 7 s with no announcement from the peer.
    QTimer silence;
    silence.setSingleShot(true);
    // Started here but never read again in the helper.
    QElapsedTimer sinceStart;
    sinceStart.start();

    // The scan2 line is printed before quitting with exit code 0, so finish() can collect it.
    auto secondScan = [&] {
        discovery.discover(kLanPort).then(&discovery, [&](const QList<DiscoveryAdvertisement> &ads) {
            say(scanLine("scan2", ads));
            app.quit();
        });
    };
    auto firstScan = [&] {
        discovery.discover(kLanPort).then(&discovery, [&](const QList<DiscoveryAdvertisement> &ads) {
            say(scanLine("scan1", ads));
            // The non-lingering helper exits 1.5 s after its scan. The lingering peer keeps
            // hearing it until then, and after that hears nothing.
            if (!linger) {
                // Keep announcing a little longer for a slower peer.
                QTimer::singleShot(1500, &app, &QCoreApplication::quit);
                return;
            }
            // firstScan runs at most once because of the scanning flag, so this connection is made
            // only once.
            QObject::connect(&silence, &QTimer::timeout, &app, secondScan);
            silence.start(7000);
        });
    };

    // Guards the peerSeen handler so that only the first announcement heard starts a scan.
    bool scanning = false;
    QObject::connect(&discovery, &LanDiscovery::peerSeen, &app, [&](const DiscoveryAdvertisement &ad) {
        say(QStringLiteral("seen %1 %2").arg(ad.deviceId, ad.host));
        // Before the lingering first scan starts the timer, it is inactive, so early announcements
        // don't arm it. In the non-lingering helper it never starts at all.
        if (silence.isActive())
            silence.start(7000);
        if (!scanning) {
            scanning = true;
            firstScan();
        }
    });
    // Overall deadline for the helper. Exit code 3 makes HelperRun::finish report failure, because
    // it accepts only exit code 0.
    QTimer::singleShot(25000, &app, [&] {
        say(QStringLiteral("gave up"));
        app.exit(3);
    });

    discovery.localIpv4().then(&discovery, [&](std::optional<QString> host) {
        const DiscoveryAdvertisement ad =
            makeAd(id, qEnvironmentVariable("LAN_HELPER_NAME"), host.value_or(QStringLiteral("0.0.0.0")));
        say(QStringLiteral("self %1 %2").arg(ad.deviceId, ad.host));
        try {
            // startAdvertising throws DiscoveryError when the port can't be bound. The helper then
            // prints the reason and exits with code 2.
            discovery.startAdvertising(ad);
        } catch (const DiscoveryError &e) {
            say(QStringLiteral("bind failed %1").arg(QString::fromUtf8(e.what())));
            app.exit(2);
        }
    });
    return app.exec();
}

// ---- helper processes, one on each host of the test LAN -------------------

struct HelperRun
{
    // Held by pointer and created together with the struct, so start can be called on a fresh
    // HelperRun at once.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    // Filled by finish() from the helper's stdout, one entry per non-empty line.
    QStringList lines;

    // Reruns this test binary through `ip netns exec` inside the given namespace. LAN_HELPER_ID in
    // the child's environment sends main into runHelper.
    void start(const QString &ns, const QString &id, const QString &name, bool linger)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LAN_HELPER_ID"), id);
        env.insert(QStringLiteral("LAN_HELPER_NAME"), name);
        // The self checks expect each namespace's own link address, so these host-override
        // variables are removed from the inherited environment.
        env.remove(QStringLiteral("TALLOWICK_ADVERTISE_HOST"));
        env.remove(QStringLiteral("TALLOWICK_LAN_HOST"));
        if (linger)
            env.insert(QStringLiteral("LAN_HELPER_LINGER"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        // stderr goes straight to the test's own stderr; only stdout is captured and parsed into
        // lines.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                              QCoreApplication::applicationFilePath()});
    }
    // Waits up to 60 s. Success needs a normal exit with code 0. On failure the child is killed,
    // but its output is still read, so the caller can print it.
    bool finish()
    {
        const bool ok = process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit &&
                        process->exitCode() == 0;
        if (!ok) {
            process->kill();
            process->waitForFinished();
        }
        lines = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return ok;
    }
    QStringList withTag(const QString &tag) const
    {
        QStringList out;
        for (const QString &l : lines) {
            if (l.startsWith(tag + QLatin1Char(' ')) || l == tag)
                out.append(l.mid(tag.size()).trimmed());
        }
        return out;
    }
};

} // namespace

class TestLanDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireForm()
    {
        DiscoveryAdvertisement ad =
            makeAd(QStringLiteral("dev_1"), QStringLiteral("Den"), QStringLiteral("10.0.0.5"));
        // Pins the exact key order and spelling of an announcement: t and v first, the vault id
        // under user_id, then port before host.
        QCOMPARE(wire(ad),
                 QByteArray("{\"t\":\"tallowick\",\"v\":1,\"device_id\":\"dev_1\",\"device_name\":\"Den\","
                            "\"user_id\":\"usr_0123456789abcdef\",\"display_name\":\"Me\","
                            "\"fingerprint\":\"C0FFEE\",\"version\":\"2.0.0-alpha.1\",\"role\":\"desktop\","
                            "\"port\":8742,\"host\":\"10.0.0.5\"}"));
        // A query is the tag and version plus "q": true, with no device fields.
        QCOMPARE(LanDiscovery::queryDatagram(), QByteArray("{\"t\":\"tallowick\",\"v\":1,\"q\":true}"));
        // The host is present in the wire form, so the different sender address passed here is not
        // used and the round trip gives back an equal advertisement.
        QCOMPARE(DiscoveryAdvertisement::fromWire(ad.toWire(), QStringLiteral("10.9.9.9")), ad);
    }

    // Each row either gives the eight expected text fields plus the port, or marks the JSON as
    // unreadable.
    void fromWire_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>(
            "expected"); // id, name, host, version, fingerprint, role, vault, display
        QTest::addColumn<int>("port");
        // A JSON object with no id at all still parses: the id stays empty and the other fields
        // take their defaults, which are name "Peer", host = sender, version "1", role "desktop"
        // and port 8742. Rejecting an empty id is left to handleDatagram.
        QTest::newRow("all defaults")
            << QByteArray("{\"t\":\"tallowick\"}") << true
            << QStringList{"", "Peer", "10.0.0.9", "1", "??????", "desktop", "", ""} << 8742;
        QTest::newRow("host missing")
            << QByteArray("{\"device_id\":\"d\"}") << true
            << QStringList{"d", "Peer", "10.0.0.9", "1", "??????", "desktop", "", ""} << 8742;
        QTest::newRow("host blank") << QByteArray("{\"device_id\":\"d\",\"host\":\"   \"}") << true
                                    << QStringList{"d", "Peer", "10.0.0.9", "1", "??????", "desktop", "", ""}
                                    << 8742;
        QTest::newRow("host trimmed")
            << QByteArray("{\"device_id\":\"d\",\"host\":\" 10.1.1.1 \"}") << true
            << QStringList{"d", "Peer", "10.1.1.1", "1", "??????", "desktop", "", ""} << 8742;
        // The older keys id and name are used when device_id and device_name are absent.
        QTest::newRow("id and name fallbacks")
            << QByteArray("{\"id\":\"old\",\"name\":\"Old Box\",\"v\":1}") << true
            << QStringList{"old", "Old Box", "10.0.0.9", "1", "??????", "desktop", "", ""} << 8742;
        // When the preferred keys are present, the fallback keys are not inspected, so their wrong
        // types (a number and a list) don't make the row unreadable.
        QTest::newRow("preferred keys win")
            << QByteArray("{\"device_id\":\"new\",\"id\":5,\"device_name\":\"N\",\"name\":[]}") << true
            << QStringList{"new", "N", "10.0.0.9", "1", "??????", "desktop", "", ""} << 8742;
        // A null is treated like a missing key, so the null device_id falls back to id, and null
        // host, port and version take their defaults.
        QTest::newRow("null reads as missing")
            << QByteArray("{\"device_id\":null,\"id\":\"x\",\"host\":null,\"port\":null,\"version\":null}")
            << true << QStringList{"x", "Peer", "10.0.0.9", "1", "??????", "desktop", "", ""} << 8742;
        // Version accepts any JSON type and is turned into text: 2.5 becomes "2.5". When version
        // is missing, v is used, so true becomes "true".
        QTest::newRow("version of any type")
            << QByteArray("{\"device_id\":\"d\",\"version\":2.5}") << true
            << QStringList{"d", "Peer", "10.0.0.9", "2.5", "??????", "desktop", "", ""} << 8742;
        QTest::newRow("version from v")
            << QByteArray("{\"device_id\":\"d\",\"v\":true}") << true
            << QStringList{"d", "Peer", "10.0.0.9", "true", "??????", "desktop", "", ""} << 8742;
        // A fractional port is truncated: 9001.9 becomes 9001, not 9002.
        QTest::newRow("port truncated")
            << QByteArray("{\"device_id\":\"d\",\"port\":9001.9}") << true
            << QStringList{"d", "Peer", "10.0.0.9", "1", "??????", "desktop", "", ""} << 9001;
        QTest::newRow("all given")
            << QByteArray("{\"device_id\":\"d\",\"device_name\":\"Den\",\"user_id\":\"usr_1\",\"display_"
                          "name\":\"Sam\","
                          "\"fingerprint\":\"ABC123\",\"version\":\"3\",\"role\":\"phone\",\"port\":8800,"
                          "\"host\":\"192.168.1.2\"}")
            << true << QStringList{"d", "Den", "192.168.1.2", "3", "ABC123", "phone", "usr_1", "Sam"} << 8800;
        // Placeholder for unreadable rows; fromWire() returns before it is compared.
        const QStringList none;
        // A string field holding any other non-null type makes the whole advertisement unreadable.
        // This holds for a fallback key too, as the "fallback id a number" row shows when it is
        // the only one present.
        QTest::newRow("name a number")
            << QByteArray("{\"device_id\":\"d\",\"device_name\":3}") << false << none << 0;
        QTest::newRow("id a number") << QByteArray("{\"device_id\":7}") << false << none << 0;
        QTest::newRow("fallback id a number") << QByteArray("{\"id\":7}") << false << none << 0;
        QTest::newRow("host a number")
            << QByteArray("{\"device_id\":\"d\",\"host\":10}") << false << none << 0;
        // Port must be a JSON number. The text "8742" is rejected, not converted.
        QTest::newRow("port a text") << QByteArray("{\"device_id\":\"d\",\"port\":\"8742\"}") << false << none
                                     << 0;
        QTest::newRow("role a list") << QByteArray("{\"device_id\":\"d\",\"role\":[]}") << false << none << 0;
        QTest::newRow("fingerprint an object")
            << QByteArray("{\"device_id\":\"d\",\"fingerprint\":{}}") << false << none << 0;
        QTest::newRow("vault a bool")
            << QByteArray("{\"device_id\":\"d\",\"user_id\":false}") << false << none << 0;
    }
    void fromWire()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QStringList, expected);
        QFETCH(int, port);
        // The test data is always a JSON object, so as_object() is safe here. fromWire returns an
        // empty optional for unreadable input.
        const auto ad = DiscoveryAdvertisement::fromWire(boost::json::parse(json.toStdString()).as_object(),
                                                         kSender.toString());
        QCOMPARE(ad.has_value(), readable);
        if (!readable)
            return;
        QCOMPARE((QStringList{ad->deviceId, ad->deviceName, ad->host, ad->version, ad->fingerprint, ad->role,
                              ad->vaultId, ad->displayName}),
                 expected);
        QCOMPARE(ad->port, port);
    }

    void datagramsThatAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // Each payload must leave both the cache and the peerSeen signal untouched.
        QTest::newRow("other tag") << QByteArray("{\"t\":\"other\",\"device_id\":\"dev_x\"}");
        QTest::newRow("tag a number") << QByteArray("{\"t\":1,\"device_id\":\"dev_x\"}");
        QTest::newRow("no tag") << QByteArray("{\"device_id\":\"dev_x\"}");
        QTest::newRow("invalid json") << QByteArray("{\"t\":\"tallowick\",\"device_id\":");
        QTest::newRow("array") << QByteArray("[{\"t\":\"tallowick\",\"device_id\":\"dev_x\"}]");
        QTest::newRow("invalid utf-8")
            << QByteArray("{\"t\":\"tallowick\",\"device_id\":\"dev_x\",\"name\":\"\xff\"}");
        // A datagram whose body fromWire rejects is dropped as a whole, just like malformed JSON.
        QTest::newRow("wrong type") << QByteArray(
            "{\"t\":\"tallowick\",\"device_id\":\"dev_x\",\"port\":\"1\"}");
        // Unlike fromWire, which accepts a missing id, the datagram path drops any announcement
        // without a device id.
        QTest::newRow("no device id") << QByteArray("{\"t\":\"tallowick\",\"device_name\":\"Nameless\"}");
        // Anything with "q": true is treated as a query, even when it also carries a device id.
        QTest::newRow("query") << QByteArray(
            "{\"t\":\"tallowick\",\"v\":1,\"q\":true,\"device_id\":\"dev_x\"}");
        // Matches the id that startAdvertising registered as its own, so the device never caches
        // itself.
        QTest::newRow("own") << QByteArray("{\"t\":\"tallowick\",\"device_id\":\"dev_self\"}");
    }
    void datagramsThatAreIgnored()
    {
        QFETCH(QByteArray, payload);
        LanDiscovery d;
        QSignalSpy seen(&d, &LanDiscovery::peerSeen);
        // Advertising must be running first, so that the own device id is known for the "own" row.
        d.startAdvertising(
            makeAd(QStringLiteral("dev_self"), QStringLiteral("Me"), QStringLiteral("127.0.0.1"), 0));
        d.handleDatagram(payload, kSender);
        QVERIFY(d.peerCache().isEmpty());
        QCOMPARE(seen.count(), 0);
        // The same device with a well-formed announcement is taken.
        d.handleDatagram("{\"t\":\"tallowick\",\"device_id\":\"dev_x\"}", kSender);
        // Shows that it was the payload, not the sender or the test setup, that caused each
        // rejection above.
        QCOMPARE(idsOf(d.peerCache()), QStringList{"dev_x"});
    }

    void cacheKeepsFirstOrderAndLatestAnnouncement()
    {
        LanDiscovery d;
        // dev_b is heard first, then dev_a, then dev_b again with a new name and host.
        d.handleDatagram(
            wire(makeAd(QStringLiteral("dev_b"), QStringLiteral("Bee"), QStringLiteral("10.0.0.2"))),
            kSender);
        d.handleDatagram(
            wire(makeAd(QStringLiteral("dev_a"), QStringLiteral("Ant"), QStringLiteral("10.0.0.1"))),
            kSender);
        d.handleDatagram(
            wire(makeAd(QStringLiteral("dev_b"), QStringLiteral("Bee 2"), QStringLiteral("10.0.0.3"))),
            kSender);
        // A repeat announcement replaces the entry in place: dev_b keeps position 0 although it
        // was heard last, and takes the newest name and host from the payload rather than from the
        // sender.
        QCOMPARE(idsOf(d.peerCache()), (QStringList{"dev_b", "dev_a"}));
        QCOMPARE(d.peerCache()[0].deviceName, QStringLiteral("Bee 2"));
        QCOMPARE(d.peerCache()[0].host, QStringLiteral("10.0.0.3"));
    }

    // Anyone on the LAN can announce under endless device ids: the cache
    // keeps a bounded number, pushing out the device heard least recently,
    // while a real peer that goes on announcing keeps its place.
    void cacheStaysBoundedUnderAFloodOfDeviceIds()
    {
        LanDiscovery d;
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_home"), QStringLiteral("Home"))), kSender);
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_gone"), QStringLiteral("Gone"))), kSender);
        // Worked numbers: the cap is 64. dev_home is re-announced after every 50th flood id, which
        // is fewer than the 63 other slots, so it is never the least recently heard. dev_gone is
        // pushed out early. What remains is dev_home plus the 63 newest flood ids, dev_f0937 to
        // dev_f0999.
        for (int i = 0; i < 1000; ++i) {
            const QString id = QStringLiteral("dev_f%1").arg(i, 4, 10, QLatin1Char('0'));
            d.handleDatagram(wire(makeAd(id, QStringLiteral("Flood"))), kSender);
            if (i % 50 == 49)
                d.handleDatagram(wire(makeAd(QStringLiteral("dev_home"), QStringLiteral("Home %1").arg(i))),
                                 kSender);
        }
        const QList<DiscoveryAdvertisement> cache = d.peerCache();
        QCOMPARE(cache.size(), 64);
        // Eviction goes by recency, but order goes by first insertion, so dev_home keeps slot 0
        // while the flood ids follow in arrival order.
        QCOMPARE(cache.first().deviceId, QStringLiteral("dev_home"));
        QCOMPARE(cache.first().deviceName, QStringLiteral("Home 999"));
        QCOMPARE(cache[1].deviceId, QStringLiteral("dev_f0937"));
        QCOMPARE(cache.last().deviceId, QStringLiteral("dev_f0999"));
        QVERIFY(!idsOf(cache).contains(QStringLiteral("dev_gone")));
        QVERIFY(!idsOf(cache).contains(QStringLiteral("dev_f0936")));
        // A scan starts from the bounded cache.
        auto scan = d.discover(kLanPort);
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 15000);
        QCOMPARE(scan.result().size(), 64);
        QCOMPARE(scan.result().first().deviceId, QStringLiteral("dev_f0937"));
        // Every flood entry is named "Flood", which sorts before "Home 999", so dev_home ends up
        // last in the scan.
        QCOMPARE(scan.result().last().deviceId, QStringLiteral("dev_home"));
    }

    void announceTargets_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("lan host") << QStringLiteral("192.168.1.40")
                                  << QStringList{"255.255.255.255", "192.168.1.255"};
        QTest::newRow("unspecified") << QStringLiteral("0.0.0.0")
                                     << QStringList{"255.255.255.255", "0.0.0.255"};
        // Here the /24 broadcast equals the global one, and it is listed only once.
        QTest::newRow("broadcast once") << QStringLiteral("255.255.255.7") << QStringList{"255.255.255.255"};
        // A host that isn't four numeric parts, including an empty one, gives only the global
        // broadcast.
        QTest::newRow("three parts") << QStringLiteral("10.0.1") << QStringList{"255.255.255.255"};
        QTest::newRow("not numbers") << QStringLiteral("a.b.c.d") << QStringList{"255.255.255.255"};
        QTest::newRow("empty") << QString() << QStringList{"255.255.255.255"};
    }
    void announceTargets()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, targets);
        QStringList got;
        for (const QHostAddress &a : LanDiscovery::announceTargets(host))
            got.append(a.toString());
        QCOMPARE(got, targets);
    }

    // Over a real socket: an announcement without host is recorded with the
    // address it came from.
    void advertisingSocketReceives()
    {
        // Binds port 0 to learn a free port, then releases it so the advertiser can bind that same
        // port.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();
        LanDiscovery d;
        d.startAdvertising(
            makeAd(QStringLiteral("dev_self"), QStringLiteral("Me"), QStringLiteral("127.0.0.1"), port));
        QVERIFY(d.isAdvertising());
        QUdpSocket sender;
        sender.writeDatagram("{\"t\":\"tallowick\",\"device_id\":\"dev_lo\",\"name\":\"Loopy\"}",
                             QHostAddress::LocalHost, port);
        QTRY_COMPARE(idsOf(d.peerCache()), QStringList{"dev_lo"});
        QCOMPARE(d.peerCache()[0].host, QStringLiteral("127.0.0.1"));
        QCOMPARE(d.peerCache()[0].deviceName, QStringLiteral("Loopy"));
        // Stopping closes the socket but keeps the own advertisement.
        d.stopAdvertising();
        QVERIFY(!d.isAdvertising());
        QVERIFY(d.ownAdvertisement().has_value());
        // A datagram sent after the late one, to a socket of the test's own,
        // is the barrier: once it has been read, a still-open advertising
        // socket would have read the late one too.
        QUdpSocket barrier;
        QVERIFY(barrier.bind(QHostAddress::LocalHost, 0));
        QSignalSpy barrierRead(&barrier, &QUdpSocket::readyRead);
        // Sent to the port that is now closed. If it were still open, this datagram would be
        // cached as dev_late.
        sender.writeDatagram("{\"t\":\"tallowick\",\"device_id\":\"dev_late\"}", QHostAddress::LocalHost,
                             port);
        QUdpSocket prober;
        // 5 is the byte length of "probe".
        QCOMPARE(prober.writeDatagram("probe", QHostAddress::LocalHost, barrier.localPort()), qint64(5));
        QTRY_COMPARE(barrierRead.size(), 1);
        QCOMPARE(idsOf(d.peerCache()), QStringList{"dev_lo"});
    }

    // A query is answered at once with an announcement broadcast to the own
    // port (here its loopback /24 target), not with a reply to the asker.
    void queriesAreAnsweredByAnnouncement()
    {
        // Finds a free port the same way, but on all IPv4 interfaces, since the listener must
        // share it.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
        const quint16 port = probe.localPort();
        probe.close();
        QUdpSocket listener;
        QVERIFY(
            listener.bind(QHostAddress(QStringLiteral("127.0.0.255")), port, QAbstractSocket::ShareAddress));
        LanDiscovery d;
        const DiscoveryAdvertisement own =
            makeAd(QStringLiteral("dev_self"), QStringLiteral("Me"), QStringLiteral("127.0.0.1"), port);
        d.startAdvertising(own);
        QUdpSocket asker;
        QVERIFY(asker.bind(QHostAddress::LocalHost, 0));
        // Five queries: without answers only the periodic announcement (one
        // per three seconds) could reach the listener.
        for (int i = 0; i < 5; ++i)
            asker.writeDatagram(LanDiscovery::queryDatagram(), QHostAddress::LocalHost, port);
        QList<QByteArray> heard;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (listener.hasPendingDatagrams())
                    heard.append(listener.receiveDatagram().data());
                // Within 5 s, periodic announcements alone can't reach six, so at least some of
                // these must be answers to the queries. Every one of them must be the full own
                // announcement.
                return heard.size() >= 6;
            }(),
            5000);
        for (const QByteArray &h : std::as_const(heard))
            QCOMPARE(h, wire(own));
        // Answers are broadcast, never sent back to the asker's own port.
        QVERIFY(!asker.hasPendingDatagrams());
        // Queries never enter the cache.
        QVERIFY(d.peerCache().isEmpty());
    }

    void bindFailureIsRaised()
    {
        QUdpSocket holder;
        // DontShareAddress keeps the port exclusively held, so the advertiser's bind on it must
        // fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        LanDiscovery d;
        QVERIFY_THROWS_EXCEPTION(DiscoveryError,
                                 d.startAdvertising(makeAd(QStringLiteral("dev_self"), QStringLiteral("Me"),
                                                           QStringLiteral("0.0.0.0"), holder.localPort())));
        // A failed bind leaves the discovery not advertising, as well as throwing.
        QVERIFY(!d.isAdvertising());
    }

    // A scan never blocks: the event loop keeps turning while it runs, and it
    // returns the cached peers, sorted by name, even when nobody answers.
    void scanReturnsCachedPeersSortedWithoutBlocking()
    {
        LanDiscovery d;
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_z"), QStringLiteral("zeta"))), kSender);
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_b"), QStringLiteral("Beta"))), kSender);
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_a"), QStringLiteral("Alpha"))), kSender);
        // discover() returns a future at once. It takes the snapshot of the cache now and finishes
        // later.
        auto scan = d.discover(kLanPort);
        QVERIFY(!scan.isFinished());
        // The event loop turns while the scan is still running.
        bool turned = false;
        // A zero-delay timer can only fire if control returns to the event loop while the scan is
        // pending.
        QTimer::singleShot(0, this, [&] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(!scan.isFinished());
        // A peer heard while the scan runs joins the cache, not this scan.
        d.handleDatagram(wire(makeAd(QStringLiteral("dev_m"), QStringLiteral("Mu"))), kSender);
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 15000);
        // Names Alpha, Beta, zeta give this order. dev_m is missing because it arrived after the
        // snapshot.
        QCOMPARE(idsOf(scan.result()), (QStringList{"dev_a", "dev_b", "dev_z"}));
        auto again = d.discover(kLanPort);
        QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), 15000);
        // The next scan starts from the grown cache, so Mu falls between Beta and zeta.
        QCOMPARE(idsOf(again.result()), (QStringList{"dev_a", "dev_b", "dev_m", "dev_z"}));
    }

    void scanEndsWhenDiscoveryGoesAway()
    {
        auto d = std::make_unique<LanDiscovery>();
        d->handleDatagram(wire(makeAd(QStringLiteral("dev_a"), QStringLiteral("Alpha"))), kSender);
        auto scan = d->discover(kLanPort);
        // Destroying the discovery finishes a pending scan at once, with the peers it had cached,
        // instead of leaving the future unfinished.
        d.reset();
        QVERIFY(scan.isFinished());
        QCOMPARE(idsOf(scan.result()), QStringList{"dev_a"});
    }

    // Two devices on one private link find each other and never themselves;
    // a peer that went silent is still returned by a later scan.
    void twoDevicesFindEachOther()
    {
        // Creating namespaces with ip netns needs root, so the check is skipped rather than failed
        // without it.
        if (::geteuid() != 0)
            QSKIP("building two network namespaces needs root (ip netns)");
        // Built on 10.77.0; the self checks below expect namespace A at .1 and B at .2.
        TwoHostLan lan(QStringLiteral("tlw"), QStringLiteral("10.77.0"));
        if (!lan.setUp()) {
            // Skips only when the namespaces could not be created at all. A failure after they
            // were created is reported as a test failure.
            if (!lan.created)
                QSKIP(qPrintable(QStringLiteral("cannot create network namespaces here: ") + lan.error));
            QFAIL(qPrintable(lan.error));
        }
        HelperRun a;
        HelperRun b;
        // A lingers for a second scan after B goes silent. B quits 1.5 s after its first scan.
        a.start(lan.nsA, QStringLiteral("dev_aaaa000000000001"), QStringLiteral("Attic"), true);
        b.start(lan.nsB, QStringLiteral("dev_bbbb000000000002"), QStringLiteral("Basement"), false);
        // B is awaited first because it ends first. Both processes have finished before any output
        // is checked.
        const bool bOk = b.finish();
        const bool aOk = a.finish();
        QVERIFY2(aOk, qPrintable(a.lines.join(u'\n')));
        QVERIFY2(bOk, qPrintable(b.lines.join(u'\n')));

        // Each advertised the address of its own end of the link.
        QCOMPARE(a.withTag(QStringLiteral("self")), QStringList{"dev_aaaa000000000001 10.77.0.1"});
        QCOMPARE(b.withTag(QStringLiteral("self")), QStringList{"dev_bbbb000000000002 10.77.0.2"});
        // Each heard only the other.
        QVERIFY(!a.withTag(QStringLiteral("seen")).isEmpty());
        QVERIFY(!b.withTag(QStringLiteral("seen")).isEmpty());
        for (const QString &s : a.withTag(QStringLiteral("seen")))
            QCOMPARE(s, QStringLiteral("dev_bbbb000000000002 10.77.0.2"));
        for (const QString &s : b.withTag(QStringLiteral("seen")))
            QCOMPARE(s, QStringLiteral("dev_aaaa000000000001 10.77.0.1"));
        QCOMPARE(a.withTag(QStringLiteral("scan1")), QStringList{"dev_bbbb000000000002@10.77.0.2"});
        QCOMPARE(b.withTag(QStringLiteral("scan1")), QStringList{"dev_aaaa000000000001@10.77.0.1"});
        // B had ended long before A's second scan.
        QCOMPARE(a.withTag(QStringLiteral("scan2")), QStringList{"dev_bbbb000000000002@10.77.0.2"});
    }
};

int main(int argc, char **argv)
{
    // Helper mode is chosen before any QCoreApplication exists, because runHelper creates its own.
    if (qEnvironmentVariableIsSet("LAN_HELPER_ID"))
        return runHelper();
    QCoreApplication app(argc, argv);
    TestLanDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_landiscovery.moc"
