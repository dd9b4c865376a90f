/*
 * Exercises the command bus and its HTTP server with test commands registered in init: echo
 * records each argument set it receives in m_seen, refuse answers with an error, boom throws, and
 * later answers through a timer. Bus tests check the envelopes and the bounded log; HTTP tests
 * start the server on port 0, read the port it chose, and check routing, size limits, body
 * parsing, tokens, Host and Origin checks, and restart. init makes the bus current before any
 * request, and cleanup stops the server before destroying the bus, which must then leave no
 * current bus.
 */
#include "debug/debugcommandbus.h"
#include "debug/debughttpserver.h"
#include "httpclient.h"
#include "util/json.h"

#include <QPromise>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace tallowick;

namespace {

// These commands answer synchronously; an open future fails the test at once
// instead of blocking in result().
boost::json::object answeredAtOnce(const QFuture<boost::json::object> &f)
{
    // An empty object is returned after the failure is recorded, so the caller gets a value
    // instead of waiting on the future.
    if (!f.isFinished()) {
        QTest::qFail("the command did not answer at once", __FILE__, __LINE__);
        return {};
    }
    return f.result();
}

boost::json::object parseBody(const QByteArray &body)
{
    // A body that does not parse, or parses to something other than an object, gives an empty
    // object.
    auto v = json::parse(std::string_view(body.constData(), size_t(body.size())));
    return v && v->is_object() ? v->get_object() : boost::json::object{};
}

// 64 KiB of body and 1024 bytes of request target; the oversize tests build requests on either
// side of these and expect them back as max_bytes.
constexpr qint64 kMaxBody = 64 * 1024;
constexpr qint64 kMaxTarget = 1024;

DebugHttpConfig limitedConfig()
{
    // No token and loopback only; port 0 lets the server pick a free port, which each test reads
    // back from the server.
    DebugHttpConfig c{.token = std::nullopt, .lan = false, .port = 0};
    c.maxBodyBytes = kMaxBody;
    c.maxTargetBytes = kMaxTarget;
    return c;
}

// Same lookup as in the other tests, but on an object: a missing or non-string value gives an
// empty QString.
QString str(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? json::toQString(v->get_string()) : QString();
}

} // namespace

// The command bus and its HTTP surface, with a few test commands standing in
// for the program's own.
class TestDebugHttp : public QObject
{
    Q_OBJECT

    std::unique_ptr<DebugCommandBus> m_bus;
    // The arguments each echo call received, in call order; cleared in init so each test starts
    // empty.
    QList<DebugCommandBus::Args> m_seen;

private Q_SLOTS:
    void init()
    {
        m_seen.clear();
        m_bus = std::make_unique<DebugCommandBus>(nullptr);
        // Echo copies every argument into "args" so both the reply and the log show what the
        // command saw.
        m_bus->registerCommand(QStringLiteral("echo"), [this](const DebugCommandBus::Args &args) {
            m_seen.append(args);
            boost::json::object o;
            boost::json::object a;
            for (const auto &[k, v] : args)
                a[k.toStdString()] = json::fromQString(v);
            o["args"] = a;
            return DebugCommandBus::ready(o);
        });
        m_bus->registerCommand(QStringLiteral("health"), [](const DebugCommandBus::Args &) {
            return DebugCommandBus::ready({{"service", "tallowick-api"}});
        });
        m_bus->registerCommand(QStringLiteral("help"), [](const DebugCommandBus::Args &) {
            return DebugCommandBus::ready({{"commands", boost::json::array{"echo"}}});
        });
        m_bus->registerCommand(QStringLiteral("log"), [this](const DebugCommandBus::Args &) {
            return DebugCommandBus::ready({{"entries", m_bus->logEntries()}});
        });
        m_bus->registerCommand(QStringLiteral("refuse"), [](const DebugCommandBus::Args &) {
            return DebugCommandBus::errorAnswer(QStringLiteral("parent required"));
        });
        // The handler throws instead of returning a future, which the bus must turn into a failed
        // envelope.
        m_bus->registerCommand(QStringLiteral("boom"),
                               [](const DebugCommandBus::Args &) -> QFuture<boost::json::object> {
                                   throw std::runtime_error("exploded");
                               });
        m_bus->registerCommand(QStringLiteral("later"), [](const DebugCommandBus::Args &) {
            // The promise is shared so the timer's lambda keeps it alive after the handler
            // returns; the result arrives 30 ms later on the event loop, so run returns an
            // unfinished future.
            auto promise = std::make_shared<QPromise<boost::json::object>>();
            promise->start();
            QTimer::singleShot(30, [promise] {
                promise->addResult(boost::json::object{{"late", true}});
                promise->finish();
            });
            return promise->future();
        });
        // The HTTP server serves whichever bus is current; busNotReady clears it to check the
        // refusal.
        DebugCommandBus::setCurrent(m_bus.get());
    }
    void cleanup()
    {
        // The server is stopped before the bus it serves is destroyed, and destroying the bus must
        // clear the current one.
        stopTallowickDebugHttp();
        m_bus.reset();
        QVERIFY(DebugCommandBus::current() == nullptr);
    }

    void busEnvelopes()
    {
        // The name is trimmed and lower-cased like any other, and echo answers synchronously, so
        // the future is already finished.
        auto f = m_bus->run(QStringLiteral("  ECHO "), {{"a", "1"}});
        QVERIFY(f.isFinished());
        auto env = f.result();
        QCOMPARE(env.at("ok").as_bool(), true);
        QCOMPARE(str(env, "command"), QStringLiteral("echo"));
        QVERIFY(!str(env, "ts").isEmpty());
        QCOMPARE(QString::fromStdString(json::compact(env.at("args"))), QStringLiteral("{\"a\":\"1\"}"));

        // The unknown name is answered with every registered name in sorted order.
        env = answeredAtOnce(m_bus->run(QStringLiteral("nope")));
        QCOMPARE(str(env, "error"), QStringLiteral("unknown_command"));
        QCOMPARE(QString::fromStdString(json::compact(env.at("commands"))),
                 QStringLiteral("[\"boom\",\"echo\",\"health\",\"help\",\"later\",\"log\",\"refuse\"]"));

        // The thrown message becomes the error, with a null "stack".
        env = answeredAtOnce(m_bus->run(QStringLiteral("boom")));
        QCOMPARE(env.at("ok").as_bool(), false);
        QCOMPARE(str(env, "error"), QStringLiteral("exploded"));
        QVERIFY(env.at("stack").is_null());

        env = answeredAtOnce(m_bus->run(QStringLiteral("refuse")));
        QCOMPARE(env.at("ok").as_bool(), false);
        QCOMPARE(str(env, "error"), QStringLiteral("parent required"));
        QVERIFY(env.contains("ts"));

        // later's future only finishes once QTRY_VERIFY spins the event loop and the timer fires.
        auto late = m_bus->run(QStringLiteral("later"));
        QVERIFY(!late.isFinished());
        QTRY_VERIFY(late.isFinished());
        QCOMPARE(late.result().at("late").as_bool(), true);

        // Every call is logged, failures too, newest first.
        const auto log = m_bus->logEntries();
        // Five calls were made, echo, nope, boom, refuse and later, and all five are logged,
        // including the unknown name; log[1] is refuse.
        QCOMPARE(log.size(), size_t(5));
        QCOMPARE(str(log[0].as_object(), "command"), QStringLiteral("later"));
        QCOMPARE(log[1].as_object().at("ok").as_bool(), false);
        QCOMPARE(str(log[4].as_object(), "command"), QStringLiteral("echo"));
    }

    // 101 calls with i from 0 to 100: the log holds 100 entries, so i=0 is dropped, the oldest
    // kept is 1 and the newest, at the front, is 100.
    void logKeepsTheLastHundred()
    {
        for (int i = 0; i < 101; ++i)
            m_bus->run(QStringLiteral("echo"), {{"i", QString::number(i)}});
        const auto log = m_bus->logEntries();
        QCOMPARE(log.size(), size_t(100));
        QCOMPARE(str(log.back().as_object().at("args").as_object(), "i"), QStringLiteral("1"));
        QCOMPARE(str(log.front().as_object().at("args").as_object(), "i"), QStringLiteral("100"));
    }

    // The log keeps each argument as received up to a bounded length; the
    // command itself always gets the whole argument.
    void logCutsLongArguments_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        // A value longer than kLogTextChars keeps its first kLogTextChars characters followed by a
        // marker giving the full length.
        const qsizetype max = DebugCommandBus::kLogTextChars;
        QTest::newRow("short") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("at the limit") << QString(max, u'x') << QString(max, u'x');
        QTest::newRow("one past the limit")
            << QString(max + 1, u'x') << QString(max, u'x') + QStringLiteral("…[cut, %1 chars]").arg(max + 1);
        QTest::newRow("300,000 chars")
            << QString(300000, u'y') << QString(max, u'y') + QStringLiteral("…[cut, 300000 chars]");
        // A character outside the basic plane straddling the cut is dropped
        // whole, never halved.
        const QString emoji = QStringLiteral("\U0001F600");
        // max-1 letters, then the two-unit pair at positions max-1 and max, then 4 letters: max+5
        // units in all; keeping max units would split the pair, so only the max-1 letters are
        // kept.
        QTest::newRow("pair across the cut")
            << QString(max - 1, u'z') + emoji + QStringLiteral("tail")
            << QString(max - 1, u'z') + QStringLiteral("…[cut, %1 chars]").arg(max + 5);
    }
    void logCutsLongArguments()
    {
        QFETCH(QString, value);
        QFETCH(QString, logged);
        // The second argument shows that cutting one argument leaves the others as they were.
        m_bus->run(QStringLiteral("echo"), {{"arg", value}, {"other", "kept"}});
        QCOMPARE(m_seen.size(), 1);
        // The handler receives the full value, cut or not.
        QCOMPARE(m_seen.first().value("arg"), value);
        const auto args = m_bus->logEntries().front().as_object().at("args").as_object();
        QCOMPARE(str(args, "arg"), logged);
        QCOMPARE(str(args, "other"), QStringLiteral("kept"));
    }

    // One 2000-character key plus kLogArgs+5 short ones, so kLogArgs+6 arguments in all.
    void logCutsManyArguments()
    {
        DebugCommandBus::Args args;
        const QString longKey(2000, u'k');
        args.set(longKey, QStringLiteral("first"));
        const qsizetype total = DebugCommandBus::kLogArgs + 6;
        for (qsizetype i = 1; i < total; ++i)
            args.set(QStringLiteral("a%1").arg(i), QString::number(i));
        m_bus->run(QStringLiteral("echo"), args);
        // The handler receives every argument.
        QCOMPARE(m_seen.first().size(), total);

        const auto logged = m_bus->logEntries().front().as_object().at("args").as_object();
        // kLogArgs arguments are logged plus one "…" entry standing for the rest.
        QCOMPARE(logged.size(), size_t(DebugCommandBus::kLogArgs + 1));
        // Keys are cut by the same rule as values, so the long key appears cut with its full
        // length, 2000.
        const QString cutKey =
            QString(DebugCommandBus::kLogTextChars, u'k') + QStringLiteral("…[cut, 2000 chars]");
        QCOMPARE(str(logged, cutKey.toUtf8().constData()), QStringLiteral("first"));
        QCOMPARE(str(logged, "a63"), QStringLiteral("63"));
        QVERIFY(!logged.contains("a64"));
        // With kLogArgs+6 arguments and kLogArgs logged, the marker reports the other 6.
        QCOMPARE(str(logged, "…"), QStringLiteral("[cut, 6 more args]"));
    }

    // Requests over a size limit are answered with a JSON error, never reach
    // a command, and the server goes on answering.
    void oversizedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QByteArray echo = "/api/v1/cmd/echo";
        const QByteArray query = echo + "?x=";
        // A body exactly at the limit is served; one byte more is refused with 413.
        QTest::newRow("body at the limit") << QByteArray("POST") << echo << kMaxBody << 200 << "";
        QTest::newRow("body one past the limit")
            << QByteArray("POST") << echo << kMaxBody + 1 << 413 << "payload_too_large";
        // Far past it the connection is cut off while the body arrives.
        QTest::newRow("body far past the limit")
            << QByteArray("POST") << echo << qint64(4 * 1024 * 1024) << 413 << "payload_too_large";
        // The query prefix "/api/v1/cmd/echo?x=" is 19 bytes, so 1005 padding bytes make a target
        // of exactly 1024, which is served, and 1006 make 1025, which gets 414.
        QTest::newRow("target at the limit")
            << QByteArray("GET") << query + QByteArray(kMaxTarget - query.size(), 'a') << qint64(0) << 200
            << "";
        QTest::newRow("target one past the limit")
            << QByteArray("GET") << query + QByteArray(kMaxTarget - query.size() + 1, 'a') << qint64(0) << 414
            << "uri_too_long";
    }
    void oversizedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(qint64, bodyBytes);
        QFETCH(int, status);
        QFETCH(QString, error);
        startTallowickDebugHttp(limitedConfig());
        const quint16 port = DebugHttpServer::current()->port();
        // The body is bodyBytes copies of 'b', empty for the GET rows.
        const HttpResponse r = httpCall(port, method, target, {}, QByteArray(bodyBytes, 'b'));
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        const auto body = parseBody(r.body);
        if (error.isEmpty()) {
            QCOMPARE(m_seen.size(), 1);
            // A run of 'b' is not JSON, so an accepted body reaches echo whole as its "text"
            // argument.
            QCOMPARE(m_seen.first().value("text").size(), bodyBytes);
        } else {
            QCOMPARE(body.at("ok").as_bool(), false);
            QCOMPARE(str(body, "error"), error);
            // max_bytes names whichever limit was passed: the body limit for 413 and the target
            // limit for 414.
            QCOMPARE(body.at("max_bytes").as_int64(), status == 413 ? kMaxBody : kMaxTarget);
            QVERIFY(m_seen.isEmpty());
        }
        // The refused request must not stop the server from answering the next one.
        QCOMPARE(httpCall(port, "GET", "/api/v1/health").status, 200);
    }

    // A client announcing a huge body is answered as soon as the limit is
    // passed, not after the body: the body is never held whole.
    void refusedWhileTheBodyArrives()
    {
        startTallowickDebugHttp(limitedConfig());
        const quint16 port = DebugHttpServer::current()->port();
        // A gigabyte announced, at most 8 MiB sent: only an early answer
        // comes at all.
        const HttpUpload upload =
            httpUploadUntilAnswered(port, "/api/v1/cmd/echo", qint64(1) << 30, 8 * 1024 * 1024);
        QCOMPARE(upload.response.status, 413);
        QCOMPARE(upload.response.header("Content-Type"), QByteArray("application/json"));
        const auto body = parseBody(upload.response.body);
        QCOMPARE(body.at("ok").as_bool(), false);
        QCOMPARE(str(body, "error"), QStringLiteral("payload_too_large"));
        QCOMPARE(body.at("max_bytes").as_int64(), kMaxBody);
        // After answering, the server closes the connection instead of reading the rest of the
        // body.
        QVERIFY(upload.closedByServer);
        QVERIFY(m_seen.isEmpty());
        QCOMPARE(httpCall(port, "GET", "/api/v1/health").status, 200);
    }

    // Bodies nest as deep as the parser's limit; one level more is not JSON
    // and reaches the command as text.
    void deepBodies_data()
    {
        // depth counts the body's own object as one level, so a depth of 3 sends {"deep":[[]]}.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("isJson");
        QTest::newRow("33 levels") << 33 << true;
        QTest::newRow("at the limit") << int(json::kMaxDepth) << true;
        QTest::newRow("one past the limit") << int(json::kMaxDepth) + 1 << false;
    }
    void deepBodies()
    {
        QFETCH(int, depth);
        QFETCH(bool, isJson);
        // The body object is one level; the value nests lists for the rest.
        const QByteArray value = QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']');
        const QByteArray body = "{\"deep\":" + value + "}";
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        QCOMPARE(httpCall(DebugHttpServer::current()->port(), "POST", "/api/v1/cmd/echo", {}, body).status,
                 200);
        QCOMPARE(m_seen.size(), 1);
        if (isJson) {
            // A nested value within the limit reaches the command as its raw JSON text.
            QCOMPARE(m_seen.first().value("deep"), QString::fromLatin1(value));
            QVERIFY(!m_seen.first().contains("text"));
        } else {
            // Past the limit the body fails to parse, so the whole body arrives as "text" and no
            // "deep" argument is made.
            QCOMPARE(m_seen.first().value("text"), QString::fromLatin1(body));
            QVERIFY(!m_seen.first().contains("deep"));
        }
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expect");
        // /debug answers as health and /debug/commands as help, so the old paths keep working.
        QTest::newRow("health") << QByteArray("GET") << QByteArray("/api/v1/health") << 200
                                << "tallowick-api";
        QTest::newRow("health alias") << QByteArray("POST") << QByteArray("/debug") << 200 << "tallowick-api";
        QTest::newRow("help") << QByteArray("GET") << QByteArray("/debug/commands") << 200 << "echo";
        QTest::newRow("log") << QByteArray("GET") << QByteArray("/api/v1/log") << 200 << "entries";
        // The query is decoded, so '+' becomes a space and %21 becomes '!'.
        QTest::newRow("command get") << QByteArray("GET") << QByteArray("/api/v1/cmd/echo?x=a+b%21") << 200
                                     << "a b!";
        QTest::newRow("unknown command")
            << QByteArray("GET") << QByteArray("/api/v1/cmd/nope") << 400 << "unknown_command";
        // A refusal from the command is answered with 400 and its message.
        QTest::newRow("refusing command")
            << QByteArray("GET") << QByteArray("/debug/cmd/refuse") << 400 << "parent required";
        QTest::newRow("missing command")
            << QByteArray("GET") << QByteArray("/api/v1/cmd/") << 400 << "missing_cmd";
        // An unknown path gets 404 with a hint that names the /debug aliases.
        QTest::newRow("unknown path")
            << QByteArray("GET") << QByteArray("/nowhere") << 404 << "aliases under /debug/*";
        // OPTIONS gets 204 with an empty body, which the empty expect column checks.
        QTest::newRow("options") << QByteArray("OPTIONS") << QByteArray("/api/v1/cmd/echo") << 204 << "";
        // The server waits for later's delayed answer before it responds.
        QTest::newRow("async command")
            << QByteArray("GET") << QByteArray("/api/v1/cmd/later") << 200 << "late";
    }
    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, expect);
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        const quint16 port = DebugHttpServer::current()->port();
        const HttpResponse r = httpCall(port, method, target);
        QCOMPARE(r.status, status);
        // Every answer, including 204 and the errors, is labelled as JSON.
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        if (expect.isEmpty())
            QVERIFY(r.body.isEmpty());
        else
            QVERIFY2(r.body.contains(expect.toUtf8()), r.body.constData());
    }

    // Over HTTP the health answer gains the port, API name, bind address and token and LAN flags,
    // and the startup line reports the same settings.
    void healthDecoration()
    {
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        auto *server = DebugHttpServer::current();
        QVERIFY(server->startupLine().startsWith(
            QStringLiteral(
                "Tallowick API: http://127.0.0.1:%1/api/v1/health  bind=127.0.0.1  token=off  lan=loopback")
                .arg(server->port())));
        const auto r = httpCall(server->port(), "GET", "/api/v1/health");
        const auto o = parseBody(r.body);
        QCOMPARE(o.at("http_port").as_int64(), server->port());
        QCOMPARE(str(o, "api"), QStringLiteral("tallowick.programmer.v1"));
        QCOMPARE(str(o, "bind"), QStringLiteral("127.0.0.1"));
        QCOMPARE(o.at("tokenRequired").as_bool(), false);
        QCOMPARE(o.at("lan").as_bool(), false);
        // Indented by two spaces.
        QVERIFY(r.body.startsWith("{\n  \"ok\": true,"));
    }

    // Body fields take precedence over query fields of the same name, numbers arrive as text,
    // query-only keys are kept, and the token is removed from both.
    void postBodies()
    {
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        const quint16 port = DebugHttpServer::current()->port();
        httpCall(port, "POST", "/api/v1/cmd/echo?title=query&keep=1&token=zzz",
                 {{"Content-Type", "application/json"}}, "{\"title\":\"body\",\"n\":3,\"token\":\"t\"}");
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(m_seen[0].value("title"), QStringLiteral("body"));
        QCOMPARE(m_seen[0].value("n"), QStringLiteral("3"));
        QCOMPARE(m_seen[0].value("keep"), QStringLiteral("1"));
        QVERIFY(!m_seen[0].contains("token"));

        // A body that is not JSON becomes the "text" argument.
        httpCall(port, "POST", "/api/v1/cmd/echo", {}, "just some words");
        QCOMPARE(m_seen[1].value("text"), QStringLiteral("just some words"));
        // Here the query already carries text, and the body, which is not JSON, does not replace
        // it.
        httpCall(port, "POST", "/api/v1/cmd/echo?text=q", {}, "not json");
        QCOMPARE(m_seen[2].value("text"), QStringLiteral("q"));
        // A JSON array is not an object and adds no arguments.
        httpCall(port, "POST", "/api/v1/cmd/echo", {}, "[1,2]");
        QVERIFY(m_seen[3].isEmpty());
    }

    // The token may come from the query, the X-Tallowick-Token header, or Authorization, bare or
    // with a Bearer scheme in any case and surrounded by spaces; any other scheme, or a mere
    // prefix of the token, gets 401.
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headerName");
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray("/api/v1/cmd/echo") << QByteArray() << QByteArray() << 401;
        QTest::newRow("query") << QByteArray("/api/v1/cmd/echo?token=s3cret") << QByteArray() << QByteArray()
                               << 200;
        QTest::newRow("wrong query") << QByteArray("/api/v1/cmd/echo?token=s3cre") << QByteArray()
                                     << QByteArray() << 401;
        QTest::newRow("header") << QByteArray("/api/v1/cmd/echo") << QByteArray("X-Tallowick-Token")
                                << QByteArray("s3cret") << 200;
        QTest::newRow("bearer lower case") << QByteArray("/api/v1/cmd/echo") << QByteArray("Authorization")
                                           << QByteArray("bearer  s3cret ") << 200;
        QTest::newRow("bare authorization")
            << QByteArray("/api/v1/cmd/echo") << QByteArray("Authorization") << QByteArray("s3cret") << 200;
        QTest::newRow("other scheme") << QByteArray("/api/v1/cmd/echo") << QByteArray("Authorization")
                                      << QByteArray("Basic s3cret") << 401;
    }
    void tokens()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headerName);
        QFETCH(QByteArray, headerValue);
        QFETCH(int, status);
        startTallowickDebugHttp(DebugHttpConfig{.token = QStringLiteral("s3cret"), .lan = false, .port = 0});
        // The startup line says a token is required without printing it.
        QVERIFY(DebugHttpServer::current()->startupLine().contains(QStringLiteral("token=on")));
        QVERIFY(!DebugHttpServer::current()->startupLine().contains(QStringLiteral("s3cret")));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!headerName.isEmpty())
            headers.append(qMakePair(headerName, headerValue));
        const auto r = httpCall(DebugHttpServer::current()->port(), "GET", target, headers);
        QCOMPARE(r.status, status);
        if (status == 401)
            QCOMPARE(str(parseBody(r.body), "hint"),
                     QStringLiteral("Pass X-Tallowick-Token / Authorization: Bearer / ?token="));
        // The token never reaches a command or the log.
        for (const auto &args : std::as_const(m_seen))
            QVERIFY(!args.contains("token"));
        // The whole log, compacted to text, never contains the token.
        QVERIFY(!QByteArray::fromStdString(json::compact(m_bus->logEntries())).contains("s3cret"));
    }

    // Without a token, Host must name a loopback address, with or without a port, and an Origin,
    // if sent, must be a loopback page; "null" is refused. With a token both checks are passed.
    void browserSafety_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("script") << QByteArray("127.0.0.1:8799") << QByteArray() << false << 200 << "";
        QTest::newRow("localhost") << QByteArray("localhost") << QByteArray() << false << 200 << "";
        QTest::newRow("ipv6 loopback") << QByteArray("[::1]:8799") << QByteArray() << false << 200 << "";
        QTest::newRow("rebinding") << QByteArray("evil.example:8799") << QByteArray() << false << 403
                                   << "forbidden_host";
        QTest::newRow("foreign page") << QByteArray("127.0.0.1:8799") << QByteArray("https://evil.example")
                                      << false << 403 << "forbidden_origin";
        QTest::newRow("loopback page")
            << QByteArray("127.0.0.1:8799") << QByteArray("http://localhost:3000") << false << 200 << "";
        QTest::newRow("null origin") << QByteArray("127.0.0.1") << QByteArray("null") << false << 403
                                     << "forbidden_origin";
        // Only with a token is a foreign origin served and echoed back in
        // Access-Control-Allow-Origin; without one the header is never set.
        QTest::newRow("foreign page with token")
            << QByteArray("evil.example") << QByteArray("https://evil.example") << true << 200 << "";
    }
    void browserSafety()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QFETCH(QString, error);
        DebugHttpConfig config{.token = std::nullopt, .lan = false, .port = 0};
        if (withToken)
            config.token = QStringLiteral("tok");
        startTallowickDebugHttp(config);
        QList<QPair<QByteArray, QByteArray>> headers{{"Host", host}};
        if (!origin.isEmpty())
            headers.append(qMakePair(QByteArray("Origin"), origin));
        if (withToken)
            headers.append(qMakePair(QByteArray("X-Tallowick-Token"), QByteArray("tok")));
        const auto r = httpCall(DebugHttpServer::current()->port(), "POST", "/api/v1/cmd/echo", headers);
        QCOMPARE(r.status, status);
        if (!error.isEmpty()) {
            QCOMPARE(str(parseBody(r.body), "error"), error);
            // A refused request never reaches the command.
            QVERIFY(m_seen.isEmpty());
        }
        if (withToken)
            QCOMPARE(r.header("Access-Control-Allow-Origin"), origin);
        else
            QVERIFY(r.header("Access-Control-Allow-Origin").isEmpty());
    }

    // With no current bus the server still answers, with 503 and bus_not_ready.
    void busNotReady()
    {
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        DebugCommandBus::clearCurrent(m_bus.get());
        const auto r = httpCall(DebugHttpServer::current()->port(), "GET", "/api/v1/health");
        QCOMPARE(r.status, 503);
        QCOMPARE(str(parseBody(r.body), "error"), QStringLiteral("bus_not_ready"));
    }

    void restartFreesThePort()
    {
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
        const quint16 first = DebugHttpServer::current()->port();
        // Starting again on the port still in use replaces the running server; the call succeeds
        // only if the first server lets the port go before the second binds it.
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = first});
        QCOMPARE(DebugHttpServer::current()->port(), first);
        QCOMPARE(httpCall(first, "GET", "/api/v1/health").status, 200);
        stopTallowickDebugHttp();
        // Once stopped, the port is free for a new listener to bind.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, first));
    }

    void lanWithoutTokenRefuses()
    {
        // Listening on every address without a token serves nothing.
        startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = true, .port = 0});
        // lan true binds beyond loopback, and without a token every request is refused with 403.
        QVERIFY(!DebugHttpServer::current()->isLoopback());
        const auto r = httpCall(DebugHttpServer::current()->port(), "GET", "/api/v1/health");
        QCOMPARE(r.status, 403);
        QCOMPARE(str(parseBody(r.body), "error"), QStringLiteral("lan_requires_token"));
    }
};

QTEST_GUILESS_MAIN(TestDebugHttp)
#include "tst_debughttp.moc"
