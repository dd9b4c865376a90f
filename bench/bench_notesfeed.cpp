// The notes feed over a generated vault of 10,000 notes (~1 KB each): one
// search keystroke, opening the Notes tab, and the quiet reload after one
// note changes, each beside a same-run reference (a plain substring scan of
// the same notes; a bare list view over the same rows).

#include "benchtext.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "notes/noteslistscreen.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "services/notepushtarget.h"
#include "shared/pagestack.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

constexpr int kNotes = 10000;
constexpr int kRounds = 7;

struct NullPush : NotePushTarget
{
    void pushNote(const Note &) override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void line(const char *name, double value, const char *unit, const QString &detail)
{
    std::printf("%s %.3f %s (n=%d, %s)\n", name, value, unit, kNotes, qPrintable(detail));
    std::fflush(stdout);
}

QString reference(double ref, double ours, const char *what)
{
    return QStringLiteral("%1 %2 ms, ratio %3x")
        .arg(QLatin1String(what))
        .arg(ref, 0, 'f', 3)
        .arg(ours / ref, 0, 'f', 1);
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
    QList<NotePtr> generated;
    QStringList titles;
    for (int i = 0; i < kNotes; ++i) {
        auto note = std::make_shared<Note>(Note::create(benchWords(rng, 24), benchWords(rng, 1000)));
        generated.append(note);
        titles.append(note->title);
    }
    db->putNotesBulk(generated);
    NullPush push;
    ServiceRegistry registry(*db);
    registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*db, &push));
    NoteRepository &notes = registry.read(noteRepositoryProvider);

    // Opening the tab: the screen made, laid out and painted once.
    std::vector<double> openMs, bareMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        {
            PageStack stack;
            auto *screen = new NotesListScreen(registry);
            stack.addWidget(screen);
            stack.resize(720, 900);
            stack.grab();
        }
        openMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        {
            QStringListModel model(titles);
            QListView view;
            view.setUniformItemSizes(true);
            view.setModel(&model);
            view.resize(720, 900);
            view.grab();
        }
        bareMs.push_back(t.nsecsElapsed() / 1e6);
    }
    line("notes_tab_open", median(openMs), "ms", reference(median(bareMs), median(openMs), "bare QListView"));

    PageStack stack;
    auto *screen = new NotesListScreen(registry);
    stack.addWidget(screen);
    stack.resize(720, 900);
    stack.grab();

    // One keystroke: filter, model update and the first paint of the list.
    std::vector<double> keyMs, scanMs;
    const QStringList queries{QStringLiteral("g"), QStringLiteral("ga"), QStringLiteral("gar"),
                              QStringLiteral("garden r"), QStringLiteral("garden ri")};
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &q : queries) {
            QElapsedTimer t;
            t.start();
            screen->searchField()->setText(q);
            stack.grab();
            keyMs.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            int hits = 0;
            for (const NotePtr &n : std::as_const(generated))
                hits += n->title.toLower().contains(q) || n->body.toLower().contains(q);
            scanMs.push_back(t.nsecsElapsed() / 1e6);
            if (hits < 0)
                std::puts("");
        }
        screen->searchField()->clear();
    }
    line("notes_search_keystroke", median(keyMs), "ms",
         reference(median(scanMs), median(keyMs), "plain substring scan"));

    // A quiet reload after another writer changes one note.
    std::vector<double> reloadMs, barePaintMs;
    QStringListModel model(titles);
    QListView bare;
    bare.setUniformItemSizes(true);
    bare.setModel(&model);
    bare.resize(720, 900);
    for (int round = 0; round < kRounds; ++round) {
        const NotePtr target = generated.at(round * 97);
        QElapsedTimer t;
        t.start();
        // The write itself is the vault's cost; the reload runs inside it,
        // on the revision signal, so it is timed with it.
        notes.update(target->uuid, [round](Note &n) { n.title = QStringLiteral("changed %1").arg(round); });
        stack.grab();
        reloadMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        titles[round * 97] = QStringLiteral("changed %1").arg(round);
        model.setStringList(titles);
        bare.grab();
        barePaintMs.push_back(t.nsecsElapsed() / 1e6);
    }
    line("notes_quiet_reload_one_change", median(reloadMs), "ms",
         reference(median(barePaintMs), median(reloadMs), "bare QListView reset+paint") +
             QStringLiteral(", includes the vault write"));
    return 0;
}
