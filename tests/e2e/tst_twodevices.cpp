// Two real headless nodes, each on its own private host of a two-host test
// LAN, find each other, trust each other through Easy LAN and converge.

#include "headlessnode.h"
#include "httpclient.h"
#include "twohostlan.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Helper mode: one GET to the programmer API of the node in this namespace;
// the answer's body goes to stdout.
int runApiCall()
{
    const quint16 port = quint16(qEnvironmentVariableIntValue("E2E_API_PORT"));
    const QByteArray path = qgetenv("E2E_API_PATH");
    const HttpResponse r = httpCall(port, "GET", path, {}, {}, "127.0.0.1", 60000);
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    std::fflush(stdout);
    if (r.status <= 0)
        std::fprintf(stderr, "no answer from 127.0.0.1:%u%s\n", unsigned(port), path.constData());
    return r.status > 0 ? 0 : 1;
}

boost::json::object apiCall(const QString &ns, quint16 port, const QByteArray &path)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("E2E_API_PORT"), QString::number(port));
    env.insert(QStringLiteral("E2E_API_PATH"), QString::fromUtf8(path));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("ip"),
            {QStringLiteral("netns"), QStringLiteral("exec"), ns, QCoreApplication::applicationFilePath()});
    if (!p.waitForFinished(90000))
        return {};
    const QByteArray body = p.readAllStandardOutput();
    if (body.isEmpty())
        qWarning("api call %s in %s: %s", path.constData(), qPrintable(ns),
                 p.readAllStandardError().constData());
    boost::system::error_code ec;
    auto v = boost::json::parse(std::string_view(body.constData(), size_t(body.size())), ec);
    return !ec && v.is_object() ? v.as_object() : boost::json::object{};
}

QStringList noteTitles(const boost::json::object &list)
{
    QStringList titles;
    if (const auto *notes = list.if_contains("notes"); notes && notes->is_array()) {
        for (const auto &n : notes->get_array()) {
            const auto &t = n.as_object().at("title").as_string();
            titles.append(QString::fromUtf8(t.data(), qsizetype(t.size())));
        }
    }
    titles.sort();
    return titles;
}

qint64 dirtyCount(const boost::json::object &stats)
{
    const auto *d = stats.if_contains("dirty");
    return d && d->is_number() ? d->to_number<qint64>() : -1;
}

} // namespace

class TestTwoDevices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void easyLanPairsAndConverges()
    {
        if (::geteuid() != 0)
            QSKIP("building two network namespaces needs root (ip netns)");
        TwoHostLan lan(QStringLiteral("tlwe"), QStringLiteral("10.78.0"));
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

        const auto createdA = apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.create?title=From+A");
        if (!createdA.contains("uuid"))
            qWarning("node A: %s / %s / state %d", a.output.constData(),
                     a.process->readAllStandardError().constData(), int(a.process->state()));
        QVERIFY(createdA.contains("uuid"));
        QVERIFY(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.create?title=From+B").contains("uuid"));
        // Each has heard the other announce itself: each one's scan lists a
        // peer (the other node is the only one on this LAN).
        const auto seesAPeer = [&](const QString &ns, quint16 port) {
            const auto scan = apiCall(ns, port, "/api/v1/cmd/sync.scan");
            const auto *count = scan.if_contains("count");
            return count && count->is_number() && count->to_number<qint64>() >= 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seesAPeer(lan.nsA, a.apiPort), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(seesAPeer(lan.nsB, b.apiPort), 30000);

        const auto second = apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/sync.easy_lan");
        QVERIFY2(second.contains("message"), boost::json::serialize(second).c_str());
        const auto first = apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/sync.easy_lan");
        QVERIFY2(first.contains("message"), boost::json::serialize(first).c_str());

        qInfo("B: %s", boost::json::serialize(second.at("message")).c_str());
        qInfo("A: %s", boost::json::serialize(first.at("message")).c_str());
        const QStringList both{QStringLiteral("From A"), QStringLiteral("From B")};
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 40000) {
            if (noteTitles(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.list")) == both &&
                noteTitles(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.list")) == both)
                break;
            QTest::qWait(500);
        }
        if (waited.elapsed() >= 40000) {
            qInfo("A status: %s",
                  boost::json::serialize(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/sync.status")).c_str());
            qInfo("B status: %s",
                  boost::json::serialize(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/sync.status")).c_str());
        }
        QTRY_COMPARE_WITH_TIMEOUT(noteTitles(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/notes.list")), both,
                                  40000);
        QTRY_COMPARE_WITH_TIMEOUT(noteTitles(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/notes.list")), both,
                                  40000);
        QTRY_COMPARE_WITH_TIMEOUT(dirtyCount(apiCall(lan.nsA, a.apiPort, "/api/v1/cmd/vault.stats")), 0,
                                  40000);
        QTRY_COMPARE_WITH_TIMEOUT(dirtyCount(apiCall(lan.nsB, b.apiPort, "/api/v1/cmd/vault.stats")), 0,
                                  40000);

        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("E2E_API_PORT"))
        return runApiCall();
    TestTwoDevices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twodevices.moc"
