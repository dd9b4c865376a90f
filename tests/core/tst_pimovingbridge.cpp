/*
 * Runs PiMovingBridge against FakePiDesk, a local HTTP server set up per path through its answers
 * map. Each answer gives a status, a body, and optionally a content type and a redirect target.
 * The desk's seen list records each request, and its held and cutOff sets stall a reply or stop it
 * part way. Every fetch returns a QFuture. settle pumps the event loop until the future finishes
 * or the wait runs out, and failureOf turns the exception the future carries into a
 * "class|message" string, so data rows can compare failures as text.
 */
#include "fakepidesk.h"
#include "models/decodeerror.h"
#include "moving/pibridgeauthexception.h"
#include "moving/pimovingbridge.h"
#include "util/json.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace tallowick;

namespace {

// The upper bound for each wait, used by settle and the QTRY macros.
constexpr int kWaitMs = 10000;

template<class T>
bool settle(const QFuture<T> &f)
{
    // qWait keeps the event loop running, so the bridge's network replies can complete in this
    // thread while the test waits.
    QDeadlineTimer deadline(kWaitMs);
    while (!f.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    // Returns false on timeout, so the caller's QVERIFY fails instead of the test hanging.
    return f.isFinished();
}

// The text the moving screen would show for a failed call, with the class
// of the failure in front.
template<class T>
QString failureOf(QFuture<T> f)
{
    // A future still running after the wait is reported as text rather than blocked on.
    if (!settle(f))
        return QStringLiteral("still running");
    // The handlers are tried in order: the auth case, then the bridge case, then decode errors.
    // Any other std::exception counts as a transport failure.
    try {
        // waitForFinished rethrows the exception stored in the future.
        f.waitForFinished();
        return QStringLiteral("no failure");
    } catch (const PiBridgeAuthException &e) {
        return QStringLiteral("auth|") + e.toString();
    } catch (const PiBridgeException &e) {
        return QStringLiteral("bridge|") + QString::fromUtf8(e.what());
    } catch (const DecodeError &e) {
        return QStringLiteral("decode|") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QStringLiteral("transport|") + QString::fromUtf8(e.what());
    }
}

// Compacts each object to one-line JSON so whole lists can be compared as strings.
QStringList compactAll(const QList<boost::json::object> &list)
{
    QStringList out;
    for (const auto &o : list)
        out.append(QString::fromStdString(json::compact(o)));
    return out;
}

} // namespace

class TestPiMovingBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only object entries are kept, whether they come from a "boxes" field or a bare top-level
    // array; numbers, strings and null are dropped. A non-array "boxes" field or any other JSON
    // gives an empty list rather than an error.
    void boxesList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("object with boxes") << QByteArray(R"({"boxes":[3,{"id":1},{"id":"b"}],"n":2})")
                                           << QStringList{R"({"id":1})", R"({"id":"b"})"};
        QTest::newRow("bare array") << QByteArray(R"([{"id":1},"x",null,{"kind":"bin"}])")
                                    << QStringList{R"({"id":1})", R"({"kind":"bin"})"};
        QTest::newRow("boxes not a list") << QByteArray(R"({"boxes":{"id":1}})") << QStringList{};
        QTest::newRow("other json") << QByteArray("42") << QStringList{};
    }
    void boxesList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, boxes);
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers["/api/moving/boxes"] = {200, body};
        PiMovingBridge bridge(desk.base());
        auto f = bridge.fetchBoxes();
        QVERIFY(settle(f));
        QCOMPARE(compactAll(f.result()), boxes);

        // Exactly one GET goes out. It asks for and declares JSON and carries no Authorization or
        // Cookie header; an empty QByteArray means the header is absent.
        QCOMPARE(desk.seen.size(), 1);
        const auto &req = desk.seen.first();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.header("Accept"), QByteArray("application/json"));
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(req.header("Authorization"), QByteArray());
        QCOMPARE(req.header("Cookie"), QByteArray());
    }

    // Both 401 and 403 raise the auth exception with the expired-session text. Any other status,
    // 201 included, is a bridge failure that names the status, so success is not any 2xx.
    void boxesStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        const QString expired =
            QStringLiteral("auth|PiBridgeException: Pi session expired — log in on desk first");
        QTest::newRow("401") << 401 << expired;
        QTest::newRow("403") << 403 << expired;
        QTest::newRow("500") << 500 << "bridge|PiBridgeException: boxes HTTP 500";
        QTest::newRow("404") << 404 << "bridge|PiBridgeException: boxes HTTP 404";
        QTest::newRow("201") << 201 << "bridge|PiBridgeException: boxes HTTP 201";
    }
    void boxesStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, failure);
        FakePiDesk desk;
        QVERIFY(desk.start());
        // The body would parse; the status decides first.
        desk.answers["/api/moving/boxes"] = {status, "[]", "text/html"};
        PiMovingBridge bridge(desk.base());
        QCOMPARE(failureOf(bridge.fetchBoxes()), failure);
    }

    // For a single box, a JSON array or a 404 means no box rather than an error. Unlike the list
    // call, a 403 here is an ordinary bridge failure, not the login error.
    void oneBox_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("box"); // "none" for no box
        QTest::addColumn<QString>("failure");
        QTest::newRow("object") << 200 << QByteArray(R"({"id":"7","items":["a"]})")
                                << R"({"id":"7","items":["a"]})"
                                << "";
        QTest::newRow("array is none") << 200 << QByteArray("[{}]") << "none"
                                       << "";
        QTest::newRow("404 is none") << 404 << QByteArray("not json") << "none"
                                     << "";
        QTest::newRow("500") << 500 << QByteArray("{}") << ""
                             << "bridge|PiBridgeException: box HTTP 500";
        QTest::newRow("403 is no login error") << 403 << QByteArray("{}") << ""
                                               << "bridge|PiBridgeException: box HTTP 403";
    }
    void oneBox()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, box);
        QFETCH(QString, failure);
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers["/api/moving/box/7"] = {status, body};
        PiMovingBridge bridge(desk.base());
        auto f = bridge.fetchBox("7");
        // Rows that expect a failure stop here. The rest compare the optional result, either
        // compacted or as "none".
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(f), failure);
            return;
        }
        QVERIFY(settle(f));
        const auto result = f.result();
        QCOMPARE(result ? QString::fromStdString(json::compact(*result)) : QStringLiteral("none"), box);
    }

    // A redirect is reported as the status it is; the address it names,
    // here another service, is never asked.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        // Each redirect status is tried on both calls, and each failure names the status it got.
        for (const int status : {301, 302, 303, 307, 308}) {
            const QString code = QString::number(status);
            QTest::addRow("boxes %d", status)
                << QStringLiteral("boxes") << status << "bridge|PiBridgeException: boxes HTTP " + code;
            QTest::addRow("box %d", status)
                << QStringLiteral("box") << status << "bridge|PiBridgeException: box HTTP " + code;
        }
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(QString, request);
        QFETCH(int, status);
        QFETCH(QString, failure);
        FakePiDesk elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.answers["/api/moving/boxes"] = {200, R"([{"id":"x"}])"};
        elsewhere.answers["/api/moving/box/7"] = {200, R"({"id":"x"})"};
        FakePiDesk desk;
        QVERIFY(desk.start());
        const QString path = request == QLatin1String("boxes") ? QStringLiteral("/api/moving/boxes")
                                                               : QStringLiteral("/api/moving/box/7");
        // The fourth field points at the same path on the other desk, which would answer 200 with
        // a box.
        desk.answers[path] = {status, "{}", "application/json", (elsewhere.base() + path).toUtf8()};
        PiMovingBridge bridge(desk.base());
        if (request == QLatin1String("boxes"))
            QCOMPARE(failureOf(bridge.fetchBoxes()), failure);
        else
            QCOMPARE(failureOf(bridge.fetchBox("7")), failure);
        QCOMPARE(desk.seen.size(), 1);
        // A followed redirect would have been fetched before the call settled.
        QCOMPARE(elsewhere.seen.size(), 0);
    }

    // An HTML page sent with status 200 must fail as a decode error rather than be read as an
    // empty list or as no box.
    void notJson_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("list") << "/api/moving/boxes";
        QTest::newRow("box") << "/api/moving/box/1";
    }
    void notJson()
    {
        QFETCH(QString, path);
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers[path] = {200, "<html>login</html>"};
        PiMovingBridge bridge(desk.base());
        const QString failure =
            path.endsWith("boxes") ? failureOf(bridge.fetchBoxes()) : failureOf(bridge.fetchBox("1"));
        // Only the failure class is checked; the decoder's message text is not pinned down.
        QVERIFY2(failure.startsWith("decode|"), qPrintable(failure));
    }

    void trailingSlashes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << ""
                              << "/api/moving/boxes";
        QTest::newRow("one") << "/"
                             << "/api/moving/boxes";
        // Only one slash is dropped. Qt's HTTP client then merges the double
        // separator on the wire, so the same path arrives.
        QTest::newRow("two") << "//"
                             << "//api/moving/boxes";
    }
    // Bases ending in no slash, one slash or two slashes all make the desk see the same single
    // path.
    void trailingSlashes()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, url);
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers["/api/moving/boxes"] = {200, "[{}]"};
        PiMovingBridge bridge(desk.base() + suffix);
        // requestUrl shows the address as the bridge builds it, before the network layer sends it.
        QCOMPARE(bridge.requestUrl(PiMovingBridge::kBoxesPath).toString(), desk.base() + url);
        auto f = bridge.fetchBoxes();
        QVERIFY(settle(f));
        QCOMPARE(f.result().size(), 1);
        QCOMPARE(desk.seen.size(), 1);
        QCOMPARE(desk.seen.first().path, QStringLiteral("/api/moving/boxes"));
    }

    // The id is escaped as one path segment. Slash, question mark, equals, hash, space and
    // non-ASCII text are percent-encoded, so an id can add no segment, query or fragment. Letters,
    // digits, '-', '_' and '.' pass unchanged.
    void boxIdIsOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "Box-1_a.b"
                               << "/api/moving/box/Box-1_a.b";
        QTest::newRow("slash and query") << "a/b?c=1"
                                         << "/api/moving/box/a%2Fb%3Fc%3D1";
        QTest::newRow("climbing") << "../admin"
                                  << "/api/moving/box/..%2Fadmin";
        QTest::newRow("fragment and space") << "a#b c"
                                            << "/api/moving/box/a%23b%20c";
        QTest::newRow("non-ascii") << "ü"
                                   << "/api/moving/box/%C3%BC";
    }
    void boxIdIsOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers[path] = {200, R"({"ok":true})"};
        PiMovingBridge bridge(desk.base());
        auto f = bridge.fetchBox(id);
        QVERIFY(settle(f));
        QCOMPARE(desk.seen.size(), 1);
        QCOMPARE(desk.seen.first().path, path);
        // An empty query shows the '?' inside the id stayed in the path.
        QCOMPARE(desk.seen.first().query, QString());
        QVERIFY(f.result().has_value());
    }

    void dotIdsAreNoBox_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("one dot") << ".";
        QTest::newRow("two dots") << "..";
    }
    // The ids "." and ".." give no box without any request being sent.
    void dotIdsAreNoBox()
    {
        QFETCH(QString, id);
        FakePiDesk desk;
        QVERIFY(desk.start());
        // These answers sit at the paths a dot segment would collapse to, so a request that went
        // out would come back with a box.
        desk.answers["/api/moving"] = {200, R"({"admin":true})"};
        desk.answers["/api/moving/box"] = {200, R"({"admin":true})"};
        PiMovingBridge bridge(desk.base());
        auto f = bridge.fetchBox(id);
        QVERIFY(settle(f));
        QVERIFY(!f.result().has_value());
        // A later request shows nothing else went out before it.
        QVERIFY(settle(bridge.fetchBox("x")));
        QCOMPARE(desk.seen.size(), 1);
        QCOMPARE(desk.seen.first().path, QStringLiteral("/api/moving/box/x"));
    }

    // A JSON media type decodes as UTF-8 even with no charset given. A named charset wins, and
    // both type and charset match without regard to case or quotes. Plain text without a charset,
    // a missing content type and an unknown charset all fall back to one character per byte, so
    // the two-byte sequence becomes two characters.
    void decodeBody_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = "\xC3\xA9";
        const QByteArray latin1 = "\xE9";
        QTest::newRow("json is utf-8") << QByteArray("application/json") << utf8 << QStringLiteral("é");
        QTest::newRow("json upper case") << QByteArray("Application/JSON") << utf8 << QStringLiteral("é");
        QTest::newRow("named latin-1")
            << QByteArray("application/json; charset=ISO-8859-1") << latin1 << QStringLiteral("é");
        QTest::newRow("quoted utf-8")
            << QByteArray("text/plain;charset=\"utf-8\"") << utf8 << QStringLiteral("é");
        QTest::newRow("text without charset") << QByteArray("text/plain") << utf8 << QStringLiteral("Ã©");
        QTest::newRow("no content type") << QByteArray() << utf8 << QStringLiteral("Ã©");
        QTest::newRow("unknown charset")
            << QByteArray("application/json; charset=x-klingon") << utf8 << QStringLiteral("Ã©");
    }
    void decodeBody()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(PiMovingBridge::decodeBody(body, contentType), text);
    }

    // The charset in the reply header is applied before the JSON is parsed, so box 1 in the named
    // one-byte charset and box 2 in default UTF-8 both give the same room text.
    void charsetReachesTheBox()
    {
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.answers["/api/moving/box/1"] = {200, "{\"room\":\"Caf\xE9\"}",
                                             "application/json; charset=iso-8859-1"};
        desk.answers["/api/moving/box/2"] = {200, "{\"room\":\"Caf\xC3\xA9\"}"};
        PiMovingBridge bridge(desk.base());
        auto one = bridge.fetchBox("1");
        auto two = bridge.fetchBox("2");
        QVERIFY(settle(one) && settle(two));
        QCOMPARE(json::textForm(one.result()->at("room")), QStringLiteral("Café"));
        QCOMPARE(json::textForm(two.result()->at("room")), QStringLiteral("Café"));
    }

    void transportFailure()
    {
        quint16 port = 0;
        {
            // Listening on port 0 takes a free port; closing the probe at the end of the block
            // leaves a port nobody is listening on.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        PiMovingBridge bridge(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QString failure = failureOf(bridge.fetchBoxes());
        // "transport|" alone is 10 characters, so the size check requires a non-empty message
        // after the prefix.
        QVERIFY2(failure.startsWith("transport|") && failure.size() > 10, qPrintable(failure));
    }

    // The held path keeps the reply open, so the call is still pending when close runs. Close then
    // fails it as a transport error.
    void closeFailsPendingAndLaterCalls()
    {
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.held.insert("/api/moving/boxes");
        QNetworkAccessManager client;
        PiMovingBridge bridge(desk.base(), &client);
        auto pending = bridge.fetchBoxes();
        QTRY_COMPARE_WITH_TIMEOUT(desk.seen.size(), 1, kWaitMs);
        QVERIFY(!pending.isFinished());
        bridge.close();
        QVERIFY(bridge.isClosed());
        QVERIFY(failureOf(pending).startsWith("transport|"));
        // After close, a new call fails at once with a fixed message and never reaches the desk,
        // which still shows one request.
        QCOMPARE(failureOf(bridge.fetchBox("1")), QStringLiteral("transport|the HTTP client is closed"));
        QCOMPARE(desk.seen.size(), 1);
    }

    void closeInTheMiddleOfABody()
    {
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.cutOff.insert("/api/moving/boxes");
        QNetworkAccessManager client;
        PiMovingBridge bridge(desk.base(), &client);
        auto pending = bridge.fetchBoxes();
        QTRY_COMPARE_WITH_TIMEOUT(desk.seen.size(), 1, kWaitMs);
        // The status line and the first bytes of the body have arrived (the
        // client's reply is the manager's child) before the bridge closes.
        QNetworkReply *reply = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reply = client.findChild<QNetworkReply *>()) != nullptr, kWaitMs);
        // The cut-off reply delivers its 200 status and 7 body bytes, so close lands part way
        // through reading the body.
        QTRY_COMPARE_WITH_TIMEOUT(reply->bytesAvailable(), qint64(7), kWaitMs);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(!pending.isFinished());
        bridge.close();
        QVERIFY(failureOf(pending).startsWith("transport|"));
    }

    // Leaving the block destroys the bridge while its reply is held. The future is already
    // finished by then, carrying a transport failure rather than waiting forever.
    void destroyedBridgeSettlesItsFutures()
    {
        FakePiDesk desk;
        QVERIFY(desk.start());
        desk.held.insert("/api/moving/box/9");
        QFuture<std::optional<boost::json::object>> pending;
        {
            PiMovingBridge bridge(desk.base());
            pending = bridge.fetchBox("9");
            QTRY_COMPARE_WITH_TIMEOUT(desk.seen.size(), 1, kWaitMs);
        }
        QVERIFY(pending.isFinished());
        QVERIFY(failureOf(pending).startsWith("transport|"));
    }
};

QTEST_GUILESS_MAIN(TestPiMovingBridge)
#include "tst_pimovingbridge.moc"
