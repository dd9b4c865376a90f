// Programmer API throughput over loopback with a 10,000-note vault, measured
// with wrk (8 connections), beside a trivial Qt HTTP server answering a
// constant in the same run.

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "debug/debugcommandbus.h"
#include "debug/debughttpserver.h"
#include "moving/movingrepository.h"
#include "registry/debugproviders.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>

using namespace tallowick;

namespace {

// The reference: the same HTTP machinery answering a fixed body.
class ConstantServer : public QAbstractHttpServer
{
protected:
    // Answers every request with the same JSON body and status 200, then returns true, so each
    // request counts as handled.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket)
            .write(QByteArray("{\"ok\":true}"), {{"Content-Type", "application/json"}},
                   QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    // Left empty, since handleRequest above returns true for every request.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

// Figures from one wrk run; requestsPerSecond stays 0 and p99 stays empty when wrk's output does
// not contain them.
struct WrkResult
{
    double requestsPerSecond = 0;
    QString p99;
};

WrkResult runWrk(quint16 port, const QString &path, const QString &script)
{
    QProcess wrk;
    // Two wrk threads, 8 open connections, a 5 s run, and --latency so the percentile table with
    // its 99% row is printed.
    QStringList args{"-t2", "-c8", "-d5s", "--latency"};
    if (!script.isEmpty())
        args << "-s" << script;
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    QEventLoop loop;
    QObject::connect(&wrk, &QProcess::finished, &loop, &QEventLoop::quit);
    // Quitting on errorOccurred as well as finished means a wrk that cannot start still ends the
    // wait, with empty output.
    QObject::connect(&wrk, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    wrk.start(QStringLiteral("wrk"), args);
    loop.exec(); // the servers under test run on this loop meanwhile
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    WrkResult r;
    // Matches wrk's summary line: "Requests/sec:  51234.56" gives 51234.56.
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    if (rps.hasMatch())
        r.requestsPerSecond = rps.captured(1).toDouble();
    // Matches the 99% row of the latency table and keeps its unit: "99%    1.84ms" gives "1.84ms".
    const auto p99 = QRegularExpression(QStringLiteral("\\s99%\\s+([0-9.]+\\w+)")).match(out);
    if (p99.hasMatch())
        r.p99 = p99.captured(1);
    // A zero rate means the pattern was not found, so both of wrk's output streams are printed to
    // show why.
    if (r.requestsPerSecond == 0)
        std::fprintf(stderr, "wrk said: %s %s\n", qPrintable(out), qPrintable(wrk.readAllStandardError()));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // QTemporaryDir removes its directory when main ends, so each run starts on an empty vault.
    auto db = TallowickDatabase::open(dir.path());
    {
        QList<NotePtr> notes;
        // Each body is 900 copies of one letter cycling through a to z: note 27 gets 900 'b's,
        // because 27 % 26 is 1.
        for (int i = 0; i < 10000; ++i)
            notes.append(std::make_shared<Note>(
                Note::create(QStringLiteral("note %1").arg(i), QString(900, QChar(u'a' + i % 26)))));
        // The vault is filled in one bulk call before any server starts, so building it is outside
        // every measured run.
        db->putNotesBulk(notes);
    }
    ServiceRegistry registry(*db);
    // Both repositories are built over the same database whose note count is read later, so notes
    // created through the API show up in db->noteCount().
    registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*db));
    registry.override(movingRepositoryProvider, std::make_shared<MovingRepository>(*db));
    registry.read(debugCommandBusProvider);
    // Port 0 lets the system choose a free port, which is read back on the next line; there is no
    // token and lan is off.
    startTallowickDebugHttp(DebugHttpConfig{.token = std::nullopt, .lan = false, .port = 0});
    const quint16 apiPort = DebugHttpServer::current()->port();

    ConstantServer constant;
    // Parented to the constant server, so Qt deletes it together with that server.
    auto *tcp = new QTcpServer(&constant);
    // Also uses port 0; the chosen port is read through tcp->serverPort() when the reference run
    // starts.
    tcp->listen(QHostAddress::LocalHost, 0);
    constant.bind(tcp);

    // The Lua script turns wrk's requests into JSON POSTs with a fixed title and body; only the
    // create run uses it.
    const QString script = dir.filePath(QStringLiteral("post.lua"));
    {
        // The QFile closes at the end of this block, so the script is complete on disk before wrk
        // reads it.
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("wrk.method = \"POST\"\nwrk.body = '{\"title\":\"bench\",\"body\":\"from wrk\"}'\n"
                "wrk.headers[\"Content-Type\"] = \"application/json\"\n");
    }

    // The runs go one after another on this thread: first the reference, then health, then create.
    const WrkResult reference = runWrk(tcp->serverPort(), QStringLiteral("/"), QString());
    const WrkResult health = runWrk(apiPort, QStringLiteral("/api/v1/cmd/health"), QString());
    // The create run is measured by the change in stored notes: 10000 before and 62000 after gives
    // 52000 created.
    const qsizetype before = db->noteCount();
    const WrkResult create = runWrk(apiPort, QStringLiteral("/api/v1/cmd/notes.create"), script);
    const qsizetype created = db->noteCount() - before;

    std::printf("api_reference_constant %.0f req/s (n=8 connections, p99 %s, trivial Qt HTTP server)\n",
                reference.requestsPerSecond, qPrintable(reference.p99));
    // std::max keeps the ratio finite when the reference run reports 0; 40000 req/s against a
    // reference of 80000 prints 0.50x.
    std::printf("api_health %.0f req/s (n=8 connections, p99 %s, %.2fx of reference)\n",
                health.requestsPerSecond, qPrintable(health.p99),
                health.requestsPerSecond / std::max(1.0, reference.requestsPerSecond));
    std::printf("api_notes_create %.0f req/s (n=8 connections, p99 %s, %.2fx of reference, %lld notes stored "
                "into a vault of 10000)\n",
                create.requestsPerSecond, qPrintable(create.p99),
                create.requestsPerSecond / std::max(1.0, reference.requestsPerSecond), (long long)created);
    stopTallowickDebugHttp();
    return 0;
}
