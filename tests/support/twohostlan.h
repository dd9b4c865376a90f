/*
 * runIpCommand runs one ip invocation and reports why it failed. TwoHostLan builds its namespace
 * and veth names from a prefix and the process id, so separate test processes get separate names.
 * setUp must succeed before either address is reachable; it stops at the first failing step and
 * leaves the message in error.
 */
#pragma once

// Two private test hosts on one link: two network namespaces joined by a veth
// pair, <subnet>.1 and <subnet>.2, each with a route for the limited
// broadcast. Needs root. The namespaces are always deleted again, which also
// removes the link. Nothing here touches the machine's real interfaces.

#include <QProcess>
#include <QStringList>

#include <unistd.h>

// Waits up to 20 s; a timeout, a crash or a nonzero exit counts as failure, and error then holds
// the command and its stderr.
inline bool runIpCommand(const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                QStringLiteral("ip %1: %2").arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError()));
        return false;
    }
    return true;
}

struct TwoHostLan
{
    QString nsA, nsB, vethA, vethB, subnet;
    bool created = false;
    QString error;

    explicit TwoHostLan(const QString &prefix, const QString &subnetBase)
        : subnet(subnetBase)
    {
        // With prefix "tl" and pid 4242 the names are "tl-a-4242", "tl-b-4242", "tla4242" and
        // "tlb4242".
        const QString pid = QString::number(::getpid());
        nsA = prefix + QStringLiteral("-a-") + pid;
        nsB = prefix + QStringLiteral("-b-") + pid;
        vethA = prefix + QStringLiteral("a") + pid;
        vethB = prefix + QStringLiteral("b") + pid;
    }
    QString addressA() const { return subnet + QStringLiteral(".1"); }
    QString addressB() const { return subnet + QStringLiteral(".2"); }

    bool setUp()
    {
        if (!runIpCommand({"netns", "add", nsA}, &error))
            return false;
        // Set as soon as the first namespace exists, so the destructor cleans up even when a later
        // step fails.
        created = true;
        // Order matters: each veth end must be moved into its namespace before the -n commands can
        // name it there.
        const QList<QStringList> steps{
            {"netns", "add", nsB},
            {"link", "add", vethA, "type", "veth", "peer", "name", vethB},
            {"link", "set", vethA, "netns", nsA},
            {"link", "set", vethB, "netns", nsB},
            {"-n", nsA, "link", "set", "lo", "up"},
            {"-n", nsB, "link", "set", "lo", "up"},
            {"-n", nsA, "addr", "add", addressA() + "/24", "dev", vethA},
            {"-n", nsB, "addr", "add", addressB() + "/24", "dev", vethB},
            {"-n", nsA, "link", "set", vethA, "up"},
            {"-n", nsB, "link", "set", vethB, "up"},
            {"-n", nsA, "route", "add", "255.255.255.255/32", "dev", vethA},
            {"-n", nsB, "route", "add", "255.255.255.255/32", "dev", vethB},
        };
        for (const QStringList &s : steps) {
            if (!runIpCommand(s, &error))
                return false;
        }
        return true;
    }
    ~TwoHostLan()
    {
        if (!created)
            return;
        runIpCommand({"netns", "del", nsA});
        runIpCommand({"netns", "del", nsB});
        // Failures here are ignored and do not touch error.
        runIpCommand({"link", "del", vethA});
    }
};
