// The notes feed: time labels, the filter, which body shows, the delete
// question, following the vault revision while keeping the selection, and
// composing into the selected folder. Also a look at both themes.

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "notes/noteeditorscreen.h"
#include "notes/notesfeedmodel.h"
#include "notes/noteslistscreen.h"
#include "notes/timelabel.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "scripteddialogs.h"
#include "services/notepushtarget.h"
#include "shared/pagestack.h"
#include "stickies/stickycontroller.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Discards every push, so note writes in these tests reach no push target.
struct NullPush : NotePushTarget
{
    void pushNote(const Note &) override {}
};

// vault is declared first, so the registry can be built on its database. The constructor replaces
// the note repository before any screen is opened, so the screen and the test helpers read the
// same provider.
struct ListFixture
{
    VaultFixture vault;
    NullPush push;
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    PageStack stack;
    NotesListScreen *screen = nullptr;

    ListFixture()
    {
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db, &push));
    }
    NoteRepository &notes() { return registry.read(noteRepositoryProvider); }
    FolderRepository &folders() { return registry.read(folderRepositoryProvider); }
    // Creates the note and stores it in the repository the screen reads, then returns it so tests
    // can look it up by uuid.
    NotePtr add(const QString &title, const QString &body, NoteCreateOptions options = {})
    {
        auto note = std::make_shared<Note>(Note::create(title, body, options));
        notes().upsert(note);
        return note;
    }
    // The screen is built only here, so notes added earlier are there from the first load. It is
    // added as the stack's base page, not pushed, so opening an editor brings the page count to 2.
    NotesListScreen &open()
    {
        screen = new NotesListScreen(registry);
        screen->setDialogRunner(&dialogs);
        stack.addWidget(screen);
        stack.resize(720, 600);
        return *screen;
    }
    // The titles in the order the screen shows them.
    QStringList shownTitles() const
    {
        QStringList out;
        for (const NotePtr &n : screen->shownNotes())
            out.append(n->title);
        return out;
    }
};

// Builds a wall-clock time in the machine's local zone, so a row's hour and day are the same
// wherever the test runs.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

class TestNotesList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // On the same calendar day as now, the label is a 12-hour time with AM or PM, even for a later
    // hour: 00:30 gives "12:30 AM" and 12:00 gives "12:00 PM". Any other day gives "Mon d", and a
    // year before now's also adds the year. The 23:58 row is only five minutes old but gets "Dec
    // 13", so the calendar day decides, not the elapsed time.
    void timeLabel_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        const QDateTime now = local(2026, 12, 14, 15, 0);
        QTest::newRow("morning") << local(2026, 12, 14, 9, 5) << now << "9:05 AM";
        QTest::newRow("half past midnight") << local(2026, 12, 14, 0, 30) << now << "12:30 AM";
        QTest::newRow("noon") << local(2026, 12, 14, 12, 0) << now << "12:00 PM";
        QTest::newRow("evening") << local(2026, 12, 14, 14, 59) << now << "2:59 PM";
        QTest::newRow("future same day") << local(2026, 12, 14, 23, 0) << now << "11:00 PM";
        QTest::newRow("23:58 yesterday at 00:03")
            << local(2026, 12, 13, 23, 58) << local(2026, 12, 14, 0, 3) << "Dec 13";
        QTest::newRow("same day a month ago") << local(2026, 11, 14, 15, 0) << now << "Nov 14";
        QTest::newRow("this year") << local(2026, 3, 7, 8, 0) << now << "Mar 7";
        QTest::newRow("earlier year") << local(2024, 3, 7, 8, 0) << now << "Mar 7, 2024";
    }
    // Each time is checked as given and again as UTC, so the label depends on the instant, not on
    // the zone the value carries.
    void timeLabel()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QCOMPARE(TimeLabel::text(time, now), label);
        QCOMPARE(TimeLabel::text(time.toUTC(), now), label);
    }

    // The search is trimmed and matched in any case against both title and body, so "oat" finds
    // "Oat milk". A search of only spaces filters nothing. A selected folder limits the rows and
    // combines with the search. No rows left gives the NoMatch body. The expected order is the
    // reverse of creation, so Rent, added last, comes first.
    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("body");
        QTest::newRow("all") << "" << false << QStringList{"Rent", "Milk run", "Ideas"}
                             << int(NotesListScreen::Body::List);
        QTest::newRow("title, any case, trimmed")
            << "  MILK " << false << QStringList{"Milk run"} << int(NotesListScreen::Body::List);
        QTest::newRow("body") << "oat" << false << QStringList{"Milk run"}
                              << int(NotesListScreen::Body::List);
        QTest::newRow("only spaces filter nothing")
            << "   " << false << QStringList{"Rent", "Milk run", "Ideas"} << int(NotesListScreen::Body::List);
        QTest::newRow("no match") << "zebra" << false << QStringList{} << int(NotesListScreen::Body::NoMatch);
        QTest::newRow("folder") << "" << true << QStringList{"Rent"} << int(NotesListScreen::Body::List);
        QTest::newRow("folder and search")
            << "milk" << true << QStringList{} << int(NotesListScreen::Body::NoMatch);
    }
    // The package-kind note matches "milk" but is never shown. The model's row count must equal
    // the shown titles.
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(bool, inFolder);
        QFETCH(QStringList, titles);
        QFETCH(int, body);
        ListFixture f;
        auto home = std::make_shared<Folder>(Folder::create(QStringLiteral("Home")));
        f.folders().upsert(home);
        f.add(QStringLiteral("Ideas"), QStringLiteral("a lamp"));
        f.add(QStringLiteral("Milk run"), QStringLiteral("Oat milk\nbread"));
        NoteCreateOptions inHome;
        inHome.folderId = home->uuid;
        f.add(QStringLiteral("Rent"), QStringLiteral("due"), inHome);
        // Moving inventory never shows, even when the search names it.
        NoteCreateOptions package;
        package.kind = NoteKind::Package;
        f.add(QStringLiteral("Milk crate bin"), QString(), package);
        NotesListScreen &screen = f.open();
        if (inFolder)
            screen.selectFolder(home->uuid);
        screen.searchField()->setText(search);
        QCOMPARE(f.shownTitles(), titles);
        QCOMPARE(int(screen.body()), body);
        QCOMPARE(screen.model()->rowCount(), titles.size());
    }

    // Empty shows only when the search field holds no characters at all. On an empty vault, a
    // search of only spaces gives NoMatch even though it filters nothing. An empty folder gives
    // Empty even when the vault has notes elsewhere.
    void emptyStateOrNoMatch_data()
    {
        QTest::addColumn<bool>("hasNotes");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("body");
        QTest::newRow("empty vault") << false << "" << int(NotesListScreen::Body::Empty);
        QTest::newRow("empty vault, spaces typed") << false << "  " << int(NotesListScreen::Body::NoMatch);
        QTest::newRow("empty folder") << true << "" << int(NotesListScreen::Body::Empty);
    }
    void emptyStateOrNoMatch()
    {
        QFETCH(bool, hasNotes);
        QFETCH(QString, search);
        QFETCH(int, body);
        ListFixture f;
        auto empty = std::make_shared<Folder>(Folder::create(QStringLiteral("Empty")));
        f.folders().upsert(empty);
        if (hasNotes)
            f.add(QStringLiteral("Loose"), QString());
        NotesListScreen &screen = f.open();
        if (hasNotes)
            screen.selectFolder(empty->uuid);
        screen.searchField()->setText(search);
        QCOMPARE(int(screen.body()), body);
    }

    // The compose button floats over the feed; on an empty vault nothing of
    // the empty state may lie under it, at any width.
    void emptyStateKeepsClearOfTheComposeButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow panel") << QSize(420, 520);
        QTest::newRow("phone-sized") << QSize(360, 640);
        QTest::newRow("wide") << QSize(900, 600);
    }
    // The button's rect is taken in stack coordinates. The empty state's scroll area is moved to
    // each end of its range. Each visible label or button is clipped to the viewport before the
    // check, so a part scrolled out of view may pass under the button.
    void emptyStateKeepsClearOfTheComposeButton()
    {
        QFETCH(QSize, size);
        ListFixture f;
        NotesListScreen &screen = f.open();
        f.stack.resize(size);
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        QCOMPARE(int(screen.body()), int(NotesListScreen::Body::Empty));
        auto *compose = screen.findChild<QPushButton *>(QStringLiteral("composeButton"));
        auto *empty = screen.findChild<QWidget *>(QStringLiteral("notesEmptyState"));
        QVERIFY(compose && empty);
        auto *scroll = empty->findChild<QScrollArea *>();
        QVERIFY(scroll);
        const QRect button(compose->mapTo(&f.stack, QPoint(0, 0)), compose->size());
        // Scrolled through its whole range: what shows is never under the button.
        for (const int value :
             {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
            scroll->verticalScrollBar()->setValue(value);
            QApplication::processEvents();
            const QRect viewport(scroll->viewport()->mapTo(&f.stack, QPoint(0, 0)),
                                 scroll->viewport()->size());
            for (QWidget *part : empty->findChildren<QWidget *>()) {
                if (!part->isVisible() ||
                    !(qobject_cast<QLabel *>(part) || qobject_cast<QPushButton *>(part)))
                    continue;
                const QRect shown = QRect(part->mapTo(&f.stack, QPoint(0, 0)), part->size()) & viewport;
                QVERIFY2(!shown.intersects(button),
                         qPrintable(part->objectName() + QStringLiteral(" lies under the compose button")));
            }
        }
    }

    // The note with a title of three spaces was added last and is row 0. It keeps those spaces,
    // and only the truly empty title reads "Untitled".
    void rowsShowUntitledOnlyForAnEmptyTitle()
    {
        ListFixture f;
        f.add(QString(), QStringLiteral("x"));
        f.add(QStringLiteral("   "), QStringLiteral("y"));
        NotesListScreen &screen = f.open();
        QCOMPARE(screen.model()->index(0).data(NotesFeedModel::TitleRole).toString(), QStringLiteral("   "));
        QCOMPARE(screen.model()->index(1).data(NotesFeedModel::TitleRole).toString(),
                 QStringLiteral("Untitled"));
    }

    // Only true deletes. Both false and a null answer (the dialog dismissed) keep the note.
    void deleteAsksAndOnlyDeleteDeletes_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Delete") << QVariant(true) << true;
        QTest::newRow("Cancel") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
    }
    // Delete on the current row asks exactly one destructive question, naming the note by its
    // shown title. Deleting sets the tombstone, so the note can still be fetched by uuid, and the
    // row leaves the list.
    void deleteAsksAndOnlyDeleteDeletes()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, deleted);
        ListFixture f;
        const NotePtr note = f.add(QString(), QStringLiteral("body"));
        NotesListScreen &screen = f.open();
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        screen.listView()->setFocus();
        screen.listView()->setCurrentIndex(screen.model()->index(0));
        f.dialogs.answers = {answer};
        QTest::keyClick(screen.listView(), Qt::Key_Delete);
        QCOMPARE(f.dialogs.titles, QStringList{"Delete note?"});
        QCOMPARE(f.dialogs.texts, QStringList{"Delete \"Untitled\"?"});
        QCOMPARE(f.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        QCOMPARE(f.notes().getByUuid(note->uuid)->tombstone, deleted);
        QCOMPARE(screen.shownNotes().size(), deleted ? 0 : 1);
    }

    // The question appears while the button is still held, which QTRY_COMPARE waits for. The later
    // release opens no editor, so the stack stays at one page.
    void holdingARowAsksToDeleteItAndOpensNothing()
    {
        ListFixture f;
        const NotePtr note = f.add(QStringLiteral("Held"), QString());
        NotesListScreen &screen = f.open();
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        QWidget *viewport = screen.listView()->viewport();
        const QPoint centre = screen.listView()->visualRect(screen.model()->index(0)).center();
        f.dialogs.answers = {true};
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(f.dialogs.titles, QStringList{"Delete note?"});
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
        QVERIFY(f.notes().getByUuid(note->uuid)->tombstone);
        QCOMPARE(f.stack.count(), 1);
    }

    // A press and release together open the editor on the stack, and no dialog is asked.
    void aClickOpensTheEditor()
    {
        ListFixture f;
        f.add(QStringLiteral("Clicked"), QString());
        NotesListScreen &screen = f.open();
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        const QPoint centre = screen.listView()->visualRect(screen.model()->index(0)).center();
        QTest::mouseClick(screen.listView()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(f.stack.count(), 2);
        auto *editor = qobject_cast<NoteEditorScreen *>(f.stack.currentWidget());
        QVERIFY(editor);
        QCOMPARE(editor->titleField()->text(), QStringLiteral("Clicked"));
        QVERIFY(f.dialogs.titles.isEmpty());
    }

    // Forty notes give the list enough height to scroll to 600, and row 20 is selected. clearDirty
    // raises the vault revision but moves no row, so the row, the selection and the scroll stay as
    // they were. The new note is added at the top, which pushes the selected note down one row,
    // and the selection follows it.
    void followsTheVaultAndKeepsTheSelection()
    {
        ListFixture f;
        QList<NotePtr> made;
        for (int i = 0; i < 40; ++i)
            made.append(f.add(QStringLiteral("Note %1").arg(i), QStringLiteral("line one\nline two")));
        NotesListScreen &screen = f.open();
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        QListView *view = screen.listView();
        view->setCurrentIndex(screen.model()->index(20));
        view->verticalScrollBar()->setValue(600);
        const NotePtr selected = screen.model()->noteAt(20);

        // A write that moves no row (a peer acknowledged a note): same rows, same order.
        const int revision = f.vault.db->revision();
        f.notes().clearDirty({made.at(5)->uuid});
        QVERIFY(f.vault.db->revision() > revision);
        QCOMPARE(screen.model()->noteAt(20)->uuid, selected->uuid);
        QCOMPARE(view->currentIndex().row(), 20);
        QCOMPARE(view->verticalScrollBar()->value(), 600);

        // A new note arrives without a refresh and the selection stays on its note.
        auto arrived = std::make_shared<Note>(Note::create(QStringLiteral("From the API"), QString()));
        f.notes().upsert(arrived);
        QCOMPARE(screen.shownNotes().first()->title, QStringLiteral("From the API"));
        QCOMPARE(screen.model()->noteAt(view->currentIndex().row())->uuid, selected->uuid);
    }

    // With neither note pinned, the newer note shows first. Pinning the older one moves it above
    // and stores isPinned.
    void pinningMovesTheNoteToTheTop()
    {
        ListFixture f;
        const NotePtr old = f.add(QStringLiteral("Old"), QString());
        f.add(QStringLiteral("New"), QString());
        NotesListScreen &screen = f.open();
        QCOMPARE(f.shownTitles(), (QStringList{"New", "Old"}));
        screen.togglePin(screen.shownNotes().at(1));
        QCOMPARE(f.shownTitles(), (QStringList{"Old", "New"}));
        QVERIFY(f.notes().getByUuid(old->uuid)->isPinned);
    }

    // With Work selected, createNote files the new note in Work, emits noteOpened once and pushes
    // the editor. Popping after the title edit saves it, and the list shows "Standup".
    void composeFilesIntoTheSelectedFolderAndOpensTheEditor()
    {
        ListFixture f;
        auto work = std::make_shared<Folder>(Folder::create(QStringLiteral("Work")));
        f.folders().upsert(work);
        NotesListScreen &screen = f.open();
        screen.selectFolder(work->uuid);
        QSignalSpy opened(&screen, &NotesListScreen::noteOpened);
        screen.createNote();
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(screen.shownNotes().size(), 1);
        QCOMPARE(screen.shownNotes().first()->folderId, std::optional<QString>(work->uuid));
        auto *editor = qobject_cast<NoteEditorScreen *>(f.stack.currentWidget());
        QVERIFY(editor);
        editor->titleField()->setText(QStringLiteral("Standup"));
        f.stack.pop();
        QCOMPARE(f.shownTitles(), QStringList{"Standup"});
    }

    // Opening the same note twice leaves one sticky, but each call emits a snack bar. The message
    // names the empty title as "Untitled".
    void openAsStickyTellsWhichNote()
    {
        ListFixture f;
        f.add(QString(), QString());
        NotesListScreen &screen = f.open();
        QSignalSpy snack(&screen, &NotesListScreen::snackBarRequested);
        const NotePtr note = screen.shownNotes().first();
        screen.openAsSticky(note);
        screen.openAsSticky(note);
        StickyController &stickies = f.registry.read(stickyControllerProvider);
        QCOMPARE(stickies.openStickies().size(), 1);
        QVERIFY(stickies.isOpen(note->uuid));
        QCOMPARE(snack.count(), 2);
        QCOMPARE(snack.first().first().toString(), QStringLiteral("Opened \"Untitled\" as sticky"));
    }

    // Each theme is applied before the fixture is built, so the widgets are created in it. The
    // list and then the opened editor are saved as PNGs under screens/ in the working directory.
    // The dark theme from initTestCase is restored at the end.
    void screenshots()
    {
        for (bool dark : {true, false}) {
            (dark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
            ListFixture f;
            auto home = std::make_shared<Folder>(Folder::create(QStringLiteral("Home")));
            f.folders().upsert(home);
            f.add(QStringLiteral("Weekend"), QStringLiteral("- hike\n- call mum\n- fix the bike\n- more"));
            const NotePtr pinned = f.add(QStringLiteral("Door code"), QStringLiteral("4471"));
            f.notes().setPinned(pinned->uuid, true);
            f.add(QString(), QString());
            NotesListScreen &screen = f.open();
            f.stack.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
            const QImage list = f.stack.grab().toImage();
            QVERIFY(!list.isNull());
            QDir().mkpath(QStringLiteral("screens"));
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            list.save(QStringLiteral("screens/noteslist-%1.png").arg(theme));
            screen.openNote(screen.shownNotes().first());
            f.stack.grab().toImage().save(QStringLiteral("screens/noteeditor-%1.png").arg(theme));
        }
        TallowickTheme::dark().apply(*qApp);
    }
};

QTEST_MAIN(TestNotesList)
#include "tst_noteslist.moc"
