/*
 * Tests the LAN sync host over real localhost sockets. Each test gets a fresh vault, an identity
 * that trusts one device, and a host on a port the system picks, all from HostFixture. HTTP
 * requests go through fetch, which uses QNetworkAccessManager, or through httpCall, and WebSocket
 * traffic goes through RawSyncPeer. The checks cover whether each route answers as JSON or as an
 * HTML card, the exact host information fields, when an upgrade is accepted, and how the message
 * size limit changes after a hello. They also cover how silent connections are held on probation
 * and dropped, how the card escapes device names, and that stopping the host frees its port.
 */
#include "httpclient.h"
#include "rawsyncpeer.h"
#include "services/identityservice.h"
#include "sync/synchost.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace tallowick;

namespace {

struct HttpAnswer
{
    // The status stays 0 when the reply carries no HTTP status, for instance when the request
    // failed or did not finish in time.
    int status = 0;
    QByteArray contentType;
    QByteArray allowOrigin;
    QByteArray body;
};

HttpAnswer fetch(const QByteArray &method, const QUrl &url,
                 const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // sendCustomRequest accepts any method, so rows can send DELETE or POST through the same
    // helper.
    QNetworkReply *reply = nam.sendCustomRequest(request, method);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // If the reply already finished, waiting for a signal that was already emitted would only run
    // out the 5 second timeout.
    if (!reply->isFinished())
        done.wait(5000);
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.allowOrigin = reply->rawHeader("Access-Control-Allow-Origin");
    answer.body = reply->readAll();
    delete reply;
    return answer;
}

// This is an Accept header of the kind a browser sends, preferring HTML. It makes the host choose
// the HTML card wherever it offers one.
const QByteArray kBrowserAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// A running host over a fresh identity that trusts one known peer device.
struct HostFixture
{
    // Members are built in declaration order, so the vault must come before the identity that
    // reads its prefs.
    VaultFixture vault;
    IdentityService identity{vault.db->prefs()};
    SyncHost host;
    QList<boost::json::object> handled;
    static inline const QString kTrusted = QStringLiteral("dev_1111222233334444");

    HostFixture(const QString &name = QStringLiteral("Study Desktop"))
    {
        identity.init(name, QStringLiteral("desktop"));
        identity.trustPeerManual(kTrusted, QStringLiteral("Phone"), QStringLiteral("ABCDEF"));
        // Port 0 lets the system choose a free port. Every event the host hands over is kept in
        // handled, in order.
        host.start(
            &identity, [this](const boost::json::object &e) { handled.append(e); }, 0);
    }
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(host.port()).arg(pathAndQuery));
    }
    // This is the hello payload the host admits: the trusted device id and this identity's own
    // vault id.
    boost::json::object hello() const
    {
        boost::json::object h;
        h.emplace("deviceId", json::fromQString(kTrusted));
        h.emplace("vaultId", json::fromQString(identity.vault().vaultId));
        return h;
    }
};

} // namespace

class TestSyncHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerForm_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<bool>("json");
        // /health is JSON even for a browser. The root, the legacy discover path and any format
        // other than json give HTML to a browser. format=json or an Accept of application/json
        // give JSON.
        QTest::newRow("health to a browser") << "/health" << kBrowserAccept << true;
        QTest::newRow("root to a browser") << "/" << kBrowserAccept << false;
        QTest::newRow("root with format=json") << "/?format=json" << kBrowserAccept << true;
        QTest::newRow("discover asking for json") << "/discover" << QByteArray("application/json") << true;
        QTest::newRow("legacy discover to a browser") << "/tallowick/discover" << kBrowserAccept << false;
        QTest::newRow("format other than json") << "/discover?format=html" << kBrowserAccept << false;
    }
    void answerForm()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, accept);
        QFETCH(bool, json);
        HostFixture f;
        const HttpAnswer a = fetch("GET", f.url(path), {{"Accept", accept}});
        QCOMPARE(a.status, 200);
        // Every answer in this table, HTML or JSON, carries a wildcard allow-origin header.
        QCOMPARE(a.allowOrigin, QByteArray("*"));
        if (json) {
            QVERIFY(a.contentType.startsWith("application/json"));
            const auto info = boost::json::parse(a.body.toStdString()).as_object();
            QCOMPARE(info.at("service").as_string(), "tallowick-sync");
            QCOMPARE(json::toQString(info.at("device_id").as_string()), f.identity.device().deviceId);
        } else {
            QVERIFY(a.contentType.startsWith("text/html"));
            QVERIFY(a.body.contains("<title>Tallowick · Easy LAN</title>"));
            QVERIFY(
                a.body.contains("Fingerprint · <b>" + f.identity.device().fingerprint().toUtf8() + "</b>"));
        }
    }

    void informationKeysAndEndpointFromHostHeader()
    {
        HostFixture f;
        const int port = f.host.port();
        // The reported host comes from the Host header, but the port stays the one the host
        // listens on. The 9999 in the header is ignored.
        const HttpAnswer a = fetch("GET", f.url(QStringLiteral("/health")), {{"Host", "192.168.1.5:9999"}});
        QCOMPARE(a.status, 200);
        const auto info = boost::json::parse(a.body.toStdString()).as_object();
        QStringList keys;
        for (const auto &kv : info)
            keys.append(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())));
        // The key order is compared exactly, not only which keys are present.
        QCOMPARE(keys, (QStringList{"ok", "service", "t", "v", "device_id", "device_name", "user_id",
                                    "fingerprint", "role", "host", "port", "endpoint", "ws", "clients"}));
        QCOMPARE(info.at("host").as_string(), "192.168.1.5");
        QCOMPARE(info.at("port").as_int64(), port);
        const QString endpoint = QStringLiteral("192.168.1.5:%1").arg(port);
        QCOMPARE(json::toQString(info.at("endpoint").as_string()), endpoint);
        QCOMPARE(json::toQString(info.at("ws").as_string()), QStringLiteral("ws://") + endpoint + "/ws");
        QCOMPARE(json::toQString(info.at("user_id").as_string()), f.identity.vault().vaultId);
        // No WebSocket is connected here, so clients is 0.
        QCOMPARE(info.at("clients").as_int64(), 0);
    }

    void informationWithoutHostHeaderOrIdentity()
    {
        SyncHost host;
        // The host starts with no identity and no event handler.
        host.start(nullptr, {}, 0);
        const auto info = host.hostInformation(QString());
        // With an empty host header the endpoint falls back to localhost with the real port.
        QCOMPARE(json::toQString(info.at("endpoint").as_string()),
                 QStringLiteral("localhost:%1").arg(host.port()));
        QVERIFY(!info.contains("device_id"));
        const QString card = host.easyLanCard(info);
        QVERIFY(card.contains(QStringLiteral("<h1>Tallowick</h1>")));
        // With no identity the card shows six question marks where the fingerprint would be.
        QVERIFY(card.contains(QStringLiteral("Fingerprint · <b>") + QString(6, QLatin1Char('?')) +
                              QStringLiteral("</b>")));
    }

    void unknownRoutesAnswerNotFound_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("POST /") << QByteArray("POST") << "/";
        QTest::newRow("GET of an unknown path") << QByteArray("GET") << "/notes";
        QTest::newRow("DELETE /health") << QByteArray("DELETE") << "/health";
    }
    void unknownRoutesAnswerNotFound()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        HostFixture f;
        const HttpAnswer a = fetch(method, f.url(path));
        QCOMPARE(a.status, 404);
        QVERIFY(a.contentType.startsWith("application/json"));
        // Unlike the 200 answers, a 404 carries no allow-origin header.
        QVERIFY(a.allowOrigin.isEmpty());
        QCOMPARE(a.body, QByteArray("{\"ok\":false,\"error\":\"not_found\","
                                    "\"hint\":\"WebSocket at /ws · discovery at /discover\"}"));
    }

    void plainGetOfWsIsBadRequest()
    {
        HostFixture f;
        // A GET of /ws without upgrade headers is refused with 400 and never counted as a client.
        QCOMPARE(fetch("GET", f.url(QStringLiteral("/ws"))).status, 400);
        QCOMPARE(f.host.clientCount(), 0);
    }

    // Method × path × upgrade headers → status: the information paths answer
    // whatever the headers, only a real upgrade on "/ws" is upgraded.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("upgrade"); // "", "keyed" or "unkeyed"
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("clients");
        // Each information path gets two rows, a plain GET and one with full upgrade headers. Both
        // answer 200 and neither adds a client.
        const QList<QByteArray> info{"/", "/discover", "/health", "/tallowick/discover"};
        for (const QByteArray &path : info) {
            QTest::addRow("GET %s", path.constData())
                << QByteArray("GET") << path << QByteArray() << 200 << 0;
            QTest::addRow("GET %s with an upgrade", path.constData())
                << QByteArray("GET") << path << QByteArray("keyed") << 200 << 0;
        }
        QTest::newRow("GET /ws upgrade")
            << QByteArray("GET") << QByteArray("/ws") << QByteArray("keyed") << 101 << 1;
        QTest::newRow("GET /ws upgrade without key")
            << QByteArray("GET") << QByteArray("/ws") << QByteArray("unkeyed") << 400 << 0;
        QTest::newRow("POST /ws upgrade")
            << QByteArray("POST") << QByteArray("/ws") << QByteArray("keyed") << 400 << 0;
        QTest::newRow("POST /ws") << QByteArray("POST") << QByteArray("/ws") << QByteArray() << 400 << 0;
        QTest::newRow("POST / upgrade")
            << QByteArray("POST") << QByteArray("/") << QByteArray("keyed") << 404 << 0;
        QTest::newRow("GET /notes upgrade")
            << QByteArray("GET") << QByteArray("/notes") << QByteArray("keyed") << 404 << 0;
        // A trailing slash does not match /ws, so this upgrade request is an unknown route.
        QTest::newRow("GET /ws/ upgrade")
            << QByteArray("GET") << QByteArray("/ws/") << QByteArray("keyed") << 404 << 0;
    }
    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, upgrade);
        QFETCH(int, status);
        QFETCH(int, clients);
        HostFixture f;
        // Accept is always JSON, so every 200 body in this table can be parsed as JSON.
        QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
        if (!upgrade.isEmpty()) {
            headers << qMakePair(QByteArray("Connection"), QByteArray("Upgrade"))
                    << qMakePair(QByteArray("Upgrade"), QByteArray("websocket"))
                    << qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13"));
            if (upgrade == "keyed")
                headers << qMakePair(QByteArray("Sec-WebSocket-Key"), QByteArray("dGhlIHNhbXBsZSBub25jZQ=="));
        }
        const HttpResponse r = httpCall(quint16(f.host.port()), method, path, headers);
        QCOMPARE(r.status, status);
        if (status == 200) {
            const auto info = boost::json::parse(r.body.toStdString()).as_object();
            QCOMPARE(info.at("service").as_string(), "tallowick-sync");
        } else if (status == 404) {
            QVERIFY(r.body.contains("\"error\":\"not_found\""));
        } else if (status == 101) {
            QCOMPARE(r.header("Upgrade").toLower(), QByteArray("websocket"));
        }
        // The client count is polled because it changes only after the host has dealt with the
        // upgrade.
        QTRY_COMPARE(f.host.clientCount(), clients);
    }

    // A stranger gets room for a hello only; an admitted device may send a
    // vault-sized dump in one message.
    void messageLimitFollowsTheHello_data()
    {
        QTest::addColumn<bool>("helloFirst");
        QTest::addColumn<int>("kibibytes");
        QTest::addColumn<bool>("kept");
        // 65 KiB is just over the limit for a stranger. 24 MiB is the vault-sized message.
        QTest::newRow("stranger, just over the limit") << false << 65 << false;
        QTest::newRow("stranger, vault-sized") << false << 24 * 1024 << false;
        QTest::newRow("admitted, vault-sized") << true << 24 * 1024 << true;
    }
    void messageLimitFollowsTheHello()
    {
        QFETCH(bool, helloFirst);
        QFETCH(int, kibibytes);
        QFETCH(bool, kept);
        HostFixture f;
        RawSyncPeer peer;
        QVERIFY(peer.open(f.host.port()));
        if (helloFirst) {
            peer.send("hello", f.hello());
            // The hello is answered with two messages, hello_ack and sync_request. Waiting for
            // both makes sure admission is complete before the large message is sent.
            QTRY_COMPARE(peer.texts.size(), 2);
        }
        boost::json::object sound;
        sound.emplace("sound", "bell");
        // The payload size is kibibytes × 1024 bytes of 'x'. For example, 65 gives 66560 bytes.
        sound.emplace("pad", std::string(size_t(kibibytes) * 1024, 'x'));
        peer.send("play_sound", sound);
        if (kept) {
            // A 24 MiB message can take a while to arrive and be handled, so the timeout is 30
            // seconds.
            QTRY_COMPARE_WITH_TIMEOUT(f.handled.size(), 1, 30000);
            QCOMPARE(f.handled.first().at("data").as_object().at("pad").as_string().size(),
                     size_t(kibibytes) * 1024);
            QVERIFY(!peer.closed);
            QCOMPARE(f.host.clientCount(), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(peer.closed, 10000);
            QTRY_COMPARE(f.host.clientCount(), 0);
            QVERIFY(f.handled.isEmpty());
        }
        // Whichever way the message went, the host still answers HTTP afterwards.
        QCOMPARE(httpCall(quint16(f.host.port()), "GET", "/health").status, 200);
    }

    // A request body larger than a stranger's allowance is not buffered:
    // the connection is dropped as it arrives, long before any deadline.
    void oversizedRequestIsDropped()
    {
        HostFixture f;
        // The second start call comes after setProbation, so the host listens again with the
        // probation deadline set to five minutes. A drop within 20 seconds therefore comes from
        // the size check, not from the deadline.
        f.host.setProbation(SyncHost::kProbationLimit, std::chrono::minutes(5));
        f.host.start(&f.identity, {}, 0);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(f.host.port()));
        QVERIFY(socket.waitForConnected(5000));
        // The declared body is four times a stranger's allowance, so the host can recognise it as
        // oversized while it is still arriving.
        const qint64 size = 4 * SyncHost::kProbationBytes;
        socket.write("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(size) +
                     "\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'x');
        qint64 sent = 0;
        // The loop is bounded: at most 1000 passes, and it stops early once the whole body is sent
        // or the socket is no longer connected.
        for (int i = 0; i < 1000 && sent < size && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            // A new chunk is written only when less than one chunk is still queued. This keeps the
            // client from buffering the whole body locally.
            if (socket.bytesToWrite() < chunk.size()) {
                socket.write(chunk);
                sent += chunk.size();
            }
            QTest::qWait(1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 20000);
        // The connection is dropped without any HTTP answer.
        QVERIFY(socket.readAll().isEmpty());
        QCOMPARE(f.host.probationCount(), 0);
        QCOMPARE(httpCall(quint16(f.host.port()), "GET", "/health").status, 200);
    }

    // Peers that connect and never say hello: bounded in number while they
    // come, gone after the hello deadline, and the host answers throughout.
    void silentFloodIsBounded_data()
    {
        QTest::addColumn<bool>("webSocket");
        QTest::addColumn<int>("count");
        QTest::newRow("bare TCP connections") << false << 300;
        QTest::newRow("WebSockets without hello") << true << 60;
    }
    void silentFloodIsBounded()
    {
        QFETCH(bool, webSocket);
        QFETCH(int, count);
        // The probation list holds at most 16 silent connections, and the deadline is 3 seconds.
        constexpr int kLimit = 16;
        HostFixture f;
        f.host.setProbation(kLimit, std::chrono::milliseconds(3000));
        f.host.start(
            &f.identity, [&f](const boost::json::object &e) { f.handled.append(e); }, 0);
        const quint16 port = quint16(f.host.port());

        // An admitted device is not on probation and outlives the flood.
        RawSyncPeer admitted;
        QVERIFY(admitted.open(port));
        admitted.send("hello", f.hello());
        // The admitted device is connected and has finished its hello before the flood begins, so
        // it is never on probation.
        QTRY_COMPARE(admitted.texts.size(), 2);

        std::vector<std::unique_ptr<QTcpSocket>> bare;
        std::vector<std::unique_ptr<RawSyncPeer>> silent;
        int mostOnProbation = 0;
        for (int i = 0; i < count; ++i) {
            if (webSocket) {
                silent.push_back(std::make_unique<RawSyncPeer>());
                silent.back()->ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
            } else {
                bare.push_back(std::make_unique<QTcpSocket>());
                bare.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            QTest::qWait(1);
            // The probation count is sampled after each new connection, so a brief overshoot would
            // show up in mostOnProbation.
            mostOnProbation = std::max(mostOnProbation, f.host.probationCount());
        }
        // Counts connections not yet fully closed across both lists. Only one list is filled in
        // each row.
        const auto openCount = [&] {
            int open = 0;
            for (const auto &socket : bare)
                open += socket->state() != QAbstractSocket::UnconnectedState;
            for (const auto &peer : silent)
                open += peer->ws.state() != QAbstractSocket::UnconnectedState;
            return open;
        };
        // The probation list is full of silent peers, and a request still
        // gets its answer.
        QTRY_COMPARE(f.host.probationCount(), kLimit);
        QVERIFY2(mostOnProbation <= kLimit, qPrintable(QString::number(mostOnProbation)));
        QCOMPARE(httpCall(port, "GET", "/health").status, 200);
        // Connections beyond the limit are closed while the flood is still arriving, not only at
        // the deadline.
        QTRY_VERIFY(openCount() <= kLimit);

        // Then the deadline empties it.
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 15000);
        QTRY_COMPARE(f.host.probationCount(), 0);
        // Only the admitted device is left, and a broadcast still reaches it as its third message.
        QTRY_COMPARE(f.host.clientCount(), 1);
        QVERIFY(!admitted.closed);
        boost::json::object sound;
        sound.emplace("sound", "bell");
        f.host.broadcast(QStringLiteral("play_sound"), sound);
        QTRY_COMPARE(admitted.texts.size(), 3);
    }

    void cardEscapesEveryValue()
    {
        // The device name carries markup, quotes and an ampersand, and it appears in the card's
        // heading.
        HostFixture f(QStringLiteral("<script>alert('x')</script> & co"));
        const HttpAnswer a = fetch("GET", f.url(QStringLiteral("/")), {{"Accept", kBrowserAccept}});
        QCOMPARE(a.status, 200);
        QVERIFY(!a.body.contains("<script>alert"));
        // <, >, ' and & are all turned into entities in the heading.
        QVERIFY(a.body.contains("<h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; co</h1>"));
        // The page's own script is still there, and only once.
        QCOMPARE(a.body.count("<script>"), 1);
    }

    void silentSocketGetsNothingButCounts()
    {
        HostFixture f;
        RawSyncPeer silent;
        RawSyncPeer admitted;
        QVERIFY(silent.open(f.host.port()));
        QVERIFY(admitted.open(f.host.port()));
        // Both sockets count as clients before any hello, but only the one that sends hello is
        // admitted.
        QTRY_COMPARE(f.host.clientCount(), 2);
        admitted.send("hello", f.hello());
        QTRY_COMPARE(admitted.texts.size(), 2); // hello_ack, sync_request
        QCOMPARE(f.host.admittedCount(), 1);

        boost::json::object sound;
        sound.emplace("sound", "bell");
        f.host.broadcast(QStringLiteral("play_sound"), sound);
        QTRY_COMPARE(admitted.texts.size(), 3);
        QCOMPARE(admitted.texts.last(),
                 QStringLiteral("{\"event\":\"play_sound\",\"data\":{\"sound\":\"bell\"}}"));
        // Messages of a socket that has not said hello are dropped too.
        silent.send("note_ack", boost::json::object{{"uuids", boost::json::array{"x"}}});
        // The same socket's refused hello is the barrier: it is answered
        // after the note_ack was dealt with, and answered at all only because
        // the dropped message left the socket open.
        silent.send("hello", boost::json::object{{"deviceId", "dev_0000000000000000"}});
        QTRY_VERIFY(silent.closed);
        // The silent socket's only event was the error for its refused hello. It got neither the
        // broadcast nor any answer to note_ack.
        QCOMPARE(silent.events(), QStringList{QStringLiteral("error")});
        QVERIFY(f.handled.isEmpty());
        // Once the refused socket is closed, only the admitted client is counted, both here and in
        // the host information.
        QTRY_COMPARE(f.host.clientCount(), 1);
        const auto info = f.host.hostInformation(QStringLiteral("h"));
        QCOMPARE(info.at("clients").as_int64(), 1);
    }

    void closedConnectionsLeaveTheClientSet()
    {
        HostFixture f;
        RawSyncPeer peer;
        QVERIFY(peer.open(f.host.port()));
        peer.send("hello", f.hello());
        QTRY_COMPARE(f.host.admittedCount(), 1);
        // Closing an admitted peer removes it from both the client count and the admitted count.
        peer.ws.close();
        QTRY_COMPARE(f.host.clientCount(), 0);
        QCOMPARE(f.host.admittedCount(), 0);
    }

    void stopFreesThePort()
    {
        HostFixture f;
        const int port = f.host.port();
        RawSyncPeer peer;
        QVERIFY(peer.open(port));
        QTRY_COMPARE(f.host.clientCount(), 1);
        // stop closes the open peer and empties the client set at once, before returning.
        f.host.stop();
        QVERIFY(!f.host.isRunning());
        QCOMPARE(f.host.clientCount(), 0);
        QTRY_VERIFY(peer.closed);
        {
            // The scope closes this server before the host restarts, and binding it proves that
            // stop released the port.
            QTcpServer other;
            QVERIFY2(other.listen(QHostAddress::AnyIPv4, quint16(port)), qPrintable(other.errorString()));
        }
        // The host can start again on the same explicit port.
        f.host.start(&f.identity, {}, port);
        QCOMPARE(f.host.port(), port);
        QCOMPARE(fetch("GET", f.url(QStringLiteral("/health"))).status, 200);
    }

    void startOnABusyPortFails()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        SyncHost host;
        // Starting on a port another server already holds throws SyncHostError and leaves the host
        // not running.
        QVERIFY_THROWS_EXCEPTION(SyncHostError, host.start(nullptr, {}, holder.serverPort()));
        QVERIFY(!host.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSyncHost)
#include "tst_synchost.moc"
