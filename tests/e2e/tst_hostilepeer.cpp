// A stranger on the LAN against the real program's sync port: huge messages
// before any hello and a flood of connections that never say anything. The
// node must keep its memory, drop the strangers and keep answering.

#include "headlessnode.h"
#include "httpclient.h"
#include "nodesetup.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

class TestHostilePeer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HeadlessNode m_node;
    quint16 m_syncPort = 0;

    int health(quint16 port) { return httpCall(port, "GET", "/health", {}, {}, "127.0.0.1", 5000).status; }

private Q_SLOTS:
    void initTestCase()
    {
        m_syncPort = freePort();
        QVERIFY(presetSyncPort(m_dir.path(), m_syncPort));
        QVERIFY2(m_node.start(m_dir.path()), m_node.output.constData());
        QTRY_COMPARE_WITH_TIMEOUT(health(m_syncPort), 200, 20000);
    }

    void hugeMessagesBeforeHelloAreDropped()
    {
        const qint64 pid = m_node.process->processId();
        const qint64 before = residentKiB(pid);
        QVERIFY(before > 0);
        const QString huge(32 * 1024 * 1024, u'x');
        std::vector<std::unique_ptr<QWebSocket>> sockets;
        for (int i = 0; i < 3; ++i) {
            auto ws = std::make_unique<QWebSocket>();
            ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_syncPort)));
            QTRY_COMPARE_WITH_TIMEOUT(ws->state(), QAbstractSocket::ConnectedState, 10000);
            ws->sendTextMessage(huge);
            sockets.push_back(std::move(ws));
        }
        for (const auto &ws : sockets)
            QTRY_COMPARE_WITH_TIMEOUT(ws->state(), QAbstractSocket::UnconnectedState, 20000);
        QCOMPARE(health(m_syncPort), 200);
        QCOMPARE(httpCall(m_node.apiPort, "GET", "/api/v1/health").status, 200);
        // Three 32 MiB messages held whole would add hundreds of MiB.
        const qint64 after = residentKiB(pid);
        QVERIFY2(after - before < 48 * 1024,
                 qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(before).arg(after)));
    }

    void silentConnectionsAreDroppedAndTheNodeKeepsAnswering()
    {
        // In batches smaller than the listen backlog, each followed by a
        // request the node must answer: connections are accepted in order,
        // so the answer proves the node took every socket before it. (A
        // connection left in a full backlog looks open to its client but is
        // never the node's to close.)
        constexpr int kBatches = 10;
        constexpr int kBatch = 40;
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int batch = 0; batch < kBatches; ++batch) {
            for (int i = 0; i < kBatch; ++i) {
                auto s = std::make_unique<QTcpSocket>();
                s->connectToHost(QHostAddress::LocalHost, m_syncPort);
                silent.push_back(std::move(s));
            }
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(silent.end() - kBatch, silent.end(),
                                                 [](const auto &s) {
                                                     return s->state() != QAbstractSocket::ConnectingState &&
                                                            s->state() != QAbstractSocket::HostLookupState;
                                                 }),
                                     20000);
            QCOMPARE(health(m_syncPort), 200);
        }
        // While the strangers sit there, both servers answer.
        QCOMPARE(health(m_syncPort), 200);
        QCOMPARE(httpCall(m_node.apiPort, "GET", "/api/v1/health").status, 200);
        // None is kept beyond the hello deadline.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(silent.begin(), silent.end(),
                        [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; }),
            20000);
        QCOMPARE(health(m_syncPort), 200);
    }

    void cleanupTestCase() { QCOMPARE(m_node.stop(), 0); }
};

QTEST_GUILESS_MAIN(TestHostilePeer)
#include "tst_hostilepeer.moc"
