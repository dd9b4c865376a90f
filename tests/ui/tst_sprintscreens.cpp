// The sprints list and the sprint page: what their buttons and dialogs
// store, what they show in each state, and that the list follows the vault.

#include "database/noterepository.h"
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "fakeaudioplayer.h"
#include "registry/audioproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "scripteddialogs.h"
#include "services/settingsservice.h"
#include "shared/pagestack.h"
#include "sprints/sprintdetailscreen.h"
#include "sprints/sprintlistmodel.h"
#include "sprints/sprintrunner.h"
#include "sprints/sprintsequencemodel.h"
#include "sprints/sprintslistscreen.h"
#include "sync/syncservice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

// A push target that discards every note; NoteRepository is given one at construction, and these
// tests only need upserts and reads to work.
struct NullPush : NotePushTarget
{
    void pushNote(const Note &) override {}
};

// The fixed start time for each test clock. The parse result is dereferenced directly, so this
// literal has to parse. Tests copy it into a local Timestamp and advance that copy.
const Timestamp kT0 = *isotime::parse("2026-12-16T08:00:00Z");

// A window's page stack with the Sprints tab at the bottom, over a fresh
// vault, with scripted dialogs and recorded sounds.
struct ScreensFixture
{
    VaultFixture vault;
    // Built over the vault's prefs. init() runs in the constructor before the registry is pointed
    // at this instance.
    SettingsService settings{vault.db->prefs()};
    NullPush push;
    // Resolves services over the fixture's vault database; the overrides below replace the entries
    // these tests depend on.
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    // Shared log that every fake player appends to, for example "play sounds/sprint_start.wav"
    // when a sprint starts.
    QStringList sounds;
    PageStack stack;
    // Raw pointer, set in the constructor and handed to the stack; tests compare it with
    // stack.currentWidget() to tell whether the list is in front.
    SprintsListScreen *list = nullptr;
    // Created after the list exists. It records every snackBarRequested, in order, for the whole
    // life of the fixture.
    std::unique_ptr<QSignalSpy> snacks;

    ScreensFixture()
    {
        settings.init();
        // The no-op deleter makes the registry's shared_ptr non-owning, so disposing the registry
        // never deletes the settings member, which the fixture owns.
        registry.override(settingsServiceProvider,
                          std::shared_ptr<SettingsService>(&settings, [](SettingsService *) {}));
        registry.override(syncServiceProvider, std::make_shared<SyncService>(*vault.db));
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db, &push));
        // Each call makes a new fake player that logs into sounds and can play only the
        // sprint-start file. Because the lambda captures this, the players must not outlive the
        // fixture.
        registry.override(audioPlayerFactoryProvider,
                          std::make_shared<AudioPlayerFactory>([this]() -> std::unique_ptr<AudioPlayer> {
                              auto player = std::make_unique<FakeAudioPlayer>();
                              player->log = &sounds;
                              player->playable = {QStringLiteral("sounds/sprint_start.wav")};
                              return player;
                          }));
        // Built only after every override is in place, so whatever it resolves from the registry
        // at construction is the fixture's version.
        list = new SprintsListScreen(registry);
        // Dialogs go to the script instead of the screen: each one takes the next entry of answers
        // and records its title, text, tone and options.
        list->setDialogRunner(&dialogs);
        stack.addWidget(list);
        stack.resize(900, 700);
        snacks = std::make_unique<QSignalSpy>(list, &SprintsListScreen::snackBarRequested);
    }
    // Runs before any member is destroyed, so the registry's services are released while the vault
    // database and settings still exist.
    ~ScreensFixture() { registry.dispose(); }

    SprintRepository &sprints() { return registry.read(sprintRepositoryProvider); }
    NoteRepository &notes() { return registry.read(noteRepositoryProvider); }

    // Creates a note with the given title, which may be empty, and an empty body, then stores it.
    // Each call makes a new note, which becomes the most recently changed one.
    NotePtr note(const QString &title)
    {
        auto n = std::make_shared<Note>(Note::create(title, QString()));
        notes().upsert(n);
        return n;
    }

    // Adds one new note per duration, numbered from 1. For example, "Focus" with {600, 90} gives
    // "Focus 1" at 600 s and "Focus 2" at 90 s. An empty list leaves the sprint with no items.
    SprintPtr sprintWith(const QString &name, const QList<qint64> &durations)
    {
        SprintPtr s = sprints().create(name);
        for (qsizetype i = 0; i < durations.size(); ++i)
            sprints().addItem(s->uuid, note(QStringLiteral("%1 %2").arg(name).arg(i + 1))->uuid,
                              {durations[i], {}});
        return s;
    }

    // qobject_cast gives null while the list, or any other non-detail page, is in front.
    SprintDetailScreen *page() const { return qobject_cast<SprintDetailScreen *>(stack.currentWidget()); }

    // Opens the sprint's page with the clock held at kT0 and its titles loaded.
    SprintDetailScreen *open(const SprintPtr &sprint, Timestamp *clock)
    {
        // The clock is captured by pointer, so a test that advances its local Timestamp moves the
        // runner's time too; the caller's clock must outlive the page. Remaining time is
        // recalculated after the clock is set, and note titles are loaded so the sequence rows
        // show text.
        SprintDetailScreen *p = list->openSprint(sprint);
        p->runner().setClock([clock] { return *clock; });
        p->runner().recalculateRemaining();
        p->loadNoteTitles();
        return p;
    }

    // Collects the first argument of every snack-bar request so far, oldest first.
    QStringList lastSnacks() const
    {
        QStringList out;
        for (const auto &args : *snacks)
            out.append(args.at(0).toString());
        return out;
    }
};

// A missing label gives a "<no name>" string instead of a null dereference, so a QCOMPARE fails
// and shows which name was not found.
QString text(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Uses isHidden rather than isVisible, so it answers the same whether or not the top window has
// been shown; several tests never show the stack.
bool shown(const QWidget *root, const char *name)
{
    const auto *w = root->findChild<QWidget *>(QLatin1String(name));
    return w && !w->isHidden();
}

} // namespace

class TestSprintScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fonts and dark theme are set once for the whole run; later tests compare against
    // dark-theme colours.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // From an empty list, the invite button creates "New Sprint" and opens its page. After going
    // back, the list is no longer empty and the header button appears.
    void emptyListInvitesThenCreatesAndOpens()
    {
        ScreensFixture f;
        QVERIFY(f.list->isEmptyShown());
        QVERIFY(f.list->findChild<QPushButton *>(QStringLiteral("newSprintButton"))->isHidden());
        f.list->findChild<QPushButton *>(QStringLiteral("createSprintButton"))->click();
        QCOMPARE(f.sprints().getAll().size(), 1);
        QCOMPARE(f.sprints().getAll().first()->name, QStringLiteral("New Sprint"));
        QVERIFY(f.page());
        QCOMPARE(f.page()->sprint()->uuid, f.sprints().getAll().first()->uuid);
        f.page()->goBack();
        QCOMPARE(f.stack.currentWidget(), f.list);
        QVERIFY(!f.list->isEmptyShown());
        QVERIFY(!f.list->findChild<QPushButton *>(QStringLiteral("newSprintButton"))->isHidden());

        // A second sprint gets the same default name; names are not made unique.
        f.list->createSprint();
        QStringList names;
        for (const SprintPtr &s : f.sprints().getAll())
            names.append(s->name);
        QCOMPARE(names, (QStringList{"New Sprint", "New Sprint"}));
    }

    // Ready cards show the count and total minutes: two 90 s items are 180 s, which is 3 min. The
    // count is never made singular, so one item reads "1 notes". Running and paused cards show the
    // state and the count, with no minutes.
    void cardSubtitles_data()
    {
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("ready, 3 of 10 min") << QList<qint64>{600, 600, 600} << "ready"
                                            << "3 notes · 30 min";
        QTest::newRow("ready, 2 of 90 s") << QList<qint64>{90, 90} << "ready"
                                          << "2 notes · 3 min";
        QTest::newRow("one item") << QList<qint64>{600} << "ready"
                                  << "1 notes · 10 min";
        QTest::newRow("empty") << QList<qint64>{} << "ready"
                               << "0 notes · 0 min";
        QTest::newRow("running") << QList<qint64>{600, 600, 600} << "running"
                                 << "Running · 3 notes";
        QTest::newRow("paused") << QList<qint64>{600, 600} << "paused"
                                << "Paused · 2 notes";
    }
    void cardSubtitles()
    {
        QFETCH(QList<qint64>, durations);
        QFETCH(QString, state);
        QFETCH(QString, subtitle);
        ScreensFixture f;
        SprintPtr s = f.sprintWith(QStringLiteral("Focus"), durations);
        // Changed by someone else (the programmer API, another window): the
        // list follows the vault without being asked to reload.
        f.vault.db->write([&] {
            s->isRunning = state != QLatin1String("ready");
            s->isPaused = state == QLatin1String("paused");
            f.sprints().upsert(s);
        });
        QCOMPARE(f.list->model()->rowCount(), 1);
        const QModelIndex index = f.list->model()->index(0);
        QCOMPARE(index.data(SprintListModel::SubtitleRole).toString(), subtitle);
        QCOMPARE(index.data(SprintListModel::NameRole).toString(), QStringLiteral("Focus"));
    }

    // B is made after A, so it comes first; upserting A again counts as a newer change and moves
    // it above B.
    void newestChangeFirst()
    {
        ScreensFixture f;
        SprintPtr a = f.sprintWith(QStringLiteral("A"), {60});
        SprintPtr b = f.sprintWith(QStringLiteral("B"), {60});
        QCOMPARE(f.list->model()->index(0).data().toString(), QStringLiteral("B"));
        f.sprints().upsert(a);
        QCOMPARE(f.list->model()->index(0).data().toString(), QStringLiteral("A"));
        QCOMPARE(f.list->model()->index(1).data().toString(), QStringLiteral("B"));
    }

    // Both an explicit false and a null answer (a dismissed dialog) keep the sprint. A true answer
    // deletes it even while it is running.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << QVariant(false) << false << 1;
        QTest::newRow("dismissed") << QVariant() << false << 1;
        QTest::newRow("delete") << QVariant(true) << false << 0;
        QTest::newRow("delete while running") << QVariant(true) << true << 0;
    }
    void deleteAsksFirst()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, running);
        QFETCH(int, left);
        ScreensFixture f;
        SprintPtr s = f.sprintWith(QStringLiteral("Writing"), {60});
        if (running) {
            f.vault.db->write([&] {
                s->isRunning = true;
                f.sprints().upsert(s);
            });
        }
        // One answer for the single confirmation. The text quotes the sprint name and the tone is
        // destructive.
        f.dialogs.answers = {answer};
        f.list->deleteSprint(s);
        QCOMPARE(f.dialogs.titles, QStringList{"Delete sprint?"});
        QCOMPARE(f.dialogs.texts, QStringList{"Delete \"Writing\"? This cannot be undone."});
        QCOMPARE(f.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        QCOMPARE(f.sprints().getAll().size(), left);
        QCOMPARE(f.list->model()->rowCount(), left);
        QCOMPARE(f.list->isEmptyShown(), left == 0);
    }

    // Answers are minutes and stored values are seconds. "25" gives 1500. "0" is raised to one
    // minute, 60. "500" is cut to 180 minutes, 10800. Text that is not a number gives ten minutes,
    // 600. Blanks are trimmed, so " 7 " gives 420. Cancelling keeps the old 90.
    void durationDialog_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("25") << QVariant(QStringLiteral("25")) << qint64(1500);
        QTest::newRow("0 is one minute") << QVariant(QStringLiteral("0")) << qint64(60);
        QTest::newRow("500 is three hours") << QVariant(QStringLiteral("500")) << qint64(10800);
        QTest::newRow("not a number is ten") << QVariant(QStringLiteral("soon")) << qint64(600);
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 7 ")) << qint64(420);
        QTest::newRow("cancel keeps") << QVariant() << qint64(90);
    }
    void durationDialog()
    {
        QFETCH(QVariant, answer);
        QFETCH(qint64, seconds);
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintPtr s = f.sprintWith(QStringLiteral("Study"), {600, 90});
        SprintDetailScreen *p = f.open(s, &clock);
        f.dialogs.answers = {answer};
        // Edits only the second item: the first stays at 600 and the edited item keeps its order.
        p->editDuration(1);
        QCOMPARE(f.dialogs.titles, QStringList{"Duration"});
        // Pre-filled with the minutes, rounded: 90 s shows 2.
        QCOMPARE(f.dialogs.texts, QStringList{"2"});
        // Read back from the database rather than from the page, so the value checked is the one
        // that was saved.
        const Sprint &stored = *f.vault.db->sprintByUuid(s->uuid);
        QCOMPARE(stored.items[1].durationSeconds, seconds);
        QCOMPARE(stored.items[1].order, 1);
        QCOMPARE(stored.items[0].durationSeconds, 600);
    }

    void renameDialog_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("name");
        // The new name is trimmed before saving. A blank answer or a cancel keeps "Study", and the
        // app bar title follows the stored name.
        QTest::newRow("new name") << QVariant(QStringLiteral("  Deep work ")) << "Deep work";
        QTest::newRow("blanks keep the old") << QVariant(QStringLiteral("   ")) << "Study";
        QTest::newRow("cancel") << QVariant() << "Study";
    }
    void renameDialog()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, name);
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintDetailScreen *p = f.open(f.sprintWith(QStringLiteral("Study"), {600}), &clock);
        f.dialogs.answers = {answer};
        p->renameSprint();
        QCOMPARE(f.dialogs.titles, QStringList{"Rename Sprint"});
        QCOMPARE(f.dialogs.texts, QStringList{"Study"});
        QCOMPARE(f.vault.db->sprintByUuid(p->sprint()->uuid)->name, name);
        QCOMPARE(text(p, "appBarTitle"), name);
    }

    void addNoteSheet()
    {
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintPtr s = f.sprints().create(QStringLiteral("Empty"));
        SprintDetailScreen *p = f.open(s, &clock);
        // With no notes in the vault it shows a snack and opens no dialog.
        p->addNote();
        QCOMPARE(f.lastSnacks(), QStringList{"Create some notes first"});
        QVERIFY(f.dialogs.titles.isEmpty());

        NotePtr first = f.note(QStringLiteral("Outline"));
        f.note(QString());
        // Index 1 picks "Outline", because the untitled note was created later and is listed
        // first. Each option reads "title | suffix", and an added note gets 600 s.
        f.dialogs.answers = {1};
        p->addNote();
        QCOMPARE(f.dialogs.titles, QStringList{"Add note to Sprint"});
        // getAll order: newest change first.
        QCOMPARE(f.dialogs.options.last(), (QStringList{"(Untitled) | ", "Outline | "}));
        QCOMPARE(p->sprint()->items.size(), 1);
        QCOMPARE(p->sprint()->items[0].noteUuid, first->uuid);
        QCOMPARE(p->sprint()->items[0].durationSeconds, 600);

        // A note already in the sequence cannot be chosen again.
        f.dialogs.answers = {1};
        p->addNote();
        QCOMPARE(f.dialogs.options.last(),
                 (QStringList{"(Untitled) | ", "Outline | Already in sprint (disabled)"}));
        QCOMPARE(f.vault.db->sprintByUuid(s->uuid)->items.size(), 1);
        // Index 0 adds the untitled note after the first, with order 1.
        f.dialogs.answers = {0};
        p->addNote();
        QCOMPARE(f.vault.db->sprintByUuid(s->uuid)->items.size(), 2);
        QCOMPARE(f.vault.db->sprintByUuid(s->uuid)->items[1].order, 1);
        QCOMPARE(p->sequenceModel()->index(1).data().toString(), QStringLiteral("(Untitled)"));
    }

    // Starting with no items shows a snack, leaves the sprint not running and plays no sound.
    void startingAnEmptySprintIsRefused()
    {
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintDetailScreen *p = f.open(f.sprints().create(QStringLiteral("Empty")), &clock);
        p->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
        QCOMPARE(f.lastSnacks(), QStringList{"Add notes to the sprint first"});
        QVERIFY(!p->sprint()->isRunning);
        QVERIFY(f.sounds.isEmpty());
        QCOMPARE(text(p, "hintLabel"), QStringLiteral("Add notes, set durations, then start."));
        QVERIFY(shown(p, "emptySequence"));
        QCOMPARE(text(p, "totalsLabel"), QStringLiteral("No notes yet"));
    }

    // Dragging a row asks the model to move it (Qt's convention: the row
    // before which it lands, counted before the move); the new order is
    // stored and the moved row stays current. A running sprint refuses.
    void dragReorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("current");
        // Qt counts the destination before the move. From 0 to 3 puts S 1 last, and the current
        // row follows it to 2. From 0 to 2 lands just before S 3. A current of -1 means the
        // current row is not checked.
        QTest::newRow("first to the end") << 0 << 3 << false << QStringList{"S 2", "S 3", "S 1"} << 2;
        QTest::newRow("last to the top") << 2 << 0 << false << QStringList{"S 3", "S 1", "S 2"} << 0;
        QTest::newRow("down one") << 0 << 2 << false << QStringList{"S 2", "S 1", "S 3"} << 1;
        QTest::newRow("onto itself") << 1 << 1 << false << QStringList{"S 1", "S 2", "S 3"} << -1;
        QTest::newRow("while running") << 0 << 3 << true << QStringList{"S 1", "S 2", "S 3"} << -1;
    }
    void dragReorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, running);
        QFETCH(QStringList, order);
        QFETCH(int, current);
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintPtr s = f.sprintWith(QStringLiteral("S"), {60, 60, 60});
        SprintDetailScreen *p = f.open(s, &clock);
        if (running)
            p->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
        QCOMPARE(p->sprint()->isRunning, running);
        // Returns false while running, and then the stored order stays as it was.
        const bool accepted = p->sequenceModel()->moveRow(QModelIndex(), from, QModelIndex(), to);
        QCOMPARE(accepted, !running);
        // Lets queued events run before the stored order and the current row are read.
        QCoreApplication::processEvents();
        QStringList titles;
        // Maps the stored items back to note titles in their stored order.
        const SprintPtr stored = f.sprints().getByUuid(s->uuid);
        for (const SprintItem &item : stored->items)
            titles.append(f.notes().getByUuid(item.noteUuid)->title);
        QCOMPARE(titles, order);
        if (current >= 0)
            QCOMPARE(p->findChild<QListView *>(QStringLiteral("sequenceList"))->currentIndex().row(),
                     current);
    }

    void showsEachState()
    {
        ScreensFixture f;
        Timestamp clock = kT0;
        // Three 600 s items add up to the "30 min total" checked below.
        SprintPtr s = f.sprintWith(QStringLiteral("Draft"), {600, 600, 600});
        SprintDetailScreen *p = f.open(s, &clock);
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        QCOMPARE(text(p, "statusLabel"), QStringLiteral("Ready"));
        QCOMPARE(text(p, "totalsLabel"), QStringLiteral("30 min total · 3 notes"));
        QCOMPARE(text(p, "hintLabel"),
                 QStringLiteral("Press Start to begin timed focus through your notes."));
        QVERIFY(!shown(p, "focusCard"));
        QVERIFY(shown(p, "startButton") && !shown(p, "stopButton"));
        QCOMPARE(p->sequenceModel()->index(0).data().toString(), QStringLiteral("Draft 1"));

        // Starting plays the start sound once, and the timer shows the first item's full 10:00.
        p->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
        QCOMPARE(f.sounds, QStringList{"play sounds/sprint_start.wav"});
        QCOMPARE(text(p, "statusLabel"), QStringLiteral("Running"));
        QCOMPARE(text(p, "timeLabel"), QStringLiteral("10:00"));
        QCOMPARE(text(p, "positionLabel"), QStringLiteral("Note 1 of 3"));
        QCOMPARE(text(p, "focusHeading"), QStringLiteral("Now focusing"));
        QCOMPARE(text(p, "focusTitle"), QStringLiteral("Draft 1"));
        QVERIFY(shown(p, "focusCard"));
        // Renaming and adding notes are disabled while the sprint runs.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("renameButton"))->isEnabled());
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("addNoteButton"))->isEnabled());
        QVERIFY(p->runner().isTicking());

        // 475 s after the start, the first item's 600 s leave 125 s, which shows as 02:05 after
        // the tick.
        clock += 475s;
        p->runner().tick();
        QCOMPARE(text(p, "timeLabel"), QStringLiteral("02:05"));
        p->findChild<QPushButton *>(QStringLiteral("pauseResumeButton"))->click();
        QCOMPARE(text(p, "statusLabel"), QStringLiteral("Paused"));
        QCOMPARE(text(p, "positionLabel"), QStringLiteral("Paused · Note 1 of 3"));
        QCOMPARE(text(p, "focusHeading"), QStringLiteral("Paused on"));
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("pauseResumeButton"))->text(),
                 QStringLiteral("Resume"));
        // While paused, the time label switches to a fixed colour, compared here under the dark
        // theme.
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("timeLabel"))->palette().color(QPalette::WindowText),
                 QColor(0xE8, 0xD5, 0xA3));
        // 600 s pass while paused; after resuming the timer still reads 02:05, so paused time is
        // not counted.
        clock += 600s;
        p->findChild<QPushButton *>(QStringLiteral("pauseResumeButton"))->click();
        QCOMPARE(text(p, "timeLabel"), QStringLiteral("02:05"));

        // Stopping returns to Ready, stops the ticker and clears the running flag.
        p->findChild<QPushButton *>(QStringLiteral("stopButton"))->click();
        QCOMPARE(text(p, "statusLabel"), QStringLiteral("Ready"));
        QVERIFY(!p->runner().isTicking());
        QVERIFY(!p->sprint()->isRunning);
    }

    void titlesOfMissingAndUntitledNotes()
    {
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintPtr s = f.sprints().create(QStringLiteral("Mixed"));
        NotePtr gone = f.note(QStringLiteral("Gone"));
        NotePtr untitled = f.note(QString());
        f.sprints().addItem(s->uuid, gone->uuid);
        f.sprints().addItem(s->uuid, untitled->uuid);
        // Soft-deleting the note after it joined the sequence makes its row read "Unknown note".
        // The note with an empty title reads "(Untitled)".
        f.notes().softDelete(gone->uuid);
        SprintDetailScreen *p = f.open(s, &clock);
        QCOMPARE(p->sequenceModel()->index(0).data().toString(), QStringLiteral("Unknown note"));
        QCOMPARE(p->sequenceModel()->index(1).data().toString(), QStringLiteral("(Untitled)"));
    }

    // Leaving the page stops its ticker, but the stored sprint keeps running and the list card
    // still says Running.
    void leavingThePageStopsTheTickerNotTheSprint()
    {
        ScreensFixture f;
        Timestamp clock = kT0;
        SprintPtr s = f.sprintWith(QStringLiteral("Run"), {600});
        SprintDetailScreen *p = f.open(s, &clock);
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        p->startSprint();
        QVERIFY(p->runner().isTicking());
        // QPointer turns null once the page is destroyed. The QTRY wait lets deferred deletion run
        // after goBack.
        QPointer<SprintDetailScreen> guard(p);
        p->goBack();
        QVERIFY(!p->runner().isTicking());
        QTRY_VERIFY(!guard);
        QVERIFY(f.vault.db->sprintByUuid(s->uuid)->isRunning);
        QCOMPARE(f.list->model()->index(0).data(SprintListModel::SubtitleRole).toString(),
                 QStringLiteral("Running · 1 notes"));
    }
};

// Creates the QApplication that the widgets and window exposure in these tests need, then runs
// every private slot above.
QTEST_MAIN(TestSprintScreens)
#include "tst_sprintscreens.moc"
