// Starts the real program and checks how it names and keeps the device
// identity it finds (or does not find) in the store.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <optional>

namespace {

// Key of the stored device entry, a JSON text that storedDeviceName reads the device name from.
const QString kDeviceKey = QStringLiteral("identity_device_v1");

// Runs the headless node until it reports itself running, then stops it.
// Returns the exit code, or the code of an early exit.
int runNodeOnce(const QString &dataDir, QString *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(TALLOWICK_BINARY),
            {QStringLiteral("--headless"), QStringLiteral("--data-dir"), dataDir});
    if (!p.waitForStarted())
        return -1;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Reads output until the readiness line appears, the node exits on its own, or 30 s pass.
    // After an early exit the process is NotRunning, so its own exit code is returned below.
    while (!out.contains("headless node running") && p.state() == QProcess::Running && t.elapsed() < 30000) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    if (p.state() == QProcess::Running)
        p.terminate();
    // A node that has not finished 30 s after terminate is killed and reported as -1. An exit that
    // is not normal is also reported as -1.
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Opens the node's SQLite file without SQLITE_OPEN_CREATE, so the node must already have run in
// that directory. Each test closes its Store, by scope, before starting the node again.
struct Store
{
    sqlite3 *db = nullptr;
    explicit Store(const QString &dataDir)
    {
        sqlite3_open_v2(QStringLiteral("%1/tallowick.sqlite3").arg(dataDir).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Store() { sqlite3_close(db); }

    // Returns the text value for key, or an empty optional when no row with that key and kind
    // 'text' exists.
    std::optional<QString> text(const QString &key)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND kind = 'text'", -1, &st, nullptr);
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        std::optional<QString> v;
        if (sqlite3_step(st) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return v;
    }
    // Overwrites any existing row for the key. Returns true only when the statement ran to
    // completion.
    bool setText(const QString &key, const QString &value)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?1, 'text', ?2)", -1,
                           &st, nullptr);
        const QByteArray k = key.toUtf8();
        const QByteArray v = value.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }
    // Deletes the identity rows, among them kDeviceKey and identity_vault_v1, so the next start
    // finds no stored identity.
    bool removeIdentity()
    {
        return sqlite3_exec(db, "DELETE FROM prefs WHERE key LIKE 'identity_%'", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }
};

// Finds the name by text search, not JSON parsing, and returns empty when the key is absent. For
// {"deviceName":"Mine"} the pattern is at 1, and start is 1 + 14 = 15, where 14 is the pattern's
// length. The next quote is at 19, so mid(15, 4) gives Mine.
QString storedDeviceName(const QString &deviceJson)
{
    const int at = deviceJson.indexOf(QStringLiteral("\"deviceName\":\""));
    if (at < 0)
        return QString();
    const int start = at + 14;
    return deviceJson.mid(start, deviceJson.indexOf(u'"', start) - start);
}

} // namespace

class TestIdentityStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An unset device_name and one set to Tallowick Device both give Tallowick Desktop. Any other
    // setting is used as it is.
    void deviceNameOfANewIdentity_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<QString>("name");
        QTest::newRow("no setting") << std::optional<QString>() << QStringLiteral("Tallowick Desktop");
        QTest::newRow("default setting") << std::optional<QString>(QStringLiteral("Tallowick Device"))
                                         << QStringLiteral("Tallowick Desktop");
        QTest::newRow("own setting") << std::optional<QString>(QStringLiteral("Study Mac"))
                                     << QStringLiteral("Study Mac");
    }
    // The first run creates the store and an identity, which is then removed while the setting is
    // written. The second run must then make a new identity that carries the expected name and
    // comes with a vault entry.
    void deviceNameOfANewIdentity()
    {
        QFETCH(std::optional<QString>, setting);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QCOMPARE(runNodeOnce(dir.path()), 0);
        {
            Store s(dir.path());
            QVERIFY(s.removeIdentity());
            if (setting)
                QVERIFY(s.setText(QStringLiteral("device_name"), *setting));
        }
        QCOMPARE(runNodeOnce(dir.path()), 0);
        Store s(dir.path());
        const auto device = s.text(kDeviceKey);
        QVERIFY(device);
        QCOMPARE(storedDeviceName(*device), name);
        QVERIFY(s.text(QStringLiteral("identity_vault_v1")));
    }

    // Once an identity exists, a new device_name must not change it: the whole device text after
    // the second run equals the text after the first.
    void storedIdentityKeepsItsName()
    {
        QTemporaryDir dir;
        QCOMPARE(runNodeOnce(dir.path()), 0);
        QString first;
        {
            Store s(dir.path());
            first = *s.text(kDeviceKey);
            QVERIFY(s.setText(QStringLiteral("device_name"), QStringLiteral("Something Else")));
        }
        QCOMPARE(runNodeOnce(dir.path()), 0);
        Store s(dir.path());
        QCOMPARE(*s.text(kDeviceKey), first);
    }

    // Each row stores one identity key as text the node cannot decode: broken JSON, a device
    // without deviceId, a numeric vaultId, or pairings that are not a list.
    void undecodableIdentityStopsTheStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("device not json") << kDeviceKey << QStringLiteral("{\"deviceId\":");
        QTest::newRow("device without id") << kDeviceKey << QStringLiteral("{\"deviceName\":\"Mine\"}");
        QTest::newRow("vault id a number")
            << QStringLiteral("identity_vault_v1") << QStringLiteral("{\"vaultId\":1}");
        QTest::newRow("pairings not a list")
            << QStringLiteral("identity_pairings_v1") << QStringLiteral("\"x\"");
    }
    // The start must fail with exit code 1 and exactly one stderr line naming the key. The bad
    // text must still be stored unchanged afterwards.
    void undecodableIdentityStopsTheStart()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QCOMPARE(runNodeOnce(dir.path()), 0);
        {
            Store s(dir.path());
            QVERIFY(s.setText(key, text));
        }
        QString err;
        QCOMPARE(runNodeOnce(dir.path(), &err), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1, qPrintable(err));
        QVERIFY2(lines[0].startsWith(
                     QStringLiteral("Tallowick: cannot read the stored identity \"%1\": ").arg(key)),
                 qPrintable(err));
        Store s(dir.path());
        QCOMPARE(*s.text(key), text);
    }
};

QTEST_GUILESS_MAIN(TestIdentityStart)
#include "tst_identitystart.moc"
