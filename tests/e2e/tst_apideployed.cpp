// The programmer API of a real headless node as it is deployed: the token,
// the LAN switch (on a private two-host LAN), the fallbacks when port 8799
// is taken, and a foreign page's preflight.

#include "headlessnode.h"
#include "httpclient.h"
#include "nodesetup.h"
#include "twohostlan.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The API's first-choice port; tests compare the node's reported apiPort against it.
constexpr quint16 kDefaultApiPort = 8799;

// Helper mode: one call to a programmer API in this process's network
// namespace; prints the status on the first line, then the body.
int runApiCall()
{
    // The token header is sent only when E2E_TOKEN is set, so callFrom can make calls with no
    // token at all.
    QList<QPair<QByteArray, QByteArray>> headers;
    if (qEnvironmentVariableIsSet("E2E_TOKEN"))
        headers.append({"X-Tallowick-Token", qgetenv("E2E_TOKEN")});
    const HttpResponse r = httpCall(quint16(qEnvironmentVariableIntValue("E2E_PORT")), "GET",
                                    qgetenv("E2E_TARGET"), headers, {}, qgetenv("E2E_HOST"), 30000);
    // The status goes on line one and the raw body follows; callFrom splits the output at the
    // first newline.
    std::printf("%d\n", r.status);
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// Helper mode: holds TCP ports (a comma-separated list) in this process's
// network namespace until its standard input closes.
int runPortHolder(int argc, char **argv)
{
    // Only this mode builds its QCoreApplication itself.
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QTcpServer>> holders;
    // E2E_HOLD_PORT can list several ports, e.g. "8799,40000,40001", all bound on the one
    // E2E_HOLD_ADDRESS.
    for (const QString &port : qEnvironmentVariable("E2E_HOLD_PORT").split(u',')) {
        auto holder = std::make_unique<QTcpServer>();
        // If any bind fails, the error goes to stderr and the process exits 1; the parent then
        // sees it not running and fails its check.
        if (!holder->listen(QHostAddress(qEnvironmentVariable("E2E_HOLD_ADDRESS")), quint16(port.toUInt()))) {
            std::fprintf(stderr, "%s\n", qPrintable(holder->errorString()));
            return 1;
        }
        holders.push_back(std::move(holder));
    }
    // "held" tells the parent every port is bound; it is printed only after all listens succeed.
    std::printf("held\n");
    std::fflush(stdout);
    // Blocks until stdin reaches end of file; NamespaceHelper's destructor closes it, and
    // returning destroys the servers and frees the ports.
    std::getchar();
    return 0;
}

// Runs this test program in a helper mode inside a network namespace.
struct NamespaceHelper
{
    // The helper process; callers read its output and state directly.
    QProcess process;

    void start(const QString &ns, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        // Runs this same binary through `ip netns exec`, so it lives in namespace `ns`; E2E_MODE
        // in `env` picks the helper mode.
        process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                             QCoreApplication::applicationFilePath()});
    }
    // Closing stdin ends a port holder; a call helper has usually finished already. A helper still
    // running after 10 s is killed.
    ~NamespaceHelper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
};

// A GET made from inside a network namespace: the status, then the body.
std::pair<int, QByteArray> callFrom(const QString &ns, const QString &host, quint16 port,
                                    const QByteArray &target, const QByteArray &token = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("E2E_MODE"), QStringLiteral("call"));
    env.insert(QStringLiteral("E2E_HOST"), host);
    env.insert(QStringLiteral("E2E_PORT"), QString::number(port));
    env.insert(QStringLiteral("E2E_TARGET"), QString::fromUtf8(target));
    if (!token.isEmpty())
        env.insert(QStringLiteral("E2E_TOKEN"), QString::fromUtf8(token));
    NamespaceHelper helper;
    helper.start(ns, env);
    // A helper not finished within 60 s gives status -1.
    if (!helper.process.waitForFinished(60000))
        return {-1, {}};
    const QByteArray out = helper.process.readAllStandardOutput();
    // "200\n{...}" gives nl = 3, status 200 and the body from index 4; with no newline the status
    // is -1.
    const qsizetype nl = out.indexOf('\n');
    return {nl < 0 ? -1 : out.left(nl).toInt(), out.mid(nl + 1)};
}

} // namespace

// The LAN and port-fallback tests need root to build network namespaces and are skipped otherwise.
class TestApiDeployed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With a token configured every call must carry it, in any of the
    // accepted forms; a refused call changes nothing.
    void configuredTokenGuardsEveryCall()
    {
        QTemporaryDir dir;
        QVERIFY(presetSyncPort(dir.path(), freePort()));
        HeadlessNode node;
        QVERIFY2(node.start(dir.path(), {}, nodeEnvironment("tok-5e3a")), node.output.constData());
        // The startup output reports that the token is on and that the API is loopback-only.
        QVERIFY2(node.output.contains("token=on  lan=loopback"), node.output.constData());
        const quint16 port = node.apiPort;
        using Headers = QList<QPair<QByteArray, QByteArray>>;
        // Each row lists a call, the headers it carries and the status it must get.
        const struct
        {
            const char *how;
            QByteArray target;
            Headers headers;
            int status;
        } calls[] = {
            {"no token", "/api/v1/cmd/notes.create?title=x", {}, 401},
            {"health without token", "/api/v1/health", {}, 401},
            {"wrong token", "/api/v1/cmd/notes.create?title=x", {{"X-Tallowick-Token", "tok-5e3b"}}, 401},
            {"token in another case",
             "/api/v1/cmd/notes.create?title=x",
             {{"X-Tallowick-Token", "TOK-5E3A"}},
             401},
            {"header", "/api/v1/cmd/notes.create?title=header", {{"X-Tallowick-Token", "tok-5e3a"}}, 200},
            {"bearer", "/api/v1/cmd/notes.create?title=bearer", {{"Authorization", "bearer tok-5e3a"}}, 200},
            {"query", "/api/v1/cmd/notes.create?title=query&token=tok-5e3a", {}, 200},
        };
        for (const auto &c : calls) {
            const HttpResponse r = httpCall(port, "GET", c.target, c.headers);
            QVERIFY2(r.status == c.status,
                     qPrintable(QStringLiteral("%1: %2 %3")
                                    .arg(QLatin1String(c.how), QString::number(r.status),
                                         QString::fromUtf8(r.body))));
            // Every refusal must carry an "unauthorized" error in its JSON body.
            if (c.status == 401)
                QVERIFY2(r.body.contains("\"error\":\"unauthorized\""), r.body.constData());
        }
        const HttpResponse list =
            httpCall(port, "GET", "/api/v1/cmd/notes.list", {{"X-Tallowick-Token", "tok-5e3a"}});
        QCOMPARE(list.status, 200);
        // Exactly three notes exist, one per accepted call, so none of the refused calls created
        // anything.
        QVERIFY2(list.body.contains("\"count\": 3"), list.body.constData());
        QVERIFY(list.body.contains("\"title\": \"header\"") && list.body.contains("\"title\": \"bearer\"") &&
                list.body.contains("\"title\": \"query\""));
        // Stopping the node must yield 0.
        QCOMPARE(node.stop(), 0);
    }

    // A browser page of another site asking first (OPTIONS) gets 204 and an
    // empty body; only a node that requires a token names it in the
    // cross-origin headers, and without the token its call is refused.
    void foreignOriginPreflight_data()
    {
        // Row one has no token: the preflight names no allowed origin and the POST is refused as
        // forbidden_origin. Row two has a token: the preflight names the origin and the POST
        // without a token gets 401.
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("allowOrigin");
        QTest::addColumn<int>("callStatus");
        QTest::addColumn<QByteArray>("callError");
        QTest::newRow("no token configured")
            << QByteArray() << QByteArray() << 403 << QByteArray("forbidden_origin");
        QTest::newRow("token configured")
            << QByteArray("tok-77") << QByteArray("http://evil.example") << 401 << QByteArray("unauthorized");
    }
    void foreignOriginPreflight()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, allowOrigin);
        QFETCH(int, callStatus);
        QFETCH(QByteArray, callError);
        QTemporaryDir dir;
        QVERIFY(presetSyncPort(dir.path(), freePort()));
        HeadlessNode node;
        QVERIFY2(node.start(dir.path(), {}, nodeEnvironment(token)), node.output.constData());
        const quint16 port = node.apiPort;
        const QPair<QByteArray, QByteArray> origin{"Origin", "http://evil.example"};

        const HttpResponse pre = httpCall(port, "OPTIONS", "/api/v1/cmd/notes.create",
                                          {origin, {"Access-Control-Request-Method", "POST"}});
        QCOMPARE(pre.status, 204);
        QCOMPARE(pre.body, QByteArray());
        // For the row without a token the expected value is empty.
        QCOMPARE(pre.header("Access-Control-Allow-Origin"), allowOrigin);
        // The method and header lists are checked only for a node that has a token.
        if (!token.isEmpty()) {
            QCOMPARE(pre.header("Vary"), QByteArray("Origin"));
            QCOMPARE(pre.header("Access-Control-Allow-Methods"), QByteArray("GET,POST,OPTIONS"));
            QCOMPARE(pre.header("Access-Control-Allow-Headers"),
                     QByteArray("Content-Type, Authorization, X-Tallowick-Token"));
        }

        // The page's call itself, without a token, writes nothing.
        const HttpResponse post =
            httpCall(port, "POST", "/api/v1/cmd/notes.create", {origin, {"Content-Type", "application/json"}},
                     "{\"title\":\"x\"}");
        QCOMPARE(post.status, callStatus);
        QVERIFY2(post.body.contains("\"error\":\"" + callError + "\""), post.body.constData());
        // Listing needs the token when one is configured, so the check itself is not refused.
        QList<QPair<QByteArray, QByteArray>> auth;
        if (!token.isEmpty())
            auth.append({"X-Tallowick-Token", token});
        const HttpResponse list = httpCall(port, "GET", "/api/v1/cmd/notes.list", auth);
        QCOMPARE(list.status, 200);
        // Zero notes means neither refused POST wrote anything.
        QVERIFY2(list.body.contains("\"count\": 0"), list.body.constData());
        QCOMPARE(node.stop(), 0);
    }

    // TALLOWICK_API_LAN=1 on a host of a private two-host LAN: the API
    // listens on every address of port 8799, and the other host reaches it
    // only with the token; without a token configured every call is refused.
    void lanSwitch_data()
    {
        // With a token the other host gets 401 without it and 200 with it. Without a token the
        // node still reports lan=open+token, and every LAN call gets 403.
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("withoutToken");
        QTest::addColumn<int>("withToken");
        QTest::newRow("with token") << QByteArray("tok-lan")
                                    << QByteArray("bind=0.0.0.0  token=on  lan=open+token") << 401 << 200;
        QTest::newRow("without token")
            << QByteArray() << QByteArray("bind=0.0.0.0  token=off  lan=open+token") << 403 << 403;
    }
    void lanSwitch()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, line);
        QFETCH(int, withoutToken);
        QFETCH(int, withToken);
        if (::geteuid() != 0)
            QSKIP("building two network namespaces needs root (ip netns)");
        TwoHostLan lan(QStringLiteral("tlwapi"), QStringLiteral("10.79.0"));
        QVERIFY2(lan.setUp(), qPrintable(lan.error));
        QTemporaryDir dir;
        HeadlessNode node;
        // The node runs in namespace A; calls come from namespace B to A's LAN address.
        node.netns = lan.nsA;
        // The second argument is the same LAN flag that apiBindFallsBack passes from its lanSwitch
        // column.
        QVERIFY2(node.start(dir.path(), {}, nodeEnvironment(token, true)), node.output.constData());
        QVERIFY2(node.output.contains(line), node.output.constData());
        // With the LAN switch on, the API binds the default port on every address.
        QCOMPARE(node.apiPort, kDefaultApiPort);

        const auto refused = callFrom(lan.nsB, lan.addressA(), kDefaultApiPort, "/api/v1/cmd/notes.list");
        QCOMPARE(refused.first, withoutToken);
        const auto served = callFrom(lan.nsB, lan.addressA(), kDefaultApiPort, "/api/v1/cmd/notes.list",
                                     token.isEmpty() ? "x" : token);
        QCOMPARE(served.first, withToken);
        if (withToken == 403)
            QVERIFY2(served.second.contains("\"error\":\"lan_requires_token\""), served.second.constData());
        else
            QVERIFY2(served.second.contains("\"count\": 0"), served.second.constData());
        QCOMPARE(node.stop(), 0);
    }

    // Port 8799 taken: the API falls back to loopback on 8799, then to a
    // free loopback port, and says which one it got.
    void apiBindFallsBack_data()
    {
        QTest::addColumn<bool>("lanSwitch");
        QTest::addColumn<QString>("held"); // "loopback" or "lan": the address held on 8799
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("onDefaultPort");
        QTest::newRow("loopback 8799 taken")
            << false << "loopback" << QByteArray("bind=127.0.0.1  token=on  lan=loopback") << false;
        QTest::newRow("LAN address on 8799 taken")
            << true << "lan" << QByteArray("bind=127.0.0.1  token=on  lan=loopback") << true;
    }
    void apiBindFallsBack()
    {
        QFETCH(bool, lanSwitch);
        QFETCH(QString, held);
        QFETCH(QByteArray, line);
        QFETCH(bool, onDefaultPort);
        if (::geteuid() != 0)
            QSKIP("building network namespaces needs root (ip netns)");
        TwoHostLan lan(QStringLiteral("tlwbind"), QStringLiteral("10.80.0"));
        QVERIFY2(lan.setUp(), qPrintable(lan.error));
        QProcessEnvironment holderEnv = QProcessEnvironment::systemEnvironment();
        holderEnv.insert(QStringLiteral("E2E_MODE"), QStringLiteral("hold"));
        holderEnv.insert(QStringLiteral("E2E_HOLD_ADDRESS"),
                         held == QLatin1String("lan") ? lan.addressA() : QStringLiteral("127.0.0.1"));
        holderEnv.insert(QStringLiteral("E2E_HOLD_PORT"), QString::number(kDefaultApiPort));
        NamespaceHelper holder;
        // The holder runs in namespace A, the same one the node starts in, so its bindings collide
        // with the node's.
        holder.start(lan.nsA, holderEnv);
        QByteArray holderOut;
        // Output accumulates until "held" shows up or the holder exits; the next check then
        // requires it to be running, so a failed hold fails the test here.
        QTRY_VERIFY2_WITH_TIMEOUT((holderOut += holder.process.readAllStandardOutput()).contains("held") ||
                                      holder.process.state() == QProcess::NotRunning,
                                  "port holder", 30000);
        QCOMPARE(holder.process.state(), QProcess::Running);

        QTemporaryDir dir;
        HeadlessNode node;
        node.netns = lan.nsA;
        QVERIFY2(node.start(dir.path(), {}, nodeEnvironment("tok-bind", lanSwitch)), node.output.constData());
        QVERIFY2(node.output.contains(line), node.output.constData());
        QCOMPARE(node.apiPort == kDefaultApiPort, onDefaultPort);
        QCOMPARE(
            callFrom(lan.nsA, QStringLiteral("127.0.0.1"), node.apiPort, "/api/v1/health", "tok-bind").first,
            200);
        QCOMPARE(node.stop(), 0);
    }

    // No port at all for the API (8799 and the whole ephemeral range taken):
    // the node says why and exits with an error instead of running without
    // its API, and the store it opened stays sound.
    void apiBindFailureStopsTheNode()
    {
        if (::geteuid() != 0)
            QSKIP("building network namespaces needs root (ip netns)");
        TwoHostLan lan(QStringLiteral("tlwnobind"), QStringLiteral("10.81.0"));
        QVERIFY2(lan.setUp(), qPrintable(lan.error));
        QProcess sysctl;
        // Shrinks namespace A's ephemeral range to 40000–40001; holding those two plus 8799 on
        // loopback leaves the API no port.
        sysctl.start(QStringLiteral("ip"),
                     {QStringLiteral("netns"), QStringLiteral("exec"), lan.nsA, QStringLiteral("sysctl"),
                      QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_local_port_range=40000 40001")});
        QVERIFY(sysctl.waitForFinished(30000));
        QCOMPARE(sysctl.exitCode(), 0);
        QProcessEnvironment holderEnv = QProcessEnvironment::systemEnvironment();
        holderEnv.insert(QStringLiteral("E2E_MODE"), QStringLiteral("hold"));
        holderEnv.insert(QStringLiteral("E2E_HOLD_ADDRESS"), QStringLiteral("127.0.0.1"));
        // Expands to "8799,40000,40001".
        holderEnv.insert(QStringLiteral("E2E_HOLD_PORT"),
                         QStringLiteral("%1,40000,40001").arg(kDefaultApiPort));
        NamespaceHelper holder;
        holder.start(lan.nsA, holderEnv);
        QByteArray holderOut;
        QTRY_VERIFY2_WITH_TIMEOUT((holderOut += holder.process.readAllStandardOutput()).contains("held") ||
                                      holder.process.state() == QProcess::NotRunning,
                                  "port holder", 30000);
        QCOMPARE(holder.process.state(), QProcess::Running);

        QTemporaryDir dir;
        HeadlessNode node;
        node.netns = lan.nsA;
        // start must fail because the node exits instead of coming up.
        QVERIFY(!node.start(dir.path(), {}, nodeEnvironment("tok-nobind", false)));
        // The node has either already exited or must exit within 30 s.
        QVERIFY(node.process->state() == QProcess::NotRunning || node.process->waitForFinished(30000));
        QCOMPARE(node.process->exitStatus(), QProcess::NormalExit);
        // A normal exit with code 1 rather than a crash.
        QCOMPARE(node.process->exitCode(), 1);
        const QByteArray errors = node.process->readAllStandardError();
        QVERIFY2(errors.contains("Tallowick: background start stopped: programmer API could not bind"),
                 errors.constData());
        // The node never announced an API address.
        QVERIFY2(!node.output.contains("Tallowick API:"), node.output.constData());

        // Opened read-only so that the check cannot alter the store the node left.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(dir.filePath(QStringLiteral("tallowick.sqlite3")).toUtf8().constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        QByteArray verdict;
        const int rc = sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void *out, int, char **values, char **) {
                // The callback appends the first column of each result row; a sound store gives
                // exactly one row, "ok".
                static_cast<QByteArray *>(out)->append(values[0]);
                return 0;
            },
            &verdict, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
        QCOMPARE(verdict, QByteArray("ok"));
    }
};

int main(int argc, char **argv)
{
    // NamespaceHelper sets E2E_MODE, so the same binary serves as test runner, API caller and port
    // holder.
    const QByteArray mode = qgetenv("E2E_MODE");
    if (mode == "call") {
        QCoreApplication app(argc, argv);
        return runApiCall();
    }
    // The hold mode builds its own QCoreApplication inside runPortHolder.
    if (mode == "hold")
        return runPortHolder(argc, argv);
    QCoreApplication app(argc, argv);
    TestApiDeployed test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_apideployed.moc"
