// One main window per data directory: a second start on the same directory
// (however it is spelled) raises the first and ends with status 0, while a
// headless node on that directory and a main window on another one start.

#include "headlessnode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A main window of the real program, offscreen, started and waited for.
struct MainWindowProcess
{
    QProcess process;
    // Standard output collected so far. start and waitForOutput only append to it, so a line read
    // by one call still counts for later calls.
    QByteArray output;

    bool start(const QString &dataDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the main window start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TALLOWICK_BINARY), {QStringLiteral("--data-dir"), dataDir});
        if (!process.waitForStarted(30000))
            return false;
        // Waits up to 60 s for the API line or for the process to end. The second check tells
        // those apart, so a window that exits early makes start return false.
        return QTest::qWaitFor(
                   [this] {
                       output += process.readAllStandardOutput();
                       return output.contains("Tallowick API:") || process.state() == QProcess::NotRunning;
                   },
                   60000) &&
               output.contains("Tallowick API:");
    }
    bool waitForOutput(const QByteArray &text, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                output += process.readAllStandardOutput();
                return output.contains(text);
            },
            timeoutMs);
    }
    // Stops a still running window with terminate and gives it 20 s before kill, so no test leaves
    // a window behind.
    ~MainWindowProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(20000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three spellings of the same directory for the second start: the identical path,
    // root/./vault/, and a symbolic link alias pointing at vault.
    void secondStartRaisesTheFirst_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same path") << "same";
        QTest::newRow("with ./ and a trailing slash") << "dotted";
        QTest::newRow("through a symbolic link") << "link";
    }
    void secondStartRaisesTheFirst()
    {
        QFETCH(QString, spelling);
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("vault"));
        QVERIFY(QDir().mkpath(dir));
        QString second = dir;
        if (spelling == QLatin1String("dotted"))
            second = root.filePath(QStringLiteral("./vault/"));
        if (spelling == QLatin1String("link")) {
            second = root.filePath(QStringLiteral("alias"));
            QVERIFY(QFile::link(dir, second));
        }
        MainWindowProcess first;
        QVERIFY2(first.start(dir), first.output.constData());

        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        again.setProcessEnvironment(env);
        again.start(QStringLiteral(TALLOWICK_BINARY), {QStringLiteral("--data-dir"), second});
        // The second start must end on its own, normally and with 0, and say that it raised the
        // open window. It must never print the API line, which shows it did not start a window of
        // its own.
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        const QByteArray said = again.readAllStandardOutput();
        QVERIFY2(said.contains("already open on this data directory; raised it"), said.constData());
        QVERIFY2(!said.contains("Tallowick API:"), said.constData());
        // The first window must report being raised and keep running.
        QVERIFY2(first.waitForOutput("Tallowick: raised by another start"), first.output.constData());
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // The guard is the main window's alone, and per directory.
    void othersStillStart()
    {
        // A headless node on the first window's directory must start and stop with 0. A window on
        // another directory must also start, without the first window being raised.
        QTemporaryDir dir, other;
        MainWindowProcess first;
        QVERIFY2(first.start(dir.path()), first.output.constData());

        HeadlessNode node;
        QVERIFY2(node.start(dir.path()), node.output.constData());
        QCOMPARE(node.stop(), 0);

        MainWindowProcess elsewhere;
        QVERIFY2(elsewhere.start(other.path()), elsewhere.output.constData());
        QVERIFY(!first.output.contains("raised by another start"));
    }

    // A main window that crashed leaves its lock and socket behind; the next
    // start takes them over instead of waiting on a dead holder.
    void leftoversOfAKilledWindowDoNotBlock()
    {
        QTemporaryDir dir;
        {
            MainWindowProcess crashed;
            QVERIFY2(crashed.start(dir.path()), crashed.output.constData());
            crashed.process.kill();
            QVERIFY(crashed.process.waitForFinished(20000));
        }
        // The kill left main-window.lock in place, so next.start succeeding shows the leftover
        // does not block.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("main-window.lock"))));
        MainWindowProcess next;
        QVERIFY2(next.start(dir.path()), next.output.constData());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
