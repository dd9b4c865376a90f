#include "services/lanhostpicker.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tallowick;

namespace {

using Env = QMap<QString, QString>;

// A picker whose platform is entirely made up by the test.
LanHostPicker fakePlatform(const QStringList &interfaces, const Env &env,
                           const std::optional<QString> &procVersion,
                           const std::optional<QByteArray> &powershellOut, QStringList *ranWith = nullptr)
{
    LanHostPicker p;
    // Always returns the same fixed candidate list, in the given order.
    p.interfaceAddresses = [interfaces] { return interfaces; };
    // A variable set to "" yields an empty string, not nullopt. The row "set but empty advertise
    // host shadows lan host" depends on this.
    p.environment = [env](const char *name) -> std::optional<QString> {
        const auto it = env.find(QString::fromLatin1(name));
        return it == env.end() ? std::nullopt : std::optional<QString>(*it);
    };
    // Only /proc/version can be read; nullopt models an unreadable file, which counts as not WSL.
    p.readTextFile = [procVersion](const QString &path) -> std::optional<QString> {
        return path == QLatin1String("/proc/version") ? procVersion : std::nullopt;
    };
    // Records the full command line into ranWith and returns the canned output at once. A nullopt
    // output stands for a missing or failed powershell.exe.
    p.runProcess = [powershellOut, ranWith](const QString &program, const QStringList &args) {
        if (ranWith)
            *ranWith = QStringList{program} + args;
        return QtFuture::makeReadyFuture(powershellOut);
    };
    return p;
}

// qWaitFor keeps the event loop turning for up to 20 s. qFatal ends the run instead of reading the
// result of an unfinished future.
std::optional<QString> await(QFuture<std::optional<QString>> f)
{
    if (!QTest::qWaitFor([&] { return f.isFinished(); }, 20000))
        qFatal("address choice never finished");
    return f.result();
}

const std::optional<QString> kNone;

} // namespace

// Lets QTest store std::optional<QString> in data columns and compare it.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLanHostPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressClasses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("preferred");
        QTest::addColumn<bool>("isPrivate");
        // preferred means only 10.x and 192.168.x. private adds 172.16 to 172.31: the rows at
        // 172.15 and 172.32 check both ends of that range. Surrounding spaces are trimmed before
        // the check.
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << false << false;
        QTest::newRow("ten") << QStringLiteral(" 10.2.3.4 ") << true << true;
        QTest::newRow("192.168") << QStringLiteral("192.168.1.4") << true << true;
        QTest::newRow("192.169") << QStringLiteral("192.169.1.4") << false << false;
        QTest::newRow("172.15") << QStringLiteral("172.15.0.1") << false << false;
        QTest::newRow("172.16") << QStringLiteral("172.16.0.1") << false << true;
        QTest::newRow("172.31") << QStringLiteral("172.31.255.255") << false << true;
        QTest::newRow("172.32") << QStringLiteral("172.32.0.1") << false << false;
        QTest::newRow("link-local") << QStringLiteral("169.254.3.3") << false << false;
        QTest::newRow("public") << QStringLiteral("8.8.8.8") << false << false;
    }
    void addressClasses()
    {
        QFETCH(QString, address);
        QFETCH(bool, preferred);
        QFETCH(bool, isPrivate);
        QCOMPARE(LanHostPicker::isPreferredLanIpv4(address), preferred);
        QCOMPARE(LanHostPicker::isPrivateIpv4(address), isPrivate);
    }

    void pick_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<std::optional<QString>>("override");
        QTest::addColumn<std::optional<QString>>("picked");
        const auto some = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
        // Ranking: a valid override wins, then the first preferred candidate in list order, then a
        // private one, then any other non-loopback, non-blank address. Loopback and blank
        // candidates are never chosen.
        QTest::newRow("lan beats docker")
            << QStringList{"127.0.0.1", "172.20.0.5", "192.168.1.4"} << kNone << some("192.168.1.4");
        QTest::newRow("private 172 beats other 172")
            << QStringList{"172.32.0.1", "172.20.0.5"} << kNone << some("172.20.0.5");
        QTest::newRow("anything rather than nothing")
            << QStringList{"169.254.3.3"} << kNone << some("169.254.3.3");
        QTest::newRow("none") << QStringList{} << kNone << kNone;
        QTest::newRow("only loopback and blanks") << QStringList{" 127.0.1.1", "  ", ""} << kNone << kNone;
        QTest::newRow("first preferred in order")
            << QStringList{"8.8.8.8", "10.0.0.2", "192.168.0.3"} << kNone << some("10.0.0.2");
        QTest::newRow("candidates trimmed") << QStringList{" 192.168.7.7 "} << kNone << some("192.168.7.7");
        // The override is trimmed and can win even when there are no candidates at all.
        QTest::newRow("dotted quad override wins")
            << QStringList{"10.0.0.2"} << some(" 192.168.50.2 ") << some("192.168.50.2");
        QTest::newRow("override without interfaces")
            << QStringList{} << some("192.168.50.2") << some("192.168.50.2");
        QTest::newRow("host name override ignored")
            << QStringList{"10.0.0.2"} << some("myhost.local") << some("10.0.0.2");
        QTest::newRow("blank override ignored") << QStringList{"10.0.0.2"} << some("  ") << some("10.0.0.2");
        QTest::newRow("five parts ignored")
            << QStringList{"10.0.0.2"} << some("1.2.3.4.5") << some("10.0.0.2");
        QTest::newRow("four digits ignored")
            << QStringList{"10.0.0.2"} << some("1.2.3.1000") << some("10.0.0.2");
        // The pattern is all it takes: the override is the user's word.
        QTest::newRow("out of range quad kept")
            << QStringList{"10.0.0.2"} << some("300.1.1.1") << some("300.1.1.1");
    }
    void pick()
    {
        QFETCH(QStringList, candidates);
        QFETCH(std::optional<QString>, override);
        QFETCH(std::optional<QString>, picked);
        QCOMPARE(LanHostPicker::pickAdvertiseIpv4(candidates, override), picked);
    }

    void localIpv4_data()
    {
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<Env>("env");
        QTest::addColumn<std::optional<QString>>("procVersion");
        QTest::addColumn<std::optional<QByteArray>>("powershell");
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::addColumn<bool>("asksWindows");
        const auto some = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
        const std::optional<QString> plainLinux =
            some("Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)");
        const std::optional<QString> wsl = some("Linux version 5.15.90.1-microsoft-standard-WSL2");
        const std::optional<QByteArray> noOutput;
        const QStringList wslInterfaces{"172.24.160.2"};
        QTest::newRow("plain linux") << QStringList{"172.20.0.5", "10.9.0.3"} << Env{} << plainLinux
                                     << noOutput << some("10.9.0.3") << false;
        QTest::newRow("unreadable proc")
            << QStringList{"10.9.0.3"} << Env{} << kNone << noOutput << some("10.9.0.3") << false;
        // On WSL, the Windows answer is trimmed of its trailing CRLF and replaces the interface
        // address.
        QTest::newRow("wsl windows answer wins")
            << wslInterfaces << Env{} << wsl << std::optional<QByteArray>("192.168.1.23\r\n")
            << some("192.168.1.23") << true;
        // Only the first whitespace-separated word of the answer is used. A kernel string
        // containing "(WSL)" also counts as WSL.
        QTest::newRow("wsl marker in upper case")
            << wslInterfaces << Env{} << some("Linux version 5.10 (WSL)")
            << std::optional<QByteArray>("  10.0.0.8  extra\n") << some("10.0.0.8") << true;
        // An answer that isn't a usable LAN address, or no answer at all, falls back to the
        // picker's interface choice, 172.24.160.2.
        QTest::newRow("wsl answer not a lan address")
            << wslInterfaces << Env{} << wsl << std::optional<QByteArray>("169.254.1.1\n")
            << some("172.24.160.2") << true;
        QTest::newRow("wsl answer garbage")
            << wslInterfaces << Env{} << wsl << std::optional<QByteArray>("Get-NetIPAddress : not found\n")
            << some("172.24.160.2") << true;
        QTest::newRow("wsl powershell missing")
            << wslInterfaces << Env{} << wsl << noOutput << some("172.24.160.2") << true;
        // TALLOWICK_ADVERTISE_HOST is checked before TALLOWICK_LAN_HOST.
        QTest::newRow("advertise host")
            << QStringList{"10.9.0.3"}
            << Env{{"TALLOWICK_ADVERTISE_HOST", "192.168.50.2"}, {"TALLOWICK_LAN_HOST", "192.168.60.2"}}
            << plainLinux << noOutput << some("192.168.50.2") << false;
        QTest::newRow("lan host when advertise host unset")
            << QStringList{"10.9.0.3"} << Env{{"TALLOWICK_LAN_HOST", "192.168.60.2"}} << plainLinux
            << noOutput << some("192.168.60.2") << false;
        // When the advertise variable is set but empty, the LAN variable isn't consulted. The
        // blank override is then ignored, and the interface address is used.
        QTest::newRow("set but empty advertise host shadows lan host")
            << QStringList{"10.9.0.3"}
            << Env{{"TALLOWICK_ADVERTISE_HOST", ""}, {"TALLOWICK_LAN_HOST", "192.168.60.2"}} << plainLinux
            << noOutput << some("10.9.0.3") << false;
        QTest::newRow("host name override ignored")
            << QStringList{"10.9.0.3"} << Env{{"TALLOWICK_ADVERTISE_HOST", "desk.local"}} << plainLinux
            << noOutput << some("10.9.0.3") << false;
        // No candidates and no override give nullopt; no process is run on a plain kernel.
        QTest::newRow("nothing at all") << QStringList{} << Env{} << plainLinux << noOutput << kNone << false;
    }
    void localIpv4()
    {
        QFETCH(QStringList, interfaces);
        QFETCH(Env, env);
        QFETCH(std::optional<QString>, procVersion);
        QFETCH(std::optional<QByteArray>, powershell);
        QFETCH(std::optional<QString>, picked);
        QFETCH(bool, asksWindows);
        QStringList ran;
        const LanHostPicker p = fakePlatform(interfaces, env, procVersion, powershell, &ran);
        QCOMPARE(await(p.localIpv4()), picked);
        // Non-WSL rows must never start a process.
        if (!asksWindows) {
            QVERIFY(ran.isEmpty());
            return;
        }
        // Pins the exact command: it asks for one IPv4 address matching 10.* or 192.168.*,
        // excluding 169.254.*, from the interface with the lowest metric.
        QCOMPARE(ran, (QStringList{
                          "powershell.exe", "-NoProfile", "-Command",
                          "Get-NetIPAddress -AddressFamily IPv4 | Where-Object { ($_.IPAddress -like '10.*' "
                          "-or $_.IPAddress -like '192.168.*') -and $_.IPAddress -notlike '169.254.*' } | "
                          "Sort-Object -Property InterfaceMetric | Select-Object -First 1 -ExpandProperty "
                          "IPAddress"}));
    }

    // The real process runner, with a fake "powershell.exe" first on PATH.
    void realRunnerWithFakePowershell_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<std::optional<QString>>("picked");
        // The script prints an address only when called with -NoProfile and -Command, so the
        // answer also proves those arguments reached it. The CRLF it prints must be trimmed.
        QTest::newRow("answers") << QByteArray(
                                        "#!/bin/sh\n[ \"$1\" = -NoProfile ] && [ \"$2\" = -Command ] && "
                                        "printf '192.168.4.4\\r\\n'\n")
                                 << std::optional<QString>(QStringLiteral("192.168.4.4"));
        // A non-zero exit gives no answer, so the interface address is used.
        QTest::newRow("fails") << QByteArray("#!/bin/sh\necho 'no such cmdlet' >&2\nexit 1\n")
                               << std::optional<QString>(QStringLiteral("172.24.160.2"));
    }
    void realRunnerWithFakePowershell()
    {
        QFETCH(QByteArray, script);
        QFETCH(std::optional<QString>, picked);
        QTemporaryDir bin;
        QFile f(bin.filePath(QStringLiteral("powershell.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        // Without the owner execute bit, the script can't be run from PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Put first on PATH, so this script is found before any real powershell.exe.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
        LanHostPicker p = fakePlatform({QStringLiteral("172.24.160.2")}, Env{},
                                       QStringLiteral("Linux version 5.15.90.1-microsoft-standard-WSL2"), {});
        // Replaces only the runner; interfaces, environment and /proc/version stay faked, so the
        // WSL path is taken.
        p.runProcess = &LanHostPicker::runProcessWithTimeout;
        const auto result = await(p.localIpv4());
        qputenv("PATH", oldPath);
        QCOMPARE(result, picked);
    }

    void realRunnerWithoutPowershell()
    {
        const QByteArray oldPath = qgetenv("PATH");
        QTemporaryDir empty;
        // PATH names only an empty directory, so the program can't be found.
        qputenv("PATH", empty.path().toLocal8Bit());
        auto f = LanHostPicker::runProcessWithTimeout(QStringLiteral("powershell.exe"), {});
        QVERIFY(QTest::qWaitFor([&] { return f.isFinished(); }, 20000));
        qputenv("PATH", oldPath);
        // A program that can't be started still finishes the future, with nullopt.
        QCOMPARE(f.result(), std::optional<QByteArray>());
    }
};

// No GUI is needed; this creates a QCoreApplication and runs the test class.
QTEST_GUILESS_MAIN(TestLanHostPicker)
#include "tst_lanhostpicker.moc"
