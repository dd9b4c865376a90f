#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tallowick {

// Chooses the IPv4 address this device advertises, so that peers on the LAN
// can reach it. Inside WSL the Linux side only sees a NAT address; Windows is
// asked for its own LAN address, which then wins. The platform facilities are
// members so tests can stand in a fake "/proc/version", fake interfaces and a
// fake "powershell.exe".
class LanHostPicker
{
public:
    // The exact command the Windows side runs; it prints one address or nothing.
    static const QString kWindowsAddressCommand;

    // Text of a file, or nothing when it cannot be read.
    using TextFileReader = std::function<std::optional<QString>(const QString &path)>;
    // Runs a program without blocking the event loop; the future carries its
    // standard output, or nothing when it could not run.
    using ProcessRunner = std::function<QFuture<std::optional<QByteArray>>(const QString &program,
                                                                           const QStringList &arguments)>;
    // The IPv4 addresses of the network interfaces, loopback excluded, in the
    // order the platform lists them.
    using InterfaceLister = std::function<QStringList()>;
    // An environment variable, or nothing when it is not set.
    using EnvironmentReader = std::function<std::optional<QString>(const char *name)>;

    TextFileReader readTextFile = &readTextFileFromDisk;
    ProcessRunner runProcess = &runProcessWithTimeout;
    InterfaceLister interfaceAddresses = &listInterfaceIpv4;
    EnvironmentReader environment = &readEnvironment;

    static bool isPreferredLanIpv4(const QString &address);
    static bool isPrivateIpv4(const QString &address);
    static std::optional<QString> pickAdvertiseIpv4(const QStringList &candidates,
                                                    const std::optional<QString> &override);

    // "TALLOWICK_ADVERTISE_HOST", else "TALLOWICK_LAN_HOST"; a dotted quad
    // there wins over every interface.
    QFuture<std::optional<QString>> localIpv4() const;
    bool isWsl() const;
    QFuture<std::optional<QString>> windowsLanIpv4() const;

    static std::optional<QString> readTextFileFromDisk(const QString &path);
    static QFuture<std::optional<QByteArray>> runProcessWithTimeout(const QString &program,
                                                                    const QStringList &arguments);
    static QStringList listInterfaceIpv4();
    static std::optional<QString> readEnvironment(const char *name);

    // A Windows side that never answers must not stall whoever waits for the address.
    static constexpr std::chrono::milliseconds kProcessTimeout{10000};
};

} // namespace tallowick
