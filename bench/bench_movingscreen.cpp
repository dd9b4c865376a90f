// The moving screens over a generated vault of 2,000 vessels with 20 items
// each: one "Where is it?" keystroke including the hits list update and its
// paint, beside the repository's raw search of the same text; and opening
// the packing wizard at a root holding 50 nested vessels, beside a bare
// list view over the same 51 paths. Both measured in the same run.

#include "benchvessels.h"
#include "database/tallowickdatabase.h"
#include "moving/movingpackage.h"
#include "moving/movingrepository.h"
#include "moving/movingscreen.h"
#include "moving/packingwizardscreen.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/syncproviders.h"
#include "shared/pagestack.h"
#include "sync/syncservice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

constexpr int kRounds = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TallowickFonts::loadAll();
    TallowickTheme::dark().apply(app);

    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    QRandomGenerator rng(20261216);
    QList<NotePtr> notes = benchVessels(rng);
    // The wizard's root: 10 bags of 4 pouches each, 50 nested vessels.
    auto big = std::make_shared<Note>(
        MovingPackage::createRoot(500, QStringLiteral("misc"), QStringLiteral("Hall")));
    MovingPackage(big).withItems(benchItems(rng));
    notes.append(big);
    QStringList bigPaths{MovingPackage(big).pathIndex()};
    for (int b = 1; b <= 10; ++b) {
        auto bag =
            std::make_shared<Note>(MovingPackage::createNest(QString(), QStringLiteral("bag"), *big, b));
        MovingPackage(bag).withItems(benchItems(rng));
        notes.append(bag);
        bigPaths.append(MovingPackage(bag).pathIndex());
        for (int p = 1; p <= 4; ++p) {
            auto pouch = std::make_shared<Note>(
                MovingPackage::createNest(QString(), QStringLiteral("pouch"), *bag, p));
            MovingPackage(pouch).withItems(benchItems(rng));
            notes.append(pouch);
            bigPaths.append(MovingPackage(pouch).pathIndex());
        }
    }
    db->putNotesBulk(notes);

    ServiceRegistry registry(*db);
    registry.override(syncServiceProvider, std::make_shared<SyncService>(*db));
    MovingRepository &repo = registry.read(movingRepositoryProvider);

    PageStack stack;
    auto *screen = new MovingScreen(registry);
    stack.addWidget(screen);
    stack.resize(1280, 800);
    stack.grab();

    // One keystroke: search, hits rows, the model update and the list's paint.
    const QStringList queries{QStringLiteral("k"), QStringLiteral("ke"), QStringLiteral("ket"),
                              QStringLiteral("kettle 4"), QStringLiteral("kettle 42")};
    std::vector<double> keyMs, rawMs;
    qsizetype hits = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &q : queries) {
            QElapsedTimer t;
            t.start();
            screen->searchField()->setText(q);
            screen->listView()->viewport()->grab();
            keyMs.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            hits = repo.search(q).size();
            rawMs.push_back(t.nsecsElapsed() / 1e6);
        }
        screen->searchField()->clear();
    }
    const double key = median(keyMs), raw = median(rawMs);
    std::printf(
        "moving_search_keystroke %.3f ms (n=%lld vessels x %d items, median of %d; last query %lld hits; "
        "raw repository search %.3f ms, ratio %.1fx; target 16 ms)\n",
        key, (long long)notes.size(), kBenchItems, int(keyMs.size()), (long long)hits, raw, key / raw);
    std::fflush(stdout);

    // Opening the wizard at the root with 50 nested vessels: made, laid out
    // and painted once.
    std::vector<double> openMs, bareMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        {
            auto *wizard = new PackingWizardScreen(*db, nullptr, big->uuid);
            stack.push(wizard);
            stack.grab();
            stack.pop();
        }
        openMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        {
            QStringListModel model(bigPaths);
            QListView view;
            view.setModel(&model);
            view.resize(1280, 800);
            view.grab();
        }
        bareMs.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double open = median(openMs), bare = median(bareMs);
    std::printf(
        "moving_wizard_open %.3f ms (n=%lld vessels in the vault, %lld in the root's tree, median of %d; "
        "bare QListView of the same paths %.3f ms, ratio %.1fx; target 50 ms)\n",
        open, (long long)notes.size(), (long long)bigPaths.size(), kRounds, bare, open / bare);
    std::fflush(stdout);
    return 0;
}
