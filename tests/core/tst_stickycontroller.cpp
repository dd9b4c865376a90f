// The sticky controller's open list and the window bridge rules: one entry
// per note, listed before the bridge is asked, default frames, presets for
// routines, windows reused or re-made, fallback to the board, and a window
// that went away by itself leaving the list.

#include "database/noterepository.h"
#include "multiwindow/multiwindowfacility.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "stickies/osmultiwindowstickybridge.h"
#include "stickies/stickycontroller.h"
#include "stickies/stickywindowbridge.h"
#include "vaultfixture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace tallowick;

namespace {

// A bridge that only appends one text line per call to a list owned by the test, so tests can
// compare the exact order and arguments the controller sends. It does not own the list, so the
// list must outlive the bridge.
struct RecordingBridge : StickyWindowBridge
{
    QStringList *calls;
    explicit RecordingBridge(QStringList *log)
        : calls(log)
    {}
    // QString::arg(double) drops a zero fraction, so a frame of 80.0 is logged as "80". This is
    // why the expected strings read "open a 80 80 320 380".
    void openSticky(const Note &note, double x, double y, double width, double height) override
    {
        calls->append(
            QStringLiteral("open %1 %2 %3 %4 %5").arg(note.title).arg(x).arg(y).arg(width).arg(height));
    }
    void closeSticky(const QString &uuid) override { calls->append(QStringLiteral("close ") + uuid); }
    void closeAll() override { calls->append(QStringLiteral("closeAll")); }
};

// A facility that records every call; windows can be made to vanish and
// creation to fail.
struct FakeFacility : MultiWindowFacility
{
    QStringList calls;
    // These are the ids this fake treats as open windows. createWindow adds to it, close and
    // vanish remove from it, and check and hasWindow read it.
    QSet<int> alive;
    bool failCreate = false;
    // This is the id the next created window gets. Starting at 7 makes the first window 7, the
    // second 8 and the third 9, and the tests' expected strings rely on that sequence.
    int next = 7;

    int createWindow(const QString &arguments) override
    {
        // The throw comes before logging and before next is used. A failed attempt therefore
        // leaves both calls and next unchanged.
        if (failCreate)
            throw std::runtime_error("display gone");
        calls.append(QStringLiteral("create ") + arguments);
        alive.insert(next);
        return next++;
    }
    // Any call on an id that was closed, vanished or never made throws. The bridge under test has
    // to cope with a window id that is no longer valid.
    void check(int id)
    {
        if (!alive.contains(id))
            throw std::runtime_error("no such window");
    }
    void setFrame(int id, const QRectF &f) override
    {
        check(id);
        calls.append(QStringLiteral("frame %1 %2,%3 %4x%5")
                         .arg(id)
                         .arg(f.x())
                         .arg(f.y())
                         .arg(f.width())
                         .arg(f.height()));
    }
    void setTitle(int id, const QString &t) override
    {
        check(id);
        calls.append(QStringLiteral("title %1 %2").arg(id).arg(t));
    }
    void show(int id) override
    {
        check(id);
        calls.append(QStringLiteral("show %1").arg(id));
    }
    void close(int id) override
    {
        check(id);
        calls.append(QStringLiteral("close %1").arg(id));
        // The id is removed after the call is logged, so a second close of the same id would throw
        // in check.
        alive.remove(id);
    }
    bool hasWindow(int id) const override { return alive.contains(id); }
    // This stands in for a window that the user or the system closed. Unlike removing from alive
    // directly, it also emits windowGone so listeners can react, and it logs nothing.
    void vanish(int id)
    {
        alive.remove(id);
        Q_EMIT windowGone(id);
    }
};

NotePtr note(const QString &title)
{
    return std::make_shared<Note>(Note::create(title, QString()));
}

} // namespace

class TestStickyController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Opening the same note twice gives one bridge call and one changed signal, using the default
    // frame of 80,80 at 320 by 380.
    void aNoteOpensOnceWithTheDefaultFrame()
    {
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls));
        QSignalSpy changed(&controller, &StickyController::changed);
        const NotePtr a = note(QStringLiteral("a"));
        bool listedFirst = false;
        connect(&controller, &StickyController::changed, this,
                [&] { listedFirst = controller.isOpen(a->uuid) && calls.isEmpty(); });
        controller.open(a);
        controller.open(a);
        QVERIFY(listedFirst);
        QCOMPARE(calls, QStringList{"open a 80 80 320 380"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.openStickies().size(), 1);
    }

    // Closing a uuid that was never opened still emits changed, and it is still passed to this
    // bridge as "close nobody".
    void closingNotifiesEvenWhenNothingWasOpen()
    {
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls));
        const NotePtr a = note(QStringLiteral("a"));
        const NotePtr b = note(QStringLiteral("b"));
        controller.open(a);
        controller.open(b, 10, 20, 200, 150);
        // The spy is created after both opens, so it counts only the two close calls.
        QSignalSpy changed(&controller, &StickyController::changed);
        controller.close(QStringLiteral("nobody"));
        controller.close(a->uuid);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!controller.isOpen(a->uuid));
        QVERIFY(controller.isOpen(b->uuid));
        // closeAll empties the list and reaches the bridge as one closeAll call, not as one close
        // per note.
        controller.closeAll();
        QVERIFY(controller.openStickies().isEmpty());
        QCOMPARE(calls, (QStringList{"open a 80 80 320 380", "open b 10 20 200 150", "close nobody",
                                     "close " + a->uuid, "closeAll"}));
    }

    void routineFiresUseThePresetOrTheDefaultPlace_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("expected");
        // A preset that exists supplies its own frame. An unknown preset id and no preset at all
        // both fall back to the default frame.
        QTest::newRow("matching preset") << "preset-1"
                                         << "open Morning 200 150 400 300";
        QTest::newRow("deleted preset") << "preset-gone"
                                        << "open Morning 80 80 320 380";
        QTest::newRow("no preset") << QString() << "open Morning 80 80 320 380";
    }

    void routineFiresUseThePresetOrTheDefaultPlace()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, expected);
        VaultFixture vault;
        auto preset = std::make_shared<LocationPreset>(
            LocationPreset::create(QStringLiteral("Desk"), 200, 150, 400, 300));
        // The preset uuid is fixed so that the data rows can name it.
        preset->uuid = QStringLiteral("preset-1");
        vault.db->putLocationPreset(preset);
        const NotePtr n = note(QStringLiteral("Morning"));
        vault.db->putNote(n);
        ServiceRegistry registry(*vault.db);
        // The controller looks notes up through this repository, which reads the same vault the
        // note was put into.
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db));
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls), &registry);
        // A routine naming a note that is not in the vault opens nothing, whatever the preset.
        // Only the stored note leads to exactly one bridge call.
        controller.handleRoutineFire(QStringLiteral("no-such-note"),
                                     presetId.isEmpty() ? std::nullopt : std::optional(presetId));
        QVERIFY(calls.isEmpty());
        controller.handleRoutineFire(n->uuid, presetId.isEmpty() ? std::nullopt : std::optional(presetId));
        QCOMPARE(calls, QStringList{expected});
    }

    void pinnedNotesOpenInVaultOrder()
    {
        VaultFixture vault;
        NoteRepository repo(*vault.db);
        for (const char *t : {"one", "two", "three"}) {
            const NotePtr n = note(QString::fromLatin1(t));
            // "two" is the only unpinned note. Opening pinned notes twice still gives one open per
            // pinned note, in the order one then three.
            n->isPinned = QByteArray(t) != "two";
            repo.upsert(n);
        }
        ServiceRegistry registry(*vault.db);
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db));
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls), &registry);
        controller.openPinned();
        controller.openPinned();
        QCOMPARE(calls, (QStringList{"open one 80 80 320 380", "open three 80 80 320 380"}));
    }

    // The bridge built from a facility creates the window with JSON arguments that carry the raw
    // title and frame. It then sets the frame, sets the trimmed title and shows the window, in
    // that order, all on window 7.
    void theBridgeStartsAWindowWithTheArgumentsAndFrame()
    {
        FakeFacility facility;
        StickyController controller(createStickyWindowBridge(facility));
        const NotePtr n = note(QStringLiteral("  Groceries "));
        n->uuid = QStringLiteral("u-1");
        controller.open(n);
        QCOMPARE(facility.calls,
                 (QStringList{"create {\"uuid\":\"u-1\",\"title\":\"  Groceries \",\"x\":80.0,\"y\":80.0,"
                              "\"width\":320.0,\"height\":380.0}",
                              "frame 7 80,80 320x380", "title 7 Groceries", "show 7"}));
    }

    // A title that is empty or only white space gives the window title "Sticky". The argument text
    // still carries the raw title with the tab escaped, and whole numbers are written with one
    // decimal, so 2 becomes 2.0.
    void blankTitlesGiveTheWindowTitleSticky_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("empty")
            << QString()
            << "{\"uuid\":\"u\",\"title\":\"\",\"x\":1.5,\"y\":2.0,\"width\":3.0,\"height\":4.0}";
        QTest::newRow("white space")
            << QStringLiteral(" \t ")
            << "{\"uuid\":\"u\",\"title\":\" \\t \",\"x\":1.5,\"y\":2.0,\"width\":3.0,"
               "\"height\":4.0}";
    }

    void blankTitlesGiveTheWindowTitleSticky()
    {
        QFETCH(QString, title);
        QFETCH(QString, arguments);
        Note n = Note::create(title, QString());
        QCOMPARE(OsMultiWindowStickyBridge::windowTitle(n), QStringLiteral("Sticky"));
        n.uuid = QStringLiteral("u");
        QCOMPARE(OsMultiWindowStickyBridge::argumentsText(n, 1.5, 2, 3, 4), arguments);
    }

    void aFailedCreationKeepsTheStickyOnTheBoard()
    {
        FakeFacility facility;
        facility.failCreate = true;
        // A facility whose createWindow throws makes the OS bridge hand the note to the in-app
        // bridge.
        auto bridge =
            std::make_unique<OsMultiWindowStickyBridge>(facility, std::make_unique<InAppStickyBridge>());
        // The raw pointer is taken before ownership moves into the controller, so windowIds can
        // still be inspected. It stays valid only while the controller lives.
        OsMultiWindowStickyBridge *raw = bridge.get();
        StickyController controller(std::move(bridge));
        const NotePtr n = note(QStringLiteral("x"));
        // This makes the test expect this exact debug line, which is the message of the facility's
        // exception.
        QTest::ignoreMessage(QtDebugMsg, "OsMultiWindowStickyBridge fallback: display gone\n");
        controller.open(n);
        QVERIFY(controller.isOpen(n->uuid));
        // The controller still lists the note as open, but no window id was recorded.
        QVERIFY(raw->windowIds().isEmpty());
    }

    void closingSendsOneRequestPerWindow()
    {
        FakeFacility facility;
        StickyController controller(createStickyWindowBridge(facility));
        // With nothing open, closeAll reaches the facility with no calls at all.
        controller.closeAll();
        QVERIFY(facility.calls.isEmpty());
        const NotePtr a = note(QStringLiteral("a"));
        const NotePtr b = note(QStringLiteral("b"));
        controller.open(a);
        controller.open(b);
        facility.calls.clear();
        // Unlike the recording bridge, the OS bridge sends nothing for a uuid it has no window
        // for.
        controller.close(QStringLiteral("not-open"));
        QVERIFY(facility.calls.isEmpty());
        controller.close(a->uuid);
        QCOMPARE(facility.calls, QStringList{"close 7"});
        controller.closeAll();
        // calls was not cleared after "close 7", so only window 8 was closed by closeAll.
        QCOMPARE(facility.calls, (QStringList{"close 7", "close 8"}));
    }

    void aWindowClosedByItselfLeavesTheListAndCanBeReopened()
    {
        FakeFacility facility;
        auto bridge =
            std::make_unique<OsMultiWindowStickyBridge>(facility, std::make_unique<InAppStickyBridge>());
        OsMultiWindowStickyBridge *raw = bridge.get();
        StickyController controller(std::move(bridge));
        const NotePtr a = note(QStringLiteral("a"));
        const NotePtr b = note(QStringLiteral("b"));
        controller.open(a);
        controller.open(b);
        QSignalSpy changed(&controller, &StickyController::changed);
        // The window of a vanishes by itself. This gives one changed signal, removes a from the
        // list and leaves only b in windowIds.
        facility.vanish(7);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!controller.isOpen(a->uuid));
        QVERIFY(controller.isOpen(b->uuid));
        QCOMPARE(raw->windowIds().keys(), QStringList{b->uuid});
        facility.calls.clear();
        controller.open(a);
        // Reopening a builds a new window with four calls: create, frame, title and show. It gets
        // id 9 because ids 7 and 8 were already handed out.
        QCOMPARE(facility.calls.size(), 4);
        QVERIFY(facility.calls.first().startsWith(QStringLiteral("create ")));
        QCOMPARE(raw->windowIds().value(a->uuid), 9);
        // A window this bridge already let go of changes nothing.
        facility.vanish(42);
        // The count stays at 2, one from the vanish and one from the reopen.
        QCOMPARE(changed.count(), 2);
    }

    void aStaleWindowIdIsDroppedAndANewWindowMade()
    {
        FakeFacility facility;
        // The bridge is used directly here, with no controller in between.
        OsMultiWindowStickyBridge bridge(facility, std::make_unique<InAppStickyBridge>());
        const Note n = Note::create(QStringLiteral("n"), QString());
        bridge.openSticky(n, 1, 2, 3, 4);
        bridge.openSticky(n, 5, 6, 7, 8);
        // The first open logged create, frame, title and show, and mid(4) skips those four calls.
        // The second open reuses window 7 and only moves, retitles and shows it.
        QCOMPARE(facility.calls.mid(4), (QStringList{"frame 7 5,6 7x8", "title 7 n", "show 7"}));
        facility.alive.remove(7); // gone without a word
        facility.calls.clear();
        bridge.openSticky(n, 5, 6, 7, 8);
        // hasWindow now reports 7 as gone, so the bridge drops the stale id and creates window 8
        // instead of calling into a dead window.
        QCOMPARE(facility.calls.size(), 4);
        QVERIFY(facility.calls.first().startsWith(QStringLiteral("create ")));
        QCOMPARE(bridge.windowIds().value(n.uuid), 8);
    }
};

QTEST_GUILESS_MAIN(TestStickyController)
#include "tst_stickycontroller.moc"
