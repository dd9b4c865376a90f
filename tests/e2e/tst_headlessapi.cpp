// Drives a real headless node through its programmer API, stops it, starts it
// again on the same directory and checks that everything created is still
// there.

#include "headlessnode.h"
#include "httpclient.h"
#include "nodesetup.h"

#include <boost/json.hpp>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Sends one request with a JSON content type and returns the parsed object with an added
// "http_status". A failed call (status ≤ 0), an unparsable body or non-object JSON gives an empty
// object, so a later at() on it throws and the test fails.
boost::json::object call(quint16 port, const QByteArray &method, const QByteArray &target,
                         const QByteArray &body = {})
{
    const HttpResponse r = httpCall(port, method, target, {{"Content-Type", "application/json"}}, body);
    if (r.status <= 0)
        return {};
    boost::system::error_code ec;
    auto v = boost::json::parse(std::string_view(r.body.constData(), size_t(r.body.size())), ec);
    if (ec || !v.is_object())
        return {};
    // Copied so the status can be added to a mutable object.
    auto o = v.as_object();
    o["http_status"] = r.status;
    return o;
}

// Missing keys and non-string values give an empty QString, so a comparison fails instead of
// throwing.
QString text(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()))
                               : QString();
}

} // namespace

class TestHeadlessApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two node lifetimes on one directory. The first creates a note, a moving pack and a sprint
    // holding that note, and checks one error reply. The second, started after a clean stop, must
    // list exactly these.
    void vaultSurvivesRestart()
    {
        QTemporaryDir dir;
        QString noteUuid;
        {
            HeadlessNode node;
            QVERIFY2(node.start(dir.path()), node.output.constData());
            // The startup output must contain this exact settings line for a node started with
            // defaults.
            QVERIFY(node.output.contains("token=off  lan=loopback"));
            const quint16 port = node.apiPort;

            const auto health = call(port, "GET", "/api/v1/health");
            QCOMPARE(health.at("http_status").to_number<int>(), 200);
            QCOMPARE(text(health, "service"), QStringLiteral("tallowick-api"));
            // The health reply must report the same port the request reached.
            QCOMPARE(health.at("http_port").to_number<int>(), port);

            const auto created = call(port, "POST", "/api/v1/cmd/notes.create",
                                      "{\"title\":\"Groceries\",\"body\":\"oat milk\"}");
            QCOMPARE(created.at("http_status").to_number<int>(), 200);
            noteUuid = text(created, "uuid");
            // 36 characters is the hyphenated text form of a UUID.
            QCOMPARE(noteUuid.size(), 36);

            // Arguments may come in the query string, even on a POST with no body.
            const auto pack = call(port, "POST", "/api/v1/cmd/workflow.moving_pack?room=Kitchen");
            QCOMPARE(pack.at("http_status").to_number<int>(), 200);

            // Commands also work over GET, and "+" in the query must decode to a space, giving
            // "Deep Work".
            const auto sprint = call(port, "GET", "/api/v1/cmd/sprints.create?name=Deep+Work");
            QCOMPARE(text(sprint, "name"), QStringLiteral("Deep Work"));
            const auto added = call(port, "GET",
                                    "/api/v1/cmd/sprints.add_item?uuid=" + text(sprint, "uuid").toUtf8() +
                                        "&note=" + noteUuid.toUtf8() + "&minutes=15");
            QCOMPARE(added.at("itemCount").to_number<int>(), 1);

            // Calling moving.nest without a parent is a client error: 400 with a readable message.
            const auto bad = call(port, "GET", "/api/v1/cmd/moving.nest");
            QCOMPARE(bad.at("http_status").to_number<int>(), 400);
            QCOMPARE(text(bad, "error"), QStringLiteral("parent required"));

            // stop() returns the node's exit code, and 0 means it shut down cleanly.
            QCOMPARE(node.stop(), 0);
        }
        {
            // A fresh node on the same directory must read back what the first one stored.
            HeadlessNode node;
            QVERIFY2(node.start(dir.path()), node.output.constData());
            const quint16 port = node.apiPort;
            const auto list = call(port, "GET", "/api/v1/cmd/notes.list");
            QCOMPARE(list.at("count").to_number<int>(), 1);
            QCOMPARE(text(list.at("notes").as_array()[0].as_object(), "uuid"), noteUuid);
            QCOMPARE(text(list.at("notes").as_array()[0].as_object(), "title"), QStringLiteral("Groceries"));
            const auto roots = call(port, "GET", "/api/v1/cmd/moving.list").at("roots").as_array();
            QCOMPARE(roots.size(), size_t(1));
            // The single root is the one the Kitchen pack created; it must still hold 2 items and
            // 1 nest.
            QCOMPARE(roots[0].as_object().at("items").to_number<int>(), 2);
            QCOMPARE(roots[0].as_object().at("nests").to_number<int>(), 1);
            const auto sprints = call(port, "GET", "/api/v1/cmd/sprints.list");
            QCOMPARE(sprints.at("count").to_number<int>(), 1);
            QCOMPARE(sprints.at("sprints").as_array()[0].as_object().at("items").as_array().size(),
                     size_t(1));
            QCOMPARE(node.stop(), 0);
        }
    }

    // A huge upload is refused with JSON while it arrives, the node goes on
    // serving, and long arguments do not make its call log large.
    void oversizedUploadIsRefused()
    {
        QTemporaryDir dir;
        HeadlessNode node;
        QVERIFY2(node.start(dir.path()), node.output.constData());
        const quint16 port = node.apiPort;

        // 256 MB announced, at most 32 MB sent.
        const HttpUpload upload =
            httpUploadUntilAnswered(port, "/api/v1/cmd/notes.create", 256 * 1000 * 1000, 32 * 1024 * 1024);
        // The refusal must be a 413 with a JSON body naming the error, and the server must close
        // the connection itself.
        QCOMPARE(upload.response.status, 413);
        boost::system::error_code ec;
        const auto refusal = boost::json::parse(
            std::string_view(upload.response.body.constData(), size_t(upload.response.body.size())), ec);
        QVERIFY(!ec && refusal.is_object());
        QCOMPARE(text(refusal.as_object(), "error"), QStringLiteral("payload_too_large"));
        QVERIFY(upload.closedByServer);

        // A 100000-character title must still be accepted and stored, and the node must keep
        // serving after the refused upload.
        const QString title(100000, u't');
        const auto created =
            call(port, "POST", "/api/v1/cmd/notes.create", "{\"title\":\"" + title.toUtf8() + "\"}");
        QCOMPARE(created.at("http_status").to_number<int>(), 200);
        QCOMPARE(call(port, "GET", "/api/v1/cmd/notes.list").at("count").to_number<int>(), 1);

        const HttpResponse log = httpCall(port, "GET", "/api/v1/log");
        QCOMPARE(log.status, 200);
        // The log must stay under 16 KiB, so the long argument is recorded cut, with a marker
        // giving its original length.
        QVERIFY2(log.body.size() < 16 * 1024, QByteArray::number(log.body.size()).constData());
        QVERIFY(log.body.contains("…[cut, 100000 chars]"));
        QCOMPARE(node.stop(), 0);
    }

    // SIGINT ends a node as SIGTERM does: cleanly, with the port released
    // and every write it acknowledged stored, also while a long call (a LAN
    // scan) is still running.
    void signalStopsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("whileACallRuns");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM during a scan") << int(SIGTERM) << true;
        QTest::newRow("SIGINT during a scan") << int(SIGINT) << true;
    }
    void signalStopsCleanly()
    {
        QFETCH(int, signal);
        QFETCH(bool, whileACallRuns);
        QTemporaryDir dir;
        QVERIFY(presetSyncPort(dir.path(), freePort()));
        QStringList acknowledged;
        quint16 port = 0;
        {
            HeadlessNode node;
            QVERIFY2(node.start(dir.path(), {}, nodeEnvironment()), node.output.constData());
            port = node.apiPort;
            // Each note is acknowledged with 200; these uuids are what must survive the signal.
            for (int i = 0; i < 3; ++i) {
                const auto created = call(port, "POST", "/api/v1/cmd/notes.create",
                                          "{\"title\":\"kept " + QByteArray::number(i) + "\"}");
                QCOMPARE(created.at("http_status").to_number<int>(), 200);
                acknowledged.append(text(created, "uuid"));
            }
            // Declared outside the branch so the scan connection stays open until after the signal
            // is sent.
            QTcpSocket running;
            if (whileACallRuns) {
                running.connectToHost(QHostAddress::LocalHost, port);
                QVERIFY(running.waitForConnected(5000));
                // Written by hand, so the test does not block waiting for the reply.
                running.write("GET /api/v1/cmd/sync.scan HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                QVERIFY(running.waitForBytesWritten(5000));
                // The scan listens for answers for a while; a write made
                // after it was sent is answered while it still runs.
                const auto created =
                    call(port, "POST", "/api/v1/cmd/notes.create", "{\"title\":\"during the scan\"}");
                QCOMPARE(created.at("http_status").to_number<int>(), 200);
                acknowledged.append(text(created, "uuid"));
                // No bytes yet and the connection still open show that the scan had not finished
                // when the note was acknowledged.
                QCOMPARE(running.bytesAvailable(), qint64(0));
                QCOMPARE(running.state(), QAbstractSocket::ConnectedState);
            }
            // ::kill lets SIGINT be tested as well; QProcess::terminate would only send SIGTERM.
            QCOMPARE(::kill(pid_t(node.process->processId()), signal), 0);
            QVERIFY(node.process->waitForFinished(30000));
            QCOMPARE(node.process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(node.process->exitCode(), 0);
            // The exiting node must close the scan connection without answering it; QTRY waits for
            // the disconnect to reach this side.
            if (whileACallRuns)
                QTRY_COMPARE(running.state(), QAbstractSocket::UnconnectedState);
        }
        // Listening on the same port succeeds only if the stopped node released it.
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::LocalHost, port), qPrintable(probe.errorString()));
        probe.close();

        HeadlessNode again;
        QVERIFY2(again.start(dir.path(), {}, nodeEnvironment()), again.output.constData());
        const auto list = call(again.apiPort, "GET", "/api/v1/cmd/notes.list");
        QStringList stored;
        for (const auto &n : list.at("notes").as_array())
            stored.append(text(n.as_object(), "uuid"));
        for (const QString &uuid : std::as_const(acknowledged))
            QVERIFY2(stored.contains(uuid), qPrintable(uuid));
        // Equal counts plus containment mean nothing acknowledged was lost and nothing extra was
        // stored.
        QCOMPARE(stored.size(), acknowledged.size());
        QCOMPARE(again.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHeadlessApi)
#include "tst_headlessapi.moc"
