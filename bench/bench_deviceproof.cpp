// What proving a device's identity adds to opening a sync connection. A real
// sync host is greeted over loopback by two clients, in alternating rounds:
// one speaking the plain handshake (hello, then hello_ack), the reference,
// and one whose key the host has pinned (hello, challenge, proof, then a
// hello_ack whose proof the client checks). Each round is a fresh WebSocket
// connection, timed from open() until the client may send notes. Run inside
// scripts/netns-run.

#include "database/tallowickdatabase.h"
#include "services/identityservice.h"
#include "services/signingkey.h"
#include "sync/synchost.h"
#include "sync/syncproof.h"
#include "sync/syncwire.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tallowick;

namespace {

// Measured rounds; each round makes one plain handshake and one proving handshake.
constexpr int kRounds = 300;
// Both device ids are marked trusted in main; only the proving id also gets a pinned key.
const QString kPlainId = QStringLiteral("dev_0123456789abcdef");
const QString kProvingId = QStringLiteral("dev_fedcba9876543210");
// A fixed hex seed, so the proving key is the same in every run.
const QString kProvingSeed =
    QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");

// Listens on port 0 so the system picks a free port, then closes the probe so the sync host can
// listen on that port.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

QString textOf(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    // Returns an empty string when the key is absent or its value is not a string.
    return v && v->is_string() ? json::toQString(v->get_string()) : QString();
}

// One handshake; the elapsed milliseconds, or a negative value on failure.
double handshake(int port, const QString &vaultId, const QString &hostId, const SigningKey *key)
{
    // The socket and the loop both live for one call, so every handshake uses a new connection.
    QWebSocket ws;
    QEventLoop loop;
    bool ok = false;
    // Each handshake gets a new client nonce, which goes into the hello and into both transcripts.
    const QString clientNonce = syncproof::freshNonce();
    QObject::connect(&ws, &QWebSocket::connected, [&] {
        boost::json::object hello;
        hello.emplace("deviceId", json::fromQString(key ? kProvingId : kPlainId));
        hello.emplace("deviceName", "Bench");
        hello.emplace("vaultId", json::fromQString(vaultId));
        hello.emplace("fingerprint", "ABCDEF");
        hello.emplace("appVersion", "2.0.0-alpha.1");
        // Only the proving client sends signKey and nonce; the plain hello leaves them out.
        if (key) {
            hello.emplace("signKey", json::fromQString(key->publicKeyHex()));
            hello.emplace("nonce", json::fromQString(clientNonce));
        }
        ws.sendTextMessage(syncwire::encode(QStringLiteral("hello"), hello));
    });
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &text) {
        std::string error;
        const auto envelope = syncwire::decode(text, error);
        // Messages that fail to decode are ignored, and the 5 s timer still ends the wait.
        if (!envelope)
            return;
        const QString event = syncwire::eventOf(*envelope);
        const boost::json::object *data = syncwire::dataOf(*envelope);
        // A challenge is answered only when a key is given: the client signs a client-role
        // transcript of both device ids, the vault id, its own nonce and the nonce from the
        // challenge.
        if (event == syncproof::kChallengeEvent && key && data) {
            boost::json::object proof;
            proof.emplace("signature", json::fromQString(key->signHex(syncproof::transcript(
                                           syncproof::Role::client, kProvingId, hostId, vaultId, clientNonce,
                                           textOf(*data, "nonce")))));
            ws.sendTextMessage(syncwire::encode(syncproof::kProofEvent, proof));
        } else if (event == QLatin1String("hello_ack") && data) {
            // Without a key, any hello_ack counts as success. With a key, ok needs the host's
            // proof to verify against a host-role transcript built with the nonce carried in
            // hello_ack.
            ok = !key ||
                 SigningKey::verifyHex(textOf(*data, "signKey"),
                                       syncproof::transcript(syncproof::Role::host, kProvingId, hostId,
                                                             vaultId, clientNonce, textOf(*data, "nonce")),
                                       textOf(*data, "proof"));
            loop.quit();
        } else if (event == QLatin1String("error")) {
            loop.quit();
        }
    });
    // Caps a handshake at 5 s; the timer is tied to the loop, so it cannot fire after the call
    // returns.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    // Timing starts before open(), so connection setup is included.
    timer.start();
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ws.abort();
    // A failure returns -1, so the caller can tell it apart from a real time.
    return ok ? ms : -1.0;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Sorts a copy and takes index p × (n − 1), rounded down: with 300 values, 0.5 picks index 149
    // and 0.9 picks index 269.
    return values[size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    IdentityService identity(db->prefs());
    identity.init(QStringLiteral("Bench Host"), QStringLiteral("desktop"));
    const auto provingKey = SigningKey::fromSeedHex(kProvingSeed);
    identity.trustPeerManual(kPlainId, QStringLiteral("Plain"), QStringLiteral("ABCDEF"));
    identity.trustPeerManual(kProvingId, QStringLiteral("Proving"), QStringLiteral("ABCDEF"));
    // Pins the public key derived from the fixed seed for the proving device only; the plain
    // device has no pinned key.
    identity.pinPeerKey(kProvingId, provingKey->publicKeyHex());
    const int port = freePort();
    SyncHost host;
    // The empty callback drops whatever data arrives; the benchmark only opens connections.
    host.start(
        &identity, [](const boost::json::object &) {}, port);

    const QString vaultId = identity.vault().vaultId;
    const QString hostId = identity.device().deviceId;
    std::vector<double> plain, proven;
    // A few unmeasured rounds warm up sockets, allocators and the library.
    for (int i = 0; i < 20; ++i) {
        handshake(port, vaultId, hostId, nullptr);
        handshake(port, vaultId, hostId, &*provingKey);
    }
    // Plain and proving handshakes alternate within each round, so drift in machine load falls on
    // both series alike.
    for (int i = 0; i < kRounds; ++i) {
        const double a = handshake(port, vaultId, hostId, nullptr);
        const double b = handshake(port, vaultId, hostId, &*provingKey);
        // One failed handshake in any measured round stops the run with exit code 1.
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "handshake failed in round %d\n", i);
            return 1;
        }
        plain.push_back(a);
        proven.push_back(b);
    }
    const double plainMedian = percentile(plain, 0.5);
    const double provenMedian = percentile(proven, 0.5);
    std::printf("handshake_plain_median %.3f ms (n=%d, fresh loopback WebSocket, hello -> hello_ack)\n",
                plainMedian, kRounds);
    std::printf("handshake_proven_median %.3f ms (n=%d, hello -> challenge -> proof -> hello_ack + its proof "
                "checked)\n",
                provenMedian, kRounds);
    std::printf("handshake_plain_p90 %.3f ms (n=%d)\n", percentile(plain, 0.9), kRounds);
    std::printf("handshake_proven_p90 %.3f ms (n=%d)\n", percentile(proven, 0.9), kRounds);
    // The added cost is the difference between the two medians, not the median of the per-round
    // differences.
    std::printf("handshake_added_by_proof_median %.3f ms (n=%d, target under 5 ms)\n",
                provenMedian - plainMedian, kRounds);
    // A ratio of medians: 2.40 ms over 1.60 ms prints 1.50 x.
    std::printf("handshake_proven_vs_plain %.2f x (n=%d, medians)\n", provenMedian / plainMedian, kRounds);
    host.stop();
    return 0;
}
