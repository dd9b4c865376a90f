// Moving inventory search over a generated vault of 2,000 vessels with 20
// items each, beside a plain case-insensitive substring scan of the same
// texts measured in the same run.

#include "benchvessels.h"
#include "database/tallowickdatabase.h"
#include "moving/movingpackage.h"
#include "moving/movingrepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

QList<NotePtr> generatedVessels()
{
    QRandomGenerator rng(20261216);
    return benchVessels(rng);
}

// The reference: the same four texts of every vessel, matched without the
// repository's vessel checks and lower-cased copies.
int plainScan(const QList<NotePtr> &notes, const QString &q)
{
    int hits = 0;
    for (const NotePtr &n : notes) {
        if (n->fields.value(QStringLiteral("path_index")).contains(q, Qt::CaseInsensitive) ||
            n->title.contains(q, Qt::CaseInsensitive) ||
            n->fields.value(QStringLiteral("room")).contains(q, Qt::CaseInsensitive) ||
            n->body.contains(q, Qt::CaseInsensitive))
            ++hits;
    }
    return hits;
}

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double minMs(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    const QList<NotePtr> vessels = generatedVessels();
    db->putNotesBulk(vessels);
    MovingRepository repo(*db);

    struct Query
    {
        const char *name;
        QString text;
    };
    const Query queries[] = {{"item", QStringLiteral("kettle 42")},
                             {"room", QStringLiteral("garage")},
                             {"path", QStringLiteral("Bin77-Bag3")},
                             {"miss", QStringLiteral("zeppelin")}};
    constexpr int kRounds = 31;
    for (const Query &q : queries) {
        std::vector<double> ours, plain;
        qsizetype hits = 0;
        int plainHits = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer t;
            t.start();
            hits = repo.search(q.text).size();
            ours.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            plainHits = plainScan(vessels, q.text.trimmed());
            plain.push_back(t.nsecsElapsed() / 1e6);
        }
        // The median is the figure; the minimum shows the cost without the
        // scheduler's interruptions on a shared machine.
        const double a = medianMs(ours), b = medianMs(plain);
        std::printf(
            "moving_search_%s %.3f ms (n=%d, median; min %.3f ms; %lld hits of %lld vessels x %d items; "
            "plain substring scan median %.3f ms, min %.3f ms, %d hits; ratio %.1fx)\n",
            q.name, a, kRounds, minMs(ours), (long long)hits, (long long)vessels.size(), kBenchItems, b,
            minMs(plain), plainHits, a / b);
        std::fflush(stdout);
    }
    return 0;
}
