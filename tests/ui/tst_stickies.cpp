// Sticky cards, the sticky window instance's root and the Sticky Board: what
// a save writes, when the card saves (never losing typed text), colours, the
// arguments a window starts from, and the board following the controller.

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "scripteddialogs.h"
#include "stickies/stickycontroller.h"
#include "stickies/stickymanagerscreen.h"
#include "stickies/stickynotewindow.h"
#include "stickies/stickysubwindowapp.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tallowick;

namespace {

// Fixture pairing a temporary vault with a repository over its database. The vault is declared
// first because repo's initializer dereferences vault.db, and members are built in declaration
// order.
struct Notes
{
    VaultFixture vault;
    NoteRepository repo{*vault.db};

    // Builds the note in memory and sets the pin before the first upsert, so it is stored pinned
    // from the start. Returns the same shared pointer the tests later hand to cards and the
    // controller.
    NotePtr add(const QString &title, const QString &body = QString(), bool pinned = false)
    {
        auto n = std::make_shared<Note>(Note::create(title, body));
        n->isPinned = pinned;
        repo.upsert(n);
        return n;
    }
};

// Declares notes before registry for the same ordering reason, since the registry is built on
// notes.vault.db. screen stays null until make(), so a test can add notes first and the board sees
// them when it is built.
struct Board
{
    Notes notes;
    ServiceRegistry registry{*notes.vault.db};
    ScriptedDialogs dialogs;
    std::unique_ptr<StickyManagerScreen> screen;

    // Swaps the repository the registry hands out for one over the fixture's database, so the
    // board, the controller and the tests all read and write the same vault.
    Board() { registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*notes.vault.db)); }
    void make()
    {
        screen = std::make_unique<StickyManagerScreen>(registry);
        // The scripted runner answers pickAndOpen's dialog from dialogs.answers and records the
        // titles and options it was asked with.
        screen->setDialogRunner(&dialogs);
    }
    // The controller comes from the same registry the screen was built with, so opening or closing
    // through it is what the board follows.
    StickyController &stickies() { return registry.read(stickyControllerProvider); }
};

} // namespace

class TestStickies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and the dark theme are applied once for every test, and each card here is built
        // under that theme.
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    void colorsCycleThroughThePalette_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The rows trace the palette: "#FFF9C4" steps to "#F8BBD9", the last entry "#FFE0B2" wraps
        // back to "#FFF9C4", and a colour not in the palette also restarts at "#FFF9C4".
        QTest::newRow("first") << "#FFF9C4"
                               << "#F8BBD9";
        QTest::newRow("wraps") << "#FFE0B2"
                               << "#FFF9C4";
        QTest::newRow("outside") << "#1F6FEB"
                                 << "#FFF9C4";
    }
    void colorsCycleThroughThePalette()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QCOMPARE(StickyNoteWindow::nextColor(from), to);
    }

    void colorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        QTest::newRow("opaque") << "#1F6FEB" << 0xFF1F6FEBu;
        // Text that is not a hex colour falls back to 0xFFFFF9C4, the same colour a note restarts
        // at in the palette rows above.
        QTest::newRow("unreadable") << "teal" << 0xFFFFF9C4u;
    }
    void colorTexts()
    {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        QCOMPARE(TallowickColors::parseSticky(text).rgba(), argb);
    }

    // This test expects a save to trim only the title. The body keeps its spaces and trailing
    // newline exactly as typed.
    void aSaveWritesTrimmedTitleBodyAsTypedAndTwoVersions()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("Old"), QStringLiteral("old body"));
        const qint64 version = note->version;
        // The card holds the same NotePtr as the test, which is why note->version is checked after
        // the save as well as the stored row.
        StickyNoteWindow card(note, n.repo);
        card.titleField()->setText(QStringLiteral("  New title  "));
        card.bodyField()->setPlainText(QStringLiteral("  body kept  \n"));
        QVERIFY(card.isDirty());
        // While the fields differ from what was last saved, the "stickyUnsaved" label is shown. It
        // hides again once Return in the title field saves.
        QVERIFY(!card.findChild<QLabel *>(QStringLiteral("stickyUnsaved"))->isHidden());
        QTest::keyClick(card.titleField(), Qt::Key_Return);
        QVERIFY(!card.isDirty());
        QVERIFY(card.findChild<QLabel *>(QStringLiteral("stickyUnsaved"))->isHidden());
        // Reopening reads the row back from the vault's files, so the checks see what the save
        // wrote.
        n.vault.reopen();
        const NotePtr stored = n.vault.db->noteByUuid(note->uuid);
        QCOMPARE(stored->title, QStringLiteral("New title"));
        QCOMPARE(stored->body, QStringLiteral("  body kept  \n"));
        // One save is expected to advance the stored version by two, and the in-memory note
        // carries the same number afterwards.
        QCOMPARE(stored->version, version + 2);
        QCOMPARE(note->version, version + 2);
    }

    void typingAloneSavesOnceTypingStops()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("T"));
        StickyNoteWindow card(note, n.repo);
        QSignalSpy saved(&card, &StickyNoteWindow::saved);
        // No explicit save follows: the card must save on its own after typing pauses. QTRY polls
        // the spy for up to 5 s and expects exactly one save for the four keystrokes.
        QTest::keyClicks(card.bodyField(), QStringLiteral("milk"));
        QVERIFY(card.isDirty());
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
        QCOMPARE(n.vault.db->noteByUuid(note->uuid)->body, QStringLiteral("milk"));
        QVERIFY(!card.isDirty());
    }

    void cyclingTheColourSavesAtOnce()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("T"));
        StickyNoteWindow card(note, n.repo);
        // Clicking the swatch steps to the next palette colour, "#F8BBD9" from the default, and
        // writes it at once rather than after a typing pause, so the card is clean straight away.
        card.findChild<QToolButton *>(QStringLiteral("stickySwatch"))->click();
        QCOMPARE(card.color(), QStringLiteral("#F8BBD9"));
        QVERIFY(!card.isDirty());
        n.vault.reopen();
        QCOMPARE(n.vault.db->noteByUuid(note->uuid)->color, QStringLiteral("#F8BBD9"));
    }

    void aSaveKeepsAPinMadeElsewhereMeanwhile()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("T"));
        StickyNoteWindow card(note, n.repo);
        card.bodyField()->setPlainText(QStringLiteral("edited"));
        // Another process pins it.
        {
            // This second connection opens the same vault directory. Its scope ends before save(),
            // so that connection is already closed when the card writes.
            auto other = TallowickDatabase::open(n.vault.dir.path());
            NoteRepository(*other).setPinned(note->uuid, true);
        }
        // The card's note still reads unpinned here. The save must change only the fields the card
        // edits, so the pin written by the other connection survives next to the new body.
        card.save();
        n.vault.reopen();
        const NotePtr stored = n.vault.db->noteByUuid(note->uuid);
        QVERIFY(stored->isPinned);
        QCOMPARE(stored->body, QStringLiteral("edited"));
    }

    void windowArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Arguments arrive as a JSON object. An empty string, text that does not parse, or an
        // object without width and height falls back to the 320 by 280 size; the first two also
        // give an empty uuid.
        QTest::newRow("empty") << ""
                               << "" << 320.0 << 280.0;
        QTest::newRow("no size") << "{\"uuid\":\"a\"}"
                                 << "a" << 320.0 << 280.0;
        QTest::newRow("sized") << "{\"uuid\":\"b\",\"width\":400.0,\"height\":300.5}"
                               << "b" << 400.0 << 300.5;
        QTest::newRow("malformed") << "{uuid"
                                   << "" << 320.0 << 280.0;
    }
    void windowArguments()
    {
        QFETCH(QString, text);
        const auto a = StickySubwindowApp::Arguments::parse(text);
        // QTEST compares each field against the column of the same name in the current data row.
        QTEST(a.uuid, "uuid");
        QTEST(a.width, "width");
        QTEST(a.height, "height");
    }

    void aStickyWindowClosedByItsControlsSavesFirst()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("T"), QStringLiteral("start"));
        // The root is built from a uuid alone and only finds its note once attach() gives it the
        // repository and database.
        StickySubwindowApp root(note->uuid);
        root.attach(n.repo, n.vault.db.get());
        QVERIFY(root.isNoteFound());
        root.show();
        root.card()->bodyField()->setPlainText(QStringLiteral("typed, then closed"));
        // close() must return true, so closing is not refused, and the body typed just before it
        // must be in the vault afterwards: the window saves before it goes.
        QVERIFY(root.close());
        n.vault.reopen();
        QCOMPARE(n.vault.db->noteByUuid(note->uuid)->body, QStringLiteral("typed, then closed"));
    }

    void aStickyWindowShowsTextSavedElsewhereWhileClean()
    {
        Notes n;
        const NotePtr note = n.add(QStringLiteral("T"), QStringLiteral("start"));
        StickySubwindowApp root(note->uuid);
        root.attach(n.repo, n.vault.db.get());
        {
            auto other = TallowickDatabase::open(n.vault.dir.path());
            // The edit goes through a separate connection while the card has no edits of its own.
            // The window must pick up the stored body within 5 s and stay clean.
            NoteRepository(*other).update(note->uuid,
                                          [](Note &x) { x.body = QStringLiteral("from the main window"); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(root.card()->bodyField()->toPlainText(),
                                  QStringLiteral("from the main window"), 5000);
        QVERIFY(!root.card()->isDirty());
    }

    void anUnknownNoteIsNotFound_data()
    {
        QTest::addColumn<QString>("uuid");
        // Both an empty uuid and one with no matching note leave the root without a card, showing
        // the "stickyNotFound" label instead.
        QTest::newRow("no uuid") << QString();
        QTest::newRow("unknown") << QStringLiteral("nope");
    }
    void anUnknownNoteIsNotFound()
    {
        QFETCH(QString, uuid);
        Notes n;
        StickySubwindowApp root(uuid);
        root.attach(n.repo, n.vault.db.get());
        QVERIFY(!root.isNoteFound());
        QCOMPARE(root.findChild<QLabel *>(QStringLiteral("stickyNotFound"))->text(),
                 QStringLiteral("Note not found"));
    }

    void theBoardOpensPinnedNotesAfterItsFirstFrame()
    {
        Board b;
        b.notes.add(QStringLiteral("plain"));
        const NotePtr pinned = b.notes.add(QStringLiteral("pinned"), QString(), true);
        b.make();
        // Right after construction the empty state is shown. The pinned note's tile appears only
        // once the event loop has run, and of the two notes only the pinned one gets a tile.
        QVERIFY(b.screen->isEmptyShown());
        QTRY_COMPARE_WITH_TIMEOUT(b.screen->tiles().size(), 1, 5000);
        QCOMPARE(b.screen->tiles().first()->note()->uuid, pinned->uuid);
        QVERIFY(!b.screen->isEmptyShown());
        QVERIFY(!b.screen->closeAllButton()->isHidden());
    }

    void closeAllSavesWhatWasTypedInATile()
    {
        Board b;
        const NotePtr note = b.notes.add(QStringLiteral("tile"));
        b.make();
        // Opening through the controller adds the tile synchronously, so the count is already 1 on
        // the next line.
        b.stickies().open(note);
        QCOMPARE(b.screen->tiles().size(), 1);
        QTest::keyClicks(b.screen->tiles().first()->bodyField(), QStringLiteral("unsaved words"));
        // Close all saves each tile's pending text before removing the tiles, then shows the empty
        // state and hides its own button.
        b.screen->closeAllButton()->click();
        QVERIFY(b.screen->tiles().isEmpty());
        QVERIFY(b.screen->isEmptyShown());
        QVERIFY(b.screen->closeAllButton()->isHidden());
        b.notes.vault.reopen();
        QCOMPARE(b.notes.vault.db->noteByUuid(note->uuid)->body, QStringLiteral("unsaved words"));
    }

    void aTileKeepsItsEditsWhileOthersComeAndGo()
    {
        Board b;
        const NotePtr a = b.notes.add(QStringLiteral("a"));
        const NotePtr c = b.notes.add(QStringLiteral("c"));
        b.make();
        b.stickies().open(a);
        StickyNoteWindow *tile = b.screen->tiles().first();
        tile->bodyField()->setPlainText(QStringLiteral("in progress"));
        // Opening a second note appends a tile. The first tile stays the very same widget, so its
        // unsaved text is still in the field.
        b.stickies().open(c);
        QCOMPARE(b.screen->tiles().size(), 2);
        QCOMPARE(b.screen->tiles().first(), tile);
        QCOMPARE(tile->bodyField()->toPlainText(), QStringLiteral("in progress"));
        // The tile's own close button: saves, then closes through the controller.
        tile->findChild<QToolButton *>(QStringLiteral("stickyClose"))->click();
        // After the tile's close, the controller no longer has a open, and a's body is already in
        // the database without a reopen.
        QVERIFY(!b.stickies().isOpen(a->uuid));
        QCOMPARE(b.screen->tiles().size(), 1);
        QCOMPARE(b.notes.vault.db->noteByUuid(a->uuid)->body, QStringLiteral("in progress"));
    }

    void openStickyPicksANote_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("open");
        // The answer is an index into the options list. "dismissed" is a null QVariant, which
        // opens nothing.
        QTest::newRow("chosen") << QVariant(1) << 1;
        QTest::newRow("dismissed") << QVariant() << 0;
    }
    void openStickyPicksANote()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, open);
        Board b;
        // The empty-titled note is added first, so with newest first it is listed second as
        // "Untitled". Answer 1 picks it, hence the empty title of the opened sticky.
        b.notes.add(QString());
        b.notes.add(QStringLiteral("second"));
        b.make();
        b.dialogs.answers = {answer};
        b.screen->pickAndOpen();
        QCOMPARE(b.dialogs.titles, QStringList{"Open as Sticky"});
        // Newest first; an empty title shows as "Untitled".
        QCOMPARE(b.dialogs.options.first(), (QStringList{"second", "Untitled"}));
        QCOMPARE(b.stickies().openStickies().size(), open);
        if (open)
            QCOMPARE(b.stickies().openStickies().first()->title, QString());
    }

    void openStickyWithNoNotesOnlyTellsSo()
    {
        // With no notes the picker never asks: no dialog title is recorded, and one snack bar
        // message is sent instead.
        Board b;
        b.make();
        QSignalSpy snack(b.screen.get(), &StickyManagerScreen::snackBarRequested);
        b.screen->pickAndOpen();
        QVERIFY(b.dialogs.titles.isEmpty());
        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.first().first().toString(), QStringLiteral("No notes available — capture one first"));
    }
};

QTEST_MAIN(TestStickies)
#include "tst_stickies.moc"
