// The Routines tab and the routine editor: the time text, the subtitle, the
// switch and delete, and what the editor refuses and stores.

#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "database/tallowickdatabase.h"
#include "menuentries.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "routines/createroutinescreen.h"
#include "routines/routinelistmodel.h"
#include "routines/routinesscreen.h"
#include "scripteddialogs.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Fixture for one test: a vault, a registry over its database, scripted dialogs, and non-owning
// pointers to the note and schedule repositories held by the registry. Members are built in
// declaration order, so the vault exists before the registry is built over its database.
struct Routines
{
    VaultFixture vault;
    // Takes the database by reference, so the registry must not outlive the vault; `vault` is
    // declared first and is therefore destroyed last.
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    NoteRepository *notes = nullptr;
    ScheduleRepository *schedules = nullptr;

    Routines()
    {
        // Puts a fresh note repository on the same database into the registry before anything
        // reads it, so the pointer taken on the next line refers to the instance the registry now
        // holds.
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db));
        // Both pointers come from references held by `registry`, a member, so they stay valid for
        // the fixture's whole lifetime.
        notes = &registry.read(noteRepositoryProvider);
        schedules = &registry.read(scheduleRepositoryProvider);
    }
    // Stores a note with the given title and an empty body, and returns it so tests can compare
    // its uuid and title with what was saved.
    NotePtr note(const QString &title)
    {
        auto n = std::make_shared<Note>(Note::create(title, QString()));
        notes->upsert(n);
        return n;
    }
    // Each call builds a new editor on the shared registry and wires it to the scripted dialogs,
    // so pickNote and pickPreset take `dialogs.answers` in place of a user's choice; the caller
    // owns the editor.
    std::unique_ptr<CreateRoutineScreen> editor()
    {
        auto e = std::make_unique<CreateRoutineScreen>(registry);
        e->setDialogRunner(&dialogs);
        return e;
    }
};

} // namespace

class TestRoutinesScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test function, so every widget built later uses the loaded fonts and
    // the dark theme.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // Minutes since midnight against 12-hour text: 540 = 9 × 60 gives 9:00 AM, 0 and 720 both show
    // hour 12 (AM, then PM), 750 = 720 + 30 gives 12:30 PM, and 1439 is 23:59, the day's last
    // minute. The -1 row means no time.
    void timeTexts_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("540") << 540 << "9:00 AM";
        QTest::newRow("0") << 0 << "12:00 AM";
        QTest::newRow("720") << 720 << "12:00 PM";
        QTest::newRow("750") << 750 << "12:30 PM";
        QTest::newRow("1439") << 1439 << "11:59 PM";
        QTest::newRow("manual") << -1 << "Manual";
    }
    void timeTexts()
    {
        QFETCH(int, minute);
        QFETCH(QString, text);
        // A negative minute becomes std::nullopt, which formatTime must show as "Manual".
        QCOMPARE(RoutineListModel::formatTime(minute < 0 ? std::nullopt : std::optional<qint64>(minute)),
                 text);
    }

    // Columns: the schedule's note uuid, an optional duration in seconds (an invalid QVariant
    // means none), and the expected subtitle; only "n1" has a known title.
    void subtitles_data()
    {
        QTest::addColumn<QString>("noteUuid");
        QTest::addColumn<QVariant>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("known note") << "n1" << QVariant(1800) << "9:00 AM · Groceries · 30 min";
        // 89 seconds is about 1.48 minutes and shows as "1 min", so a part minute is not rounded
        // up.
        QTest::newRow("rounded minutes") << "n1" << QVariant(89) << "9:00 AM · Groceries · 1 min";
        QTest::newRow("until dismissed") << "n1" << QVariant() << "9:00 AM · Groceries · until dismissed";
        // An unknown uuid falls back to "Note " plus its first six characters and an ellipsis:
        // "abcdef123" gives "Note abcdef…".
        QTest::newRow("missing note") << "abcdef123" << QVariant(900) << "9:00 AM · Note abcdef… · 15 min";
    }
    void subtitles()
    {
        QFETCH(QString, noteUuid);
        QFETCH(QVariant, seconds);
        QFETCH(QString, text);
        // Every row triggers at minute 540, which is why each expected subtitle starts with "9:00
        // AM".
        Schedule s =
            Schedule::create(QStringLiteral("r"), noteUuid, 540,
                             seconds.isValid() ? std::optional<qint64>(seconds.toInt()) : std::nullopt);
        QCOMPARE(RoutineListModel::subtitle(s, {{QStringLiteral("n1"), QStringLiteral("Groceries")}}), text);
    }

    void aRoutineSavedWithDefaults()
    {
        Routines r;
        const NotePtr n = r.note(QStringLiteral("Groceries"));
        auto e = r.editor();
        QSignalSpy snacks(e.get(), &CreateRoutineScreen::snackBarRequested);
        // Saving before any note is chosen is refused with a snack bar and stores nothing.
        e->save();
        QCOMPARE(snacks.last().first().toString(), QStringLiteral("Please select a note"));
        // Answer 0 chooses the first entry of the note chooser; Groceries is the only note.
        r.dialogs.answers = {0};
        e->pickNote();
        QCOMPARE(r.dialogs.titles, QStringList{"Choose Note"});
        // Choosing a note fills the still-empty name field with "Routine: " plus the note's title.
        QCOMPARE(e->nameField()->text(), QStringLiteral("Routine: Groceries"));
        e->save();
        const auto all = r.schedules->getAll();
        QCOMPARE(all.size(), 1);
        const Schedule &s = *all.first();
        QCOMPARE(s.name, QStringLiteral("Routine: Groceries"));
        QCOMPARE(s.noteUuid, n->uuid);
        // The untouched editor stores 540 (9:00 AM) and 1800 seconds (30 min), no location preset,
        // and an enabled schedule.
        QCOMPARE(s.triggerMinuteOfDay, std::optional<qint64>(540));
        QCOMPARE(s.durationSeconds, std::optional<qint64>(1800));
        QVERIFY(!s.locationPresetId);
        QVERIFY(s.isEnabled);
        QCOMPARE(RoutineListModel::subtitle(s, {{n->uuid, n->title}}),
                 QStringLiteral("9:00 AM · Groceries · 30 min"));
    }

    void theEditorStoresTimeDurationAndPreset()
    {
        Routines r;
        r.note(QStringLiteral("Stand-up"));
        auto preset =
            std::make_shared<LocationPreset>(LocationPreset::create(QStringLiteral("Desk"), 1, 2, 3, 4));
        r.vault.db->putLocationPreset(preset);
        auto e = r.editor();
        // A name typed before a note is chosen, with spaces at both ends.
        e->nameField()->setText(QStringLiteral("  Typed  "));
        // Answers are taken in order: 0 chooses the note, then 1 chooses "Desk" in the preset
        // list, whose entry 0 is "None".
        r.dialogs.answers = {0, 1};
        e->pickNote();
        e->pickPreset();
        QCOMPARE(r.dialogs.options.last(), (QStringList{"None", "Desk"}));
        // A name that is already typed is not replaced when a note is chosen.
        QCOMPARE(e->nameField()->text(), QStringLiteral("  Typed  "));
        // Hour index 13 and minute index 3 are stored as 13 × 60 + 45 = 825, so minute index 3
        // stands for 45.
        e->hourBox()->setCurrentIndex(13);
        e->minuteBox()->setCurrentIndex(3);
        // Duration index 4 stores no duration at all, checked below as an empty durationSeconds.
        e->durationBox()->setCurrentIndex(4);
        e->save();
        const Schedule &s = *r.schedules->getAll().first();
        // The stored name has its surrounding spaces trimmed.
        QCOMPARE(s.name, QStringLiteral("Typed"));
        QCOMPARE(s.triggerMinuteOfDay, std::optional<qint64>(13 * 60 + 45));
        QVERIFY(!s.durationSeconds);
        QCOMPARE(s.locationPresetId, std::optional<QString>(preset->uuid));
    }

    // Each row runs one editor action and names the single snack bar message it must raise; the
    // test also expects that nothing gets saved.
    void refusals_data()
    {
        QTest::addColumn<bool>("withNotes");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("no notes") << false << "note"
                                  << "Create some notes first";
        QTest::newRow("no presets") << true << "preset"
                                    << "Create location presets first (from Settings or Presets)";
        QTest::newRow("blank name") << true << "save"
                                    << "Please enter a name";
    }
    void refusals()
    {
        QFETCH(bool, withNotes);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Routines r;
        if (withNotes)
            r.note(QString());
        auto e = r.editor();
        QSignalSpy snacks(e.get(), &CreateRoutineScreen::snackBarRequested);
        if (action == QLatin1String("note")) {
            e->pickNote();
        } else if (action == QLatin1String("preset")) {
            e->pickPreset();
        } else {
            r.dialogs.answers = {0};
            e->pickNote();
            QCOMPARE(e->nameField()->text(), QStringLiteral("Routine: Note"));
            // A name of spaces only counts as blank once trimmed.
            e->nameField()->setText(QStringLiteral("   "));
            e->save();
        }
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().at(0).toString(), message);
        // The snack bar's second argument is its duration in milliseconds, 4000 for every refusal
        // here.
        QCOMPARE(snacks.first().at(1).toInt(), 4000);
        QVERIFY(r.schedules->getAll().isEmpty());
    }

    void switchingMovesARoutineToTheTopAndDeleteAsks()
    {
        Routines r;
        // Both routines trigger at minute 60 and point at note "x", which doesn't exist; only
        // their names and order matter here.
        auto a = std::make_shared<Schedule>(Schedule::create(QStringLiteral("a"), QStringLiteral("x"), 60));
        auto b = std::make_shared<Schedule>(Schedule::create(QStringLiteral("b"), QStringLiteral("x"), 60));
        r.schedules->upsert(a);
        r.schedules->upsert(b);
        RoutinesScreen screen(r.registry);
        screen.setDialogRunner(&r.dialogs);
        // "b", upserted last, is listed first.
        QCOMPARE(screen.schedules().first()->name, QStringLiteral("b"));
        // The toggled routine moves to the top whatever its new state: "a" goes up when turned
        // off, then "b" goes up when it is turned off too.
        screen.toggleEnabled(screen.schedules().last());
        QCOMPARE(screen.schedules().first()->name, QStringLiteral("a"));
        QVERIFY(!screen.schedules().first()->isEnabled);
        screen.toggleEnabled(screen.schedules().last());
        QCOMPARE(screen.schedules().first()->name, QStringLiteral("b"));
        QVERIFY(!screen.schedules().first()->isEnabled);
        // The first delete prompt is declined and the second confirmed, so the list goes from 2 to
        // 2 to 1.
        r.dialogs.answers = {false, true};
        screen.deleteSchedule(screen.schedules().first());
        QCOMPARE(screen.schedules().size(), 2);
        screen.deleteSchedule(screen.schedules().first());
        QCOMPARE(r.dialogs.titles, (QStringList{"Delete schedule?", "Delete schedule?"}));
        // The first prompt names the routine then on top, "b".
        QCOMPARE(r.dialogs.texts.first(), QStringLiteral("Delete \"b\"?"));
        QCOMPARE(screen.schedules().size(), 1);
        // The empty state stays hidden while a routine remains and appears once the last one is
        // deleted.
        QVERIFY(!screen.isEmptyShown());
        r.dialogs.answers = {true};
        screen.deleteSchedule(screen.schedules().first());
        QVERIFY(screen.isEmptyShown());
    }

    // The row menu and the keys act on the routine they are shown for.
    void rowMenuAndKeys()
    {
        Routines r;
        auto a = std::make_shared<Schedule>(Schedule::create(QStringLiteral("a"), QStringLiteral("x"), 60));
        r.schedules->upsert(a);
        RoutinesScreen screen(r.registry);
        screen.setDialogRunner(&r.dialogs);
        // The row menu for row 0 holds the toggle, labelled by the current state ("Turn off" while
        // enabled), a separator that actionTexts lists as "—", and Delete as the default action.
        QMenu *menu = screen.makeRowMenu(0, &screen);
        QCOMPARE(actionTexts(menu), (QStringList{"Turn off", "—", "Delete"}));
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("Delete"));
        // Triggering the first action turns the routine off in the repository itself, not only in
        // the list.
        menu->actions().constFirst()->trigger();
        QVERIFY(!r.schedules->getAll().first()->isEnabled);
        delete menu;

        // The keys act on the current index, so it is set to row 0 before Space turns the routine
        // back on and Delete asks, with the destructive tone, before deleting.
        screen.listView()->setCurrentIndex(screen.model()->index(0));
        QTest::keyClick(screen.listView(), Qt::Key_Space);
        QVERIFY(r.schedules->getAll().first()->isEnabled);
        r.dialogs.answers = {true};
        QTest::keyClick(screen.listView(), Qt::Key_Delete);
        QCOMPARE(r.dialogs.titles, QStringList{"Delete schedule?"});
        QCOMPARE(r.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        QVERIFY(r.schedules->getAll().isEmpty());
    }
};

// Builds a main() that creates the application object and runs every private slot of
// TestRoutinesScreen as a test.
QTEST_MAIN(TestRoutinesScreen)
#include "tst_routinesscreen.moc"
