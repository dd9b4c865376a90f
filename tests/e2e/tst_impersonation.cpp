// Two real headless nodes pair over Easy LAN on a two-host test LAN and sync,
// which pins each one's signing key on the other. Then a raw WebSocket client
// on the same LAN copies one node's device id (anyone can read it from the
// node's discovery answer) and says hello to the other node with it: it must
// be refused, get no note and plant none, while the real pair keeps syncing.

#include "headlessnode.h"
#include "httpclient.h"
#include "twohostlan.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr quint16 kSyncPort = 8742;

QString text(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()))
                               : QString();
}

boost::json::object parseObject(const QByteArray &body)
{
    boost::system::error_code ec;
    auto v = boost::json::parse(std::string_view(body.constData(), size_t(body.size())), ec);
    return !ec && v.is_object() ? v.as_object() : boost::json::object{};
}

// Helper mode, run inside a namespace: one GET to the programmer API of the
// node there; the answer's body goes to stdout.
int runApiCall()
{
    const quint16 port = quint16(qEnvironmentVariableIntValue("E2E_API_PORT"));
    const QByteArray path = qgetenv("E2E_API_PATH");
    const HttpResponse r = httpCall(port, "GET", path, {}, {}, "127.0.0.1", 60000);
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    std::fflush(stdout);
    return r.status > 0 ? 0 : 1;
}

// Helper mode: the impostor. Reads the victim's id from its discovery
// answer, says hello with it to the target (without a key, or with a key of
// its own making), sends a note, and prints every event it received until
// the target closed the connection.
int runImpostor()
{
    const QByteArray victim = qgetenv("E2E_VICTIM_HOST");
    const QByteArray target = qgetenv("E2E_TARGET_HOST");
    const bool withKey = qEnvironmentVariableIntValue("E2E_WITH_KEY") == 1;
    const HttpResponse info = httpCall(kSyncPort, "GET", "/health", {}, {}, victim, 20000);
    const boost::json::object copied = parseObject(info.body);
    if (text(copied, "device_id").isEmpty()) {
        std::fprintf(stderr, "no discovery answer from %s\n", victim.constData());
        return 1;
    }
    QWebSocket ws;
    boost::json::array events;
    QEventLoop loop;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &t) {
        const boost::json::object e = parseObject(t.toUtf8());
        events.emplace_back(text(e, "event").toStdString());
    });
    QObject::connect(&ws, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&ws, &QWebSocket::connected, [&] {
        boost::json::object hello{{"deviceId", text(copied, "device_id").toStdString()},
                                  {"deviceName", text(copied, "device_name").toStdString()},
                                  {"vaultId", text(copied, "user_id").toStdString()},
                                  {"fingerprint", text(copied, "fingerprint").toStdString()},
                                  {"appVersion", "2.0.0-alpha.1"}};
        if (withKey) {
            hello["signKey"] = std::string(64, 'a');
            hello["nonce"] = std::string(64, 'b');
        }
        const boost::json::object note{
            {"id", 0},
            {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
            {"title", "planted by an impostor"},
            {"body", "x"},
            {"version", 1},
            {"createdAt", "2026-01-01T00:00:00.000Z"},
            {"modifiedAt", "2026-01-01T00:00:00.000Z"}};
        ws.sendTextMessage(QString::fromStdString(
            boost::json::serialize(boost::json::object{{"event", "hello"}, {"data", hello}})));
        ws.sendTextMessage(QString::fromStdString(
            boost::json::serialize(boost::json::object{{"event", "note_upserted"}, {"data", note}})));
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    ws.open(QUrl(QStringLiteral("ws://%1:%2/ws").arg(QString::fromLatin1(target)).arg(kSyncPort)));
    loop.exec();
    const boost::json::object out{{"events", events},
                                  {"closed", ws.state() == QAbstractSocket::UnconnectedState},
                                  {"copied_name", text(copied, "device_name").toStdString()}};
    const std::string s = boost::json::serialize(out);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
    return 0;
}

// Runs this test binary in the namespace in one of its helper modes.
boost::json::object helperIn(const QString &ns, const QMap<QString, QString> &vars)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("ip"),
            {QStringLiteral("netns"), QStringLiteral("exec"), ns, QCoreApplication::applicationFilePath()});
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QByteArray body = p.readAllStandardOutput();
    if (body.isEmpty())
        qWarning("helper in %s: %s", qPrintable(ns), p.readAllStandardError().constData());
    return parseObject(body);
}

boost::json::object apiCall(const QString &ns, quint16 port, const QByteArray &path)
{
    return helperIn(ns, {{QStringLiteral("E2E_API_PORT"), QString::number(port)},
                         {QStringLiteral("E2E_API_PATH"), QString::fromUtf8(path)}});
}

QStringList noteTitles(const boost::json::object &list)
{
    QStringList titles;
    if (const auto *notes = list.if_contains("notes"); notes && notes->is_array()) {
        for (const auto &n : notes->get_array())
            titles.append(text(n.as_object(), "title"));
    }
    titles.sort();
    return titles;
}

// The signing key the node with this data directory has pinned for its one
// paired device, read from its preferences file.
QString pinnedKey(const QString &dataDir)
{
    sqlite3 *db = nullptr;
    QString key;
    if (sqlite3_open_v2((dataDir + QStringLiteral("/tallowick.sqlite3")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return key;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'identity_pairings_v1'", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const QByteArray json(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                              sqlite3_column_bytes(stmt, 0));
        boost::system::error_code ec;
        const auto v = boost::json::parse(std::string_view(json.constData(), size_t(json.size())), ec);
        if (!ec && v.is_array() && v.as_array().size() == 1 && v.as_array()[0].is_object())
            key = text(v.as_array()[0].as_object(), "peerPublicKeyHex");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return key;
}

} // namespace

class TestImpersonation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiedDeviceIdGetsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("building two network namespaces needs root (ip netns)");
        TwoHostLan lan(QStringLiteral("tlwi"), QStringLiteral("10.79.0"));
        QVERIFY2(lan.setUp(), qPrintable(lan.error));

        QTemporaryDir dirA, dirB;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TALLOWICK_ADVERTISE_HOST"));
        env.remove(QStringLiteral("TALLOWICK_LAN_HOST"));
        HeadlessNode a, b;
        a.netns = lan.nsA;
        b.netns = lan.nsB;
        QVERIFY2(a.start(dirA.path(), {}, env), a.output.constData());
        QVERIFY2(b.start(dirB.path(), {}, env), b.output.constData());

        QVERIFY(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.create?title=From+A").contains("uuid"));
        QVERIFY(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.create?title=From+B").contains("uuid"));
        const auto seesAPeer = [&](const QString &ns, quint16 port) {
            const auto scan = apiCall(ns, port, "/api/v1/cmd/sync.scan");
            const auto *count = scan.if_contains("count");
            return count && count->is_number() && count->to_number<qint64>() >= 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seesAPeer(lan.nsA, a.apiPort), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(seesAPeer(lan.nsB, b.apiPort), 30000);
        QVERIFY(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/sync.easy_lan").contains("message"));
        QVERIFY(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/sync.easy_lan").contains("message"));

        const QStringList both{QStringLiteral("From A"), QStringLiteral("From B")};
        QTRY_COMPARE_WITH_TIMEOUT(noteTitles(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.list")), both,
                                  40000);
        QTRY_COMPARE_WITH_TIMEOUT(noteTitles(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.list")), both,
                                  40000);
        // Syncing pinned each node's signing key on the other.
        QTRY_COMPARE_WITH_TIMEOUT(pinnedKey(dirA.path()).size(), 64, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pinnedKey(dirB.path()).size(), 64, 20000);
        QVERIFY(pinnedKey(dirA.path()) != pinnedKey(dirB.path()));

        // The impostor sits on B's host and copies B's id against A: once
        // with no key at all, once with a key of its own.
        for (const bool withKey : {false, true}) {
            const auto attack = helperIn(lan.nsB, {{QStringLiteral("E2E_VICTIM_HOST"), lan.addressB()},
                                                   {QStringLiteral("E2E_TARGET_HOST"), lan.addressA()},
                                                   {QStringLiteral("E2E_WITH_KEY"), withKey ? "1" : "0"}});
            QVERIFY2(attack.contains("events"), boost::json::serialize(attack).c_str());
            QCOMPARE(boost::json::serialize(attack.at("events")), std::string("[\"error\"]"));
            QCOMPARE(attack.at("closed").as_bool(), true);
            const QString expected = QStringLiteral("Refused a device claiming to be ") +
                                     text(attack, "copied_name") + QStringLiteral(" — failed identity proof");
            QTRY_COMPARE_WITH_TIMEOUT(text(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/sync.status"), "message"),
                                      expected, 20000);
        }
        QCOMPARE(noteTitles(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.list")), both);

        // The real pair still syncs after the attempt.
        QVERIFY(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.create?title=Later+from+B").contains("uuid"));
        QTRY_COMPARE_WITH_TIMEOUT(noteTitles(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.list")),
                                  (QStringList{"From A", "From B", "Later from B"}), 40000);

        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("E2E_API_PORT"))
        return runApiCall();
    if (qEnvironmentVariableIsSet("E2E_TARGET_HOST"))
        return runImpostor();
    TestImpersonation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_impersonation.moc"
