// Sticky windows end to end: the real main window (offscreen) opens a note
// as a sticky through its controller; a child process of the same program
// starts on the same vault, shows the note, and ends when the sticky is
// closed from the main window, when it is ended by itself (after which the
// note can be opened again), and when the main window exits.

#include "httpclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json.hpp>

#include <csignal>

namespace {

// Pids of running sticky window processes showing `uuid`.
QList<qint64> stickyProcesses(const QString &uuid)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmd.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmd.readAll().split('\0');
        if (args.size() >= 4 && args.at(1) == "multi_window" && args.at(3).contains(uuid.toUtf8())) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process that has ended but not been reaped yet is gone too.
            if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                out.append(pid);
        }
    }
    return out;
}

struct MainWindow
{
    QTemporaryDir dir;
    QProcess process;
    QByteArray output;
    quint16 port = 0;

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TALLOWICK_DATA_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TALLOWICK_BINARY), {QStringLiteral("--data-dir"), dir.path()});
        if (!process.waitForStarted(30000))
            return false;
        static const QRegularExpression line(QStringLiteral("Tallowick API: http://127\\.0\\.0\\.1:(\\d+)/"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && process.state() == QProcess::Running) {
            QTest::qWait(20);
            read();
            const auto m = line.match(QString::fromUtf8(output));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    void read() { output += process.readAllStandardOutput(); }
    boost::json::object cmd(const QByteArray &target)
    {
        const HttpResponse r = httpCall(port, "GET", "/api/v1/cmd/" + target);
        if (r.status != 200)
            return {};
        return boost::json::parse(std::string_view(r.body.constData(), size_t(r.body.size()))).as_object();
    }
    qint64 openCount()
    {
        const auto o = cmd("stickies.list");
        const auto *c = o.if_contains("count");
        return c ? c->to_number<qint64>() : -1;
    }
    bool showed(const QString &uuid, int times)
    {
        read();
        return output.count("Tallowick sticky: showing note " + uuid.toUtf8()) >= times;
    }
    ~MainWindow()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

} // namespace

class TestStickyWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aStickyIsAProcessOfItsOwn()
    {
        MainWindow main;
        QVERIFY2(main.start(), main.output.constData());
        const auto created = main.cmd("notes.create?title=Groceries&body=milk");
        QVERIFY(created.contains("uuid"));
        const QString uuid = QString::fromUtf8(created.at("uuid").as_string().c_str());

        // Opened through the controller: a child starts and shows the note.
        QCOMPARE(main.cmd("stickies.open?uuid=" + uuid.toUtf8()).at("count").as_int64(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(stickyProcesses(uuid).size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(main.showed(uuid, 1), 60000);
        // Opening it again while it is open starts nothing more.
        main.cmd("stickies.open?uuid=" + uuid.toUtf8());
        QCOMPARE(stickyProcesses(uuid).size(), 1);

        // Closed from the main window: the child exits.
        QCOMPARE(main.cmd("stickies.close?uuid=" + uuid.toUtf8()).at("count").as_int64(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(stickyProcesses(uuid).size(), 0, 30000);

        // Ended by itself: the main window hears it and can open it again.
        main.cmd("stickies.open?uuid=" + uuid.toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(stickyProcesses(uuid).size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(main.showed(uuid, 2), 60000);
        ::kill(pid_t(stickyProcesses(uuid).first()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(main.openCount(), 0, 30000);
        main.cmd("stickies.open?uuid=" + uuid.toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(stickyProcesses(uuid).size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(main.showed(uuid, 3), 60000);

        // The main window exits: its children go with it.
        main.process.terminate();
        QVERIFY(main.process.waitForFinished(30000));
        QTRY_COMPARE_WITH_TIMEOUT(stickyProcesses(uuid).size(), 0, 30000);
    }
};

QTEST_GUILESS_MAIN(TestStickyWindows)
#include "tst_stickywindows.moc"
