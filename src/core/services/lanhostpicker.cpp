/*
 * Picks the IPv4 address to advertise from up to three sources: an environment override, the
 * interface addresses and, inside WSL, the address Windows reports through PowerShell. localIpv4
 * gathers them through the replaceable reader, lister and runner members and hands them to
 * pickAdvertiseIpv4. That ranks 10.* and 192.168.* first, then 172.16–31.*, then any non-loopback
 * address. The Windows query runs through runProcessWithTimeout, whose future settles with
 * whichever comes first: the output, a start failure or the timeout.
 */
#include "lanhostpicker.h"

#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

namespace tallowick {

// Keeps 10.* and 192.168.* addresses, excludes 169.254.*, orders the rest by interface metric and
// prints only the first.
const QString LanHostPicker::kWindowsAddressCommand = QStringLiteral(
    "Get-NetIPAddress -AddressFamily IPv4 | Where-Object { ($_.IPAddress -like '10.*' -or $_.IPAddress -like "
    "'192.168.*') -and $_.IPAddress -notlike '169.254.*' } | Sort-Object -Property InterfaceMetric | "
    "Select-Object -First 1 -ExpandProperty IPAddress");

namespace {

bool isDottedQuad(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    return re.match(text).hasMatch();
}

} // namespace

bool LanHostPicker::isPreferredLanIpv4(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || a.startsWith(QLatin1String("127.")))
        return false;
    // True only for 10.* or 192.168.* after trimming whitespace.
    return a.startsWith(QLatin1String("10.")) || a.startsWith(QLatin1String("192.168."));
}

bool LanHostPicker::isPrivateIpv4(const QString &address)
{
    if (isPreferredLanIpv4(address))
        return true;
    const QString a = address.trimmed();
    if (a.isEmpty() || a.startsWith(QLatin1String("127.")))
        return false;
    static const QRegularExpression re(QStringLiteral("^172\\.(\\d+)\\."));
    const auto m = re.match(a);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const int second = m.captured(1).toInt(&ok);
    return ok && second >= 16 && second <= 31;
}

std::optional<QString> LanHostPicker::pickAdvertiseIpv4(const QStringList &candidates,
                                                        const std::optional<QString> &override)
{
    if (override) {
        const QString o = override->trimmed();
        // A dotted-quad override wins even if no interface carries it. A blank or malformed
        // override falls through to the candidates.
        if (!o.isEmpty() && isDottedQuad(o))
            return o;
    }
    QStringList usable;
    for (const QString &c : candidates) {
        const QString t = c.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("127.")))
            usable.append(t);
    }
    if (usable.isEmpty())
        return std::nullopt;
    for (const QString &c : std::as_const(usable)) {
        if (c.startsWith(QLatin1String("10.")) || c.startsWith(QLatin1String("192.168.")))
            return c;
    }
    // After the loop above finds nothing, no usable candidate is 10.* or 192.168.*, so only
    // 172.16–31.* can match here.
    for (const QString &c : std::as_const(usable)) {
        if (isPrivateIpv4(c))
            return c;
    }
    return usable.first();
}

QFuture<std::optional<QString>> LanHostPicker::localIpv4() const
{
    std::optional<QString> override = environment("TALLOWICK_ADVERTISE_HOST");
    // A set-but-empty TALLOWICK_ADVERTISE_HOST still counts as present, so TALLOWICK_LAN_HOST is
    // not read. pickAdvertiseIpv4 then ignores the empty override.
    if (!override)
        override = environment("TALLOWICK_LAN_HOST");
    const QStringList interfaces = interfaceAddresses();
    if (!isWsl())
        return QtFuture::makeReadyFuture(pickAdvertiseIpv4(interfaces, override));
    // The continuation captures copies of the interfaces and override, not the picker.
    return windowsLanIpv4().then([interfaces, override](std::optional<QString> windows) {
        QStringList candidates = interfaces;
        if (windows)
            candidates.prepend(*windows);
        return pickAdvertiseIpv4(candidates, override);
    });
}

bool LanHostPicker::isWsl() const
{
    // An unreadable file, as on systems without /proc, means not WSL.
    const auto text = readTextFile(QStringLiteral("/proc/version"));
    if (!text)
        return false;
    const QString lower = text->toLower();
    return lower.contains(QLatin1String("microsoft")) || lower.contains(QLatin1String("wsl"));
}

QFuture<std::optional<QString>> LanHostPicker::windowsLanIpv4() const
{
    const QStringList args{QStringLiteral("-NoProfile"), QStringLiteral("-Command"), kWindowsAddressCommand};
    return runProcess(QStringLiteral("powershell.exe"), args).then([](std::optional<QByteArray> out) {
        if (!out)
            return std::optional<QString>();
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        // Only the first whitespace-separated token counts. Empty output splits to an empty token,
        // which fails the checks and yields nothing.
        const QString first = QString::fromUtf8(*out).trimmed().split(blanks).value(0);
        if (isDottedQuad(first) && isPreferredLanIpv4(first))
            return std::optional<QString>(first);
        return std::optional<QString>();
    });
}

std::optional<QString> LanHostPicker::readTextFileFromDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

QFuture<std::optional<QByteArray>> LanHostPicker::runProcessWithTimeout(const QString &program,
                                                                        const QStringList &arguments)
{
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> future = promise->future();
    // The first caller settles the promise. Later calls from the timeout, finished or error paths
    // see it finished and return.
    auto settle = [promise](std::optional<QByteArray> result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(result));
        promise->finish();
    };

    // The process object deletes itself once it has ended (or failed to
    // start); a timed-out process is killed first, so nothing ever waits.
    auto *process = new QProcess;
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // The timer is a child of the process and is deleted with it. After the kill, the finished
    // signal finds the future settled and only schedules deletion.
    QObject::connect(timer, &QTimer::timeout, process, [process, settle] {
        settle(std::nullopt);
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, settle](int, QProcess::ExitStatus status) {
                         // A normal exit returns stdout whatever the exit code; a crash or kill
                         // returns nothing.
                         if (status == QProcess::NormalExit)
                             settle(process->readAllStandardOutput());
                         else
                             settle(std::nullopt);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError e) {
        // Only FailedToStart is handled here, because Qt emits no finished signal for it. Other
        // errors are followed by finished, which settles and cleans up.
        if (e != QProcess::FailedToStart)
            return;
        settle(std::nullopt);
        process->deleteLater();
    });
    // A null stdin means a child that reads input sees end-of-file at once instead of waiting out
    // the timeout.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
    timer->start(kProcessTimeout);
    return future;
}

QStringList LanHostPicker::listInterfaceIpv4()
{
    QStringList out;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            out.append(a.toString());
    }
    return out;
}

std::optional<QString> LanHostPicker::readEnvironment(const char *name)
{
    // Keeps "unset" apart from "set to empty", which localIpv4 relies on when choosing between the
    // two variables.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace tallowick
