// Discovery figures: how long a scan takes against its nominal length, and
// what reading an announcement costs against parsing the same bytes alone.

#include "models/discoveryadvertisement.h"
#include "services/landiscovery.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <cstdio>

using namespace tallowick;

namespace {

// Prints the value with three decimals, followed by its unit, the sample count and a detail note.
void line(const char *name, double value, const char *unit, int n, const QString &detail)
{
    std::printf("%s %.3f %s (n=%d, %s)\n", name, value, unit, n, qPrintable(detail));
    std::fflush(stdout);
}

void benchScan()
{
    LanDiscovery d;
    constexpr int runs = 3;
    // The nominal length is the query count times the gap plus the settle time, divided by 1000
    // for seconds; 3 queries 500 apart with 1000 to settle would give 2.5 s.
    const double nominal =
        (LanDiscovery::kQueryCount * LanDiscovery::kQueryGap + LanDiscovery::kScanSettle).count() / 1000.0;
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // discover returns a future; the loop below processes events, waiting up to 50 ms at a
        // time, until the future finishes.
        auto f = d.discover(DiscoveryAdvertisement::kDefaultPort);
        while (!f.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        total += t.nsecsElapsed() / 1e9;
    }
    // The mean of three scans, reported in seconds and as a ratio to the nominal length.
    const double mean = total / runs;
    line("discovery_scan_duration", mean, "s", runs, QStringLiteral("nominal %1 s").arg(nominal));
    line("discovery_scan_vs_nominal", mean / nominal, "ratio", runs, QStringLiteral("mean scan / nominal"));
}

void benchRead()
{
    DiscoveryAdvertisement ad;
    ad.deviceId = QStringLiteral("dev_0123456789abcdef");
    ad.deviceName = QStringLiteral("Study Desktop");
    ad.vaultId = QStringLiteral("usr_0123456789abcdef");
    ad.displayName = QStringLiteral("Me");
    ad.fingerprint = QStringLiteral("C0FFEE");
    ad.version = QStringLiteral("2.0.0-alpha.1");
    ad.role = QStringLiteral("desktop");
    ad.host = QStringLiteral("192.168.1.20");
    // Serialized once, so every read below gets the same bytes.
    const QByteArray payload = QByteArray::fromStdString(json::compact(ad.toWire()));
    const QHostAddress sender(QStringLiteral("192.168.1.20"));
    constexpr int n = 200000;
    LanDiscovery d;
    QElapsedTimer t;
    t.start();
    // Feeds the same announcement from the same sender 200000 times; the time per call is the
    // total nanoseconds divided by n.
    for (int i = 0; i < n; ++i)
        d.handleDatagram(payload, sender);
    const double ours = t.nsecsElapsed() / double(n);
    t.restart();
    size_t keys = 0;
    // The key counts are summed so that every parse result is used.
    for (int i = 0; i < n; ++i)
        keys +=
            json::parse(std::string_view(payload.constData(), size_t(payload.size())))->as_object().size();
    const double parseOnly = t.nsecsElapsed() / double(n);
    // Expects 11 keys in each parsed announcement and exactly one cached peer, since every
    // datagram names the same device; a mismatch is reported, but the figures still print.
    if (keys != size_t(n) * 11 || d.peerCache().size() != 1)
        std::fprintf(stderr, "unexpected datagram reading\n");
    line("discovery_datagram_read", ours, "ns", n,
         QStringLiteral("%1-byte announcement into the cache").arg(payload.size()));
    line("discovery_datagram_read_vs_parse", ours / parseOnly, "ratio", n,
         QStringLiteral("vs JSON parse of the same bytes, %1 ns").arg(parseOnly, 0, 'f', 0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The datagram read runs first, then the scans.
    benchRead();
    benchScan();
    return 0;
}
