// Starts the real program and checks what it does with its command line and
// its data directory.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Result of one run: exitCode stays -1 when the process times out or crashes, so any test
// expecting 0 or 1 fails in those cases.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program under the offscreen Qt platform so it needs no display, then waits up to
// timeoutMs (60 s by default). On timeout the child is killed and an empty Run is returned,
// discarding whatever it printed.
Run runProgram(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TALLOWICK_BINARY), args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waiting after kill reaps the child before the QProcess is destroyed.
        p.waitForFinished();
        return r;
    }
    // After a crash the exit code means nothing, so CrashExit is also reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An unreadable or missing file yields an empty array, which compares unequal to any non-empty
// content written by a test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --version must print the version string alone, and --help must mention the --data-dir
    // option.
    void version()
    {
        const Run r = runProgram({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("2.0.0-alpha.1"));
        const Run h = runProgram({QStringLiteral("--help")});
        QCOMPARE(h.exitCode, 0);
        QVERIFY(h.out.contains(QStringLiteral("--data-dir")));
    }

    // Two stores the program must refuse: plain text, and the 16-byte SQLite header string with
    // its NUL followed by 4080 filler bytes, 4096 bytes in all.
    void unopenableStore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("these are my notes, not a database\n");
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4080, '\x7f'));
        QTest::newRow("damaged header") << header;
    }
    // Exit code 1, the open error as the last stderr line, the file byte-for-byte unchanged and no
    // -wal file beside it: the program must refuse the store without writing to it.
    void unopenableStore()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("tallowick.sqlite3"));
        QFile f(store);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const Run r = runProgram({QStringLiteral("--data-dir"), dir.path()});
        QCOMPARE(r.exitCode, 1);
        // Only the last non-empty line is checked, so earlier warnings on stderr do not break the
        // test.
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() &&
                     lines.last().startsWith(QStringLiteral("Tallowick: cannot open vault at ")),
                 qPrintable(r.err));
        QCOMPARE(readFile(store), content);
        QVERIFY(!QFile::exists(store + QStringLiteral("-wal")));
    }

    // A data directory placed under a regular file cannot be created, and the error must name the
    // path.
    void dataDirThatCannotBeCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plain-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const Run r = runProgram({QStringLiteral("--data-dir"), file + QStringLiteral("/vault")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Tallowick: cannot open vault at ") + file),
                 qPrintable(r.err));
    }

    // Waits up to 30 s for the ready line, sends SIGTERM, and requires a normal exit with code 0
    // and a store that holds a vault_records table.
    void headlessNodeOpensAndStops()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(TALLOWICK_BINARY),
                {QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // Each retry reads only the bytes that arrived since the last read, so output is
        // accumulated in case the line arrives split across reads.
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains("headless node running"), 30000);
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Opened read-only so the check can neither create nor change the store.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(dir.filePath("tallowick.sqlite3").toUtf8().constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // sqlite3_exec fails if the table does not exist, so SQLITE_OK proves the schema was
        // written.
        QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM vault_records", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }

    // With no arguments, the data directory comes from TALLOWICK_DATA_DIR; its nested path does
    // not exist yet, so the store appearing shows that missing parent directories are created.
    void mainWindowStartsWithEnvDataDir()
    {
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALLOWICK_DATA_DIR"), dir.filePath(QStringLiteral("nested/vault")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALLOWICK_BINARY), {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dir.filePath(QStringLiteral("nested/vault/tallowick.sqlite3"))), 30000);
        // The window got past its first frame: the background start that
        // follows it has printed the programmer API's line.
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += p.readAllStandardOutput()).contains("Tallowick API: http://127.0.0.1:"), 30000);
        // Still running proves the program did not quit after startup; kill then ends it at once,
        // because only startup is checked.
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        p.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
