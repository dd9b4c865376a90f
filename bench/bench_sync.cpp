// Catch-up of a 10,000-note vault (about 1 KB per note) between two sync
// services over loopback: from the client's connect until both vaults hold
// every note and no note is dirty. The same-run reference is a plain
// WebSocket echo of the same dump text. Run inside scripts/netns-run.

#include "benchtext.h"
#include "database/tallowickdatabase.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"
#include "sync/syncwire.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tallowick;

namespace {

// Every round builds both vaults afresh, so three rounds mean three full catch-ups of 10,000
// notes.
constexpr int kNotes = 10000;
constexpr int kRounds = 3;

// Listening on port 0 lets the system pick an unused port; it is read and the probe closed so the
// device can take the port itself.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// One sync device with its own vault in a temporary directory; the port member is filled by
// freePort before the constructor body runs, so it is ready when written to the prefs.
struct Device
{
    QTemporaryDir dir;
    std::unique_ptr<TallowickDatabase> db;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<IdentityService> identity;
    std::unique_ptr<SyncService> sync;
    int port = freePort();

    Device(const QString &name, const QString &role, const std::optional<VaultIdentity> &vault = std::nullopt)
    {
        db = TallowickDatabase::open(dir.path());
        // The two devices belong to one person's vault.
        if (vault)
            db->prefs().setText(IdentityService::kVaultKey,
                                QString::fromStdString(json::compact(vault->toJson())));
        settings = std::make_unique<SettingsService>(db->prefs());
        settings->init();
        identity = std::make_unique<IdentityService>(db->prefs());
        identity->init(name, QStringLiteral("desktop"));
        // The LAN port and device role go into prefs before the SyncService is constructed over
        // the same database.
        db->prefs().setInt(SettingsService::kLanPortKey, port);
        db->prefs().setText(SettingsService::kDeviceRoleKey, role);
        sync = std::make_unique<SyncService>(*db);
        sync->attach(identity.get(), settings.get());
    }
    // Sync was attached with raw pointers to identity and settings, so it is disposed and released
    // here before those and the database are destroyed.
    ~Device()
    {
        sync->dispose();
        sync.reset();
    }
    // Counts notes still marked dirty by scanning every note in the vault.
    int dirty() const
    {
        int n = 0;
        for (const auto &note : db->allNotes())
            n += note->dirty ? 1 : 0;
        return n;
    }
};

void fill(TallowickDatabase &db)
{
    // The generator starts from the same seed on each call; tags cycle over seven ids, so note 9
    // gets "tag-2".
    QRandomGenerator rng(20261216);
    QList<NotePtr> notes;
    for (int i = 0; i < kNotes; ++i) {
        NoteCreateOptions o;
        o.tagIds = {QStringLiteral("tag-%1").arg(i % 7)};
        notes.append(std::make_shared<Note>(Note::create(benchWords(rng, 40), benchWords(rng, 620), o)));
    }
    db.putNotesBulk(notes);
}

// Runs the event loop until done() holds, checking after every vault
// revision of either device (and now and then, in case none comes).
bool waitUntil(const std::function<bool()> &done, TallowickDatabase *a, TallowickDatabase *b, int timeoutMs)
{
    // The loop quits on each revision of either vault or on each 20 ms tick, and done() is checked
    // again after every wake; the timeout is only checked between wakes, so it can run past by one
    // wake.
    QEventLoop loop;
    QObject::connect(a, &TallowickDatabase::revisionChanged, &loop, &QEventLoop::quit);
    QObject::connect(b, &TallowickDatabase::revisionChanged, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        loop.exec();
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One catch-up round; the elapsed milliseconds, or a negative value on failure.
double catchUpRound(qint64 &dumpBytes, QString &dumpText)
{
    Device host(QStringLiteral("Bench Host"), QStringLiteral("desktop"));
    Device client(QStringLiteral("Bench Client"), QStringLiteral("client"), host.identity->vault());
    fill(*host.db);
    host.identity->trustPeerManual(client.identity->device().deviceId, QStringLiteral("c"),
                                   client.identity->device().fingerprint());
    client.identity->trustPeerManual(host.identity->device().deviceId, QStringLiteral("h"),
                                     host.identity->device().fingerprint());
    // Both bootstraps are waited on synchronously; without hosting on the host the round fails at
    // once with -1.
    host.sync->bootstrap().waitForFinished();
    client.sync->bootstrap().waitForFinished();
    if (!host.sync->isHosting())
        return -1;
    {
        // The reference dump is the host's notes in one wire-encoded note_batch, built before the
        // timer starts; its size is taken in UTF-8 bytes.
        boost::json::array notes;
        for (const auto &n : host.db->allNotes())
            notes.emplace_back(n->toJson());
        dumpText = syncwire::encode(QStringLiteral("note_batch"), boost::json::object{{"notes", notes}});
        dumpBytes = dumpText.toUtf8().size();
    }
    QElapsedTimer t;
    t.start();
    client.sync->connectManualTrusted(QStringLiteral("127.0.0.1:%1").arg(host.port),
                                      host.identity->device().deviceId, QStringLiteral("Bench Host"));
    // Done when the client holds all 10,000 notes and neither vault has a dirty note left, with 60
    // s allowed.
    const bool ok = waitUntil(
        [&] { return client.db->noteCount() == kNotes && host.dirty() == 0 && client.dirty() == 0; },
        host.db.get(), client.db.get(), 60000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!ok) {
        // On failure both sides' connection state, last message and dirty counts go to stderr to
        // show where the catch-up stopped.
        std::fprintf(stderr, "host: %s \"%s\", %d dirty; client: %s \"%s\", %lld notes, %d dirty\n",
                     qPrintable(syncConnectionStateName(host.sync->state())),
                     qPrintable(host.sync->message().value_or(QString())), host.dirty(),
                     qPrintable(syncConnectionStateName(client.sync->state())),
                     qPrintable(client.sync->message().value_or(QString())),
                     (long long)client.db->noteCount(), client.dirty());
        return -1;
    }
    return ms;
}

double echoRound(const QString &text)
{
    // A loopback echo server on a system-chosen port; each accepted socket is parented to the
    // server, so it is deleted with it, and sends every text message straight back.
    QWebSocketServer server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QWebSocketServer::newConnection, [&server] {
        QWebSocket *peer = server.nextPendingConnection();
        peer->setParent(&server);
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                         [peer](const QString &m) { peer->sendTextMessage(m); });
    });
    QWebSocket client;
    QEventLoop loop;
    QObject::connect(&client, &QWebSocket::connected, &loop, &QEventLoop::quit);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    // Blocks until the client is connected, with no timeout of its own.
    loop.exec();
    bool echoed = false;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &loop, [&](const QString &m) {
        // A reply counts as an echo only when it is as long as the text sent.
        echoed = m.size() == text.size();
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    client.sendTextMessage(text);
    // If no reply comes within 60 s the loop quits with echoed still false, and the round returns
    // -1.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    return echoed ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<double> syncMs;
    std::vector<double> echoMs;
    qint64 bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        QString text;
        // The dump size is overwritten each round, so the one reported is the last round's.
        const double s = catchUpRound(bytes, text);
        if (s < 0) {
            std::fprintf(stderr, "catch-up round %d did not finish\n", round);
            return 1;
        }
        syncMs.push_back(s);
        const double e = echoRound(text);
        if (e < 0) {
            std::fprintf(stderr, "echo round %d did not finish\n", round);
            return 1;
        }
        echoMs.push_back(e);
    }
    const double sync = median(syncMs);
    const double echo = median(echoMs);
    // The dump size is divided by 1024 in integer arithmetic, so a partial KB is dropped.
    const QString detail = QStringLiteral("median of %1, dump %2 KB").arg(kRounds).arg(bytes / 1024);
    std::printf("sync_catch_up_10k %.1f ms (n=%d, %s, target < 3000 ms)\n", sync, kNotes, qPrintable(detail));
    // Notes per second from the median: 10000 / (2000 ms / 1000) gives 5000 notes/s.
    std::printf("sync_catch_up_rate %.0f notes/s (n=%d, %s)\n", kNotes / (sync / 1000.0), kNotes,
                qPrintable(detail));
    std::printf("ws_echo_same_bytes %.1f ms (n=%d, %s, one round trip of the dump text)\n", echo, kNotes,
                qPrintable(detail));
    // Above 1 means the catch-up takes longer than one echo round trip of the same bytes.
    std::printf("sync_catch_up_vs_echo %.2f x (n=%d, %s)\n", sync / echo, kNotes, qPrintable(detail));
    std::fflush(stdout);
    return 0;
}
