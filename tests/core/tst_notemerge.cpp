/*
 * Exercises Note's last-writer-wins merge. losesTo decides which of two states of one note wins.
 * mergeLww returns that winner plus an optional conflict copy that keeps the losing text,
 * touchLocal bumps a note after a local edit, and conflictCopyOf builds such a copy directly.
 * Every test starts from localNote, a fully populated note at version 4, and clones it into a
 * remote state that differs only in the fields under test, so any change in the result traces back
 * to those fields. Several tests merge in both directions to check that two devices holding
 * opposite sides reach the same state.
 */
#include "models/note.h"
#include "models/notemergeresult.h"

#include <QTest>

#include <limits>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

// Fixed base instant so every run, and the marker text built from it, is reproducible; localNote
// stamps modifiedAt 123456 microseconds after it, which shows up as the .123456 fraction in
// conflictCopy's expected marker.
const Timestamp kT0 = isotime::fromMillis(1'765'000'000'000);

// Builds the shared starting note with every field a merge or copy might carry or reset set to a
// non-default value, so conflictCopy can tell copied fields (folder, tags, parent, fields) from
// defaulted ones (color, pin, sort order); version 4 is the baseline the data rows compare remote
// versions against.
Note localNote()
{
    NoteCreateOptions o;
    o.folderId = QStringLiteral("folder-1");
    o.tagIds = {QStringLiteral("tag-a"), QStringLiteral("tag-b")};
    o.parentNoteId = QStringLiteral("parent-1");
    o.kind = NoteKind::Section;
    o.fields = FieldMap{{QStringLiteral("face"), QStringLiteral("section")}};
    Note n = Note::create(QStringLiteral("Local title"), QStringLiteral("local body"), o);
    n.id = 42;
    n.version = 4;
    n.modifiedAt = kT0 + 123456us;
    n.createdAt = kT0;
    n.color = QStringLiteral("#ABCDEF");
    n.isPinned = true;
    n.sortOrder = 3;
    return n;
}

} // namespace

class TestNoteMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row describes the remote state relative to localNote: remoteVersion against local
    // version 4 and remoteShiftMs added to local modifiedAt, plus the expected winner and whether
    // a copy appears. Version decides first: row one wins despite a 5 s earlier time, and the
    // lower-version row loses despite a minute later one. modifiedAt only breaks equal versions,
    // and a copy appears only when the remote wins over a live local note whose title or body
    // differs.
    void lastWriterWins_data()
    {
        QTest::addColumn<qint64>("remoteVersion");
        QTest::addColumn<qint64>("remoteShiftMs");
        QTest::addColumn<bool>("localTombstone");
        QTest::addColumn<bool>("localDirty");
        QTest::addColumn<bool>("remoteTombstone");
        QTest::addColumn<QString>("remoteTitle");
        QTest::addColumn<QString>("remoteBody");
        QTest::addColumn<bool>("remoteWins");
        QTest::addColumn<bool>("conflict");

        const QString lt = QStringLiteral("Local title");
        const QString lb = QStringLiteral("local body");
        const QString other = QStringLiteral("remote text");
        // Whether the local note was dirty plays no part.
        QTest::newRow("higher version, other text, clean local")
            << 5LL << -5000LL << false << false << false << other << lb << true << true;
        QTest::newRow("higher version, other body, dirty local")
            << 5LL << 0LL << false << true << false << lt << other << true << true;
        QTest::newRow("higher version, same text")
            << 5LL << 0LL << false << true << false << lt << lb << true << false;
        QTest::newRow("lower version, later time")
            << 3LL << 60000LL << false << true << false << other << lb << false << false;
        QTest::newRow("equal version, later time")
            << 4LL << 1LL << false << true << false << other << lb << true << true;
        QTest::newRow("equal version, earlier time")
            << 4LL << -1LL << false << true << false << other << lb << false << false;
        // A deleted local note has no text worth keeping, so even differing text yields no copy.
        QTest::newRow("tombstoned local loses without a copy")
            << 5LL << 0LL << true << true << false << other << other << true << false;
        // A delete from the other device over a live note here.
        QTest::newRow("remote tombstone over the same text")
            << 5LL << 0LL << false << false << true << lt << lb << true << false;
        // The local title differs from the remote's, so the live text is preserved although the
        // winner is a deletion; with equal text, as in the row above, there is nothing to keep.
        QTest::newRow("remote tombstone over other text keeps it in a copy")
            << 5LL << 0LL << false << true << true << other << lb << true << true;
        // A tombstone is ordered like any other state: version 3 loses to local version 4 despite
        // its later time.
        QTest::newRow("older remote tombstone loses to a live note")
            << 3LL << 60000LL << false << true << true << lt << lb << false << false;
    }

    // Clones the local note so only the columns differ, then gives the remote another id, origin
    // and dirty flag to show which of these the winner takes from each side.
    void lastWriterWins()
    {
        QFETCH(qint64, remoteVersion);
        QFETCH(qint64, remoteShiftMs);
        QFETCH(bool, localTombstone);
        QFETCH(bool, localDirty);
        QFETCH(bool, remoteTombstone);
        QFETCH(QString, remoteTitle);
        QFETCH(QString, remoteBody);
        QFETCH(bool, remoteWins);
        QFETCH(bool, conflict);

        Note local = localNote();
        local.tombstone = localTombstone;
        local.dirty = localDirty;
        Note remote = local;
        remote.id = 7;
        remote.version = remoteVersion;
        remote.modifiedAt = local.modifiedAt + std::chrono::milliseconds(remoteShiftMs);
        remote.title = remoteTitle;
        remote.body = remoteBody;
        remote.tombstone = remoteTombstone;
        remote.dirty = true;
        remote.origin = QStringLiteral("peer");

        // losesTo must agree with the merge's choice; it is checked on its own so a wrong order
        // shows up before the merge result is compared.
        QCOMPARE(local.losesTo(remote), remoteWins);
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QCOMPARE(r.conflict.has_value(), conflict);
        // A winning remote keeps the local row's id (remote id 7 is discarded) and is stored with
        // dirty cleared, while every other field, origin included, comes from the remote.
        if (remoteWins) {
            Note expected = remote;
            expected.id = local.id;
            expected.dirty = false;
            QVERIFY(r.winner == expected);
        } else {
            // The local note untouched, its dirty flag too.
            QVERIFY(r.winner == local);
        }
    }

    // Boundary rows for the version counter: at the qint64 maximum the increment stays at the
    // maximum instead of wrapping to a negative value that would lose every later comparison.
    void touchLocalNeverWrapsTheVersion_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        QTest::newRow("ordinary") << qint64(4) << qint64(5);
        QTest::newRow("one below the largest") << kMax - 1 << kMax;
        QTest::newRow("the largest") << kMax << kMax;
    }
    void touchLocalNeverWrapsTheVersion()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        Note n = localNote();
        n.version = before;
        n.dirty = false;
        // touchLocal raises version, sets dirty and restamps modifiedAt; the checks below only
        // need the new stamp to lie after kT0.
        n.touchLocal();
        QCOMPARE(n.version, after);
        QVERIFY(n.dirty);
        QVERIFY(n.modifiedAt > kT0);
        // The edited note still beats every older copy of itself.
        Note older = localNote();
        // For the largest row the older copy holds kMax - 1 against kMax, so the saturated counter
        // still gives a strict win in both directions.
        older.version = before - 1;
        QVERIFY(older.losesTo(n));
        QVERIFY(!n.losesTo(older));
    }

    // A live remote at a higher version brings a deleted note back; no copy is made because the
    // losing side is a tombstone.
    void remoteStateReplacesATombstone()
    {
        Note local = localNote();
        local.tombstone = true;
        Note remote = local;
        remote.version = 9;
        remote.tombstone = false;
        remote.title = QStringLiteral("revived");
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QVERIFY(!r.winner.tombstone);
        QCOMPARE(r.winner.title, QStringLiteral("revived"));
        QVERIFY(!r.conflict);
    }

    // Only title and body count as text: a remote that wins with different fields, kind and color
    // replaces them without making a copy, and the winner carries the remote values.
    void fieldsOnlyDifferenceMakesNoCopy()
    {
        const Note local = localNote();
        Note remote = local;
        remote.version = 5;
        remote.fields.set(QStringLiteral("face"), QStringLiteral("distill"));
        remote.kind = QStringLiteral("distill");
        remote.color = QStringLiteral("#000000");
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QVERIFY(!r.conflict);
        QCOMPARE(r.winner.fields.value(QStringLiteral("face")), QStringLiteral("distill"));
        QCOMPARE(r.winner.color, QStringLiteral("#000000"));
    }

    // Checks every field of the copy made when a version 12 remote overwrites a different local
    // body; the lock flag and a link are set locally to show they do not carry over into the copy.
    void conflictCopy()
    {
        Note local = localNote();
        local.uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        local.isLocked = true;
        local.links.append(NoteLink{QStringLiteral("t"), QStringLiteral("related")});
        Note remote = local;
        remote.version = 12;
        remote.body = QStringLiteral("their body");
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QVERIFY(r.conflict);
        const Note &c = *r.conflict;

        QCOMPARE(c.title, QStringLiteral("conflict · Local title"));
        // The marker names the lost uuid, its version and its modifiedAt to the microsecond,
        // followed by a blank line and the original body unchanged.
        QCOMPARE(c.body, QStringLiteral("<!-- conflict of ") + local.uuid +
                             QStringLiteral(" v4 at 2025-12-06T05:46:40.123456Z -->\n\nlocal body"));
        QCOMPARE(c.kind, QStringLiteral("conflict"));
        QCOMPARE(c.origin, std::optional<QString>(QStringLiteral("merge")));
        QCOMPARE(c.folderId, local.folderId);
        QCOMPARE(c.tagIds, local.tagIds);
        QCOMPARE(c.parentNoteId, local.parentNoteId);
        // The lost note's own fields survive, with three keys added: the uuid it was copied from,
        // its own version and the version that beat it.
        const FieldMap expectedFields{{QStringLiteral("face"), QStringLiteral("section")},
                                      {QStringLiteral("conflict_of"), local.uuid},
                                      {QStringLiteral("conflict_version"), QStringLiteral("4")},
                                      {QStringLiteral("winner_version"), QStringLiteral("12")}};
        QVERIFY(c.fields == expectedFields);
        // Named after the lost version, so every device makes this same copy.
        QCOMPARE(c.uuid, QStringLiteral("32e88dd2-9789-5ff1-8f91-38aad391c3a2"));
        // Everything else is a new note's default.
        QCOMPARE(c.id, 0);
        QCOMPARE(c.version, 1);
        QVERIFY(c.dirty);
        QCOMPARE(c.color, kDefaultNoteColor);
        QVERIFY(!c.isPinned && !c.isLocked && !c.tombstone && !c.hasChecklist);
        QCOMPARE(c.sortOrder, 0);
        QVERIFY(c.links.isEmpty());
        // Both stamps come from the lost version rather than the merge time, so the copy does not
        // depend on when or where the merge ran.
        QCOMPARE(c.createdAt, local.modifiedAt);
        QCOMPARE(c.modifiedAt, local.modifiedAt);
    }

    // Varies one input at a time to show which ones name the copy: a different winner keeps the
    // uuid, while a change to the lost version's number, title or body each gives a new one.
    void oneLostVersionGivesOneCopy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameCopy");
        QTest::newRow("another winner") << "winner" << true;
        QTest::newRow("lost version number") << "version" << false;
        QTest::newRow("lost title") << "title" << false;
        QTest::newRow("lost body") << "body" << false;
    }

    // Both merges start from localNote against a version 9 remote with another body, then one side
    // is altered per the row; each merge must still yield a copy so the two uuids can be compared.
    void oneLostVersionGivesOneCopy()
    {
        QFETCH(QString, change);
        QFETCH(bool, sameCopy);
        const Note local = localNote();
        Note remote = local;
        remote.version = 9;
        remote.body = QStringLiteral("theirs");
        Note otherLocal = local;
        Note otherRemote = remote;
        if (change == QLatin1String("winner")) {
            otherRemote.version = 11;
            otherRemote.body = QStringLiteral("another device's");
        } else if (change == QLatin1String("version")) {
            otherLocal.version = 5;
        } else if (change == QLatin1String("title")) {
            otherLocal.title = QStringLiteral("Local title!");
        } else {
            otherLocal.body = QStringLiteral("local body!");
        }
        const auto first = Note::mergeLww(local, remote).conflict;
        const auto second = Note::mergeLww(otherLocal, otherRemote).conflict;
        QVERIFY(first && second);
        QCOMPARE(first->uuid == second->uuid, sameCopy);
    }

    // The same text stamped with the same version at the same instant, once
    // deleted and once not: exactly one side loses, so both devices end with
    // the same state, and no text needs a copy.
    void fullTieOverTheSameTextPicksOneState()
    {
        // Both sides share version 4 and modifiedAt, so only the tombstone flag can break the tie.
        const Note live = localNote();
        Note deleted = live;
        deleted.tombstone = true;
        // Exactly one direction may report a loss; if both or neither did, each device would keep
        // or drop its own state and they would diverge.
        QVERIFY(live.losesTo(deleted) != deleted.losesTo(live));
        const NoteMergeResult here = Note::mergeLww(live, deleted);
        const NoteMergeResult there = Note::mergeLww(deleted, live);
        // The text is equal, so neither side makes a copy whichever flag wins.
        QVERIFY(!here.conflict && !there.conflict);
        QCOMPARE(here.winner.tombstone, there.winner.tombstone);
    }

    // Two devices changed the same version at the same instant, each its own
    // way: both pick the same state, and the text that loses survives in a
    // copy on the device that held it.
    void fullTieOverDifferentTextPicksOneStateAndKeepsTheOther_data()
    {
        QTest::addColumn<QString>("otherTitle");
        QTest::addColumn<QString>("otherBody");
        QTest::addColumn<bool>("otherTombstone");
        // Each row changes the other device's state in one way (body, title, or deletion) while
        // this side always edits the body; version and modifiedAt stay equal, forcing the
        // tie-break.
        QTest::newRow("other body") << QStringLiteral("Local title") << QStringLiteral("local body milk")
                                    << false;
        QTest::newRow("other title") << QStringLiteral("Lamp") << QStringLiteral("local body") << false;
        QTest::newRow("deleted there, edited here")
            << QStringLiteral("Local title") << QStringLiteral("local body") << true;
    }
    void fullTieOverDifferentTextPicksOneStateAndKeepsTheOther()
    {
        QFETCH(QString, otherTitle);
        QFETCH(QString, otherBody);
        QFETCH(bool, otherTombstone);
        const Note base = localNote();
        Note here = base;
        here.body = QStringLiteral("local body tape");
        Note there = base;
        there.title = otherTitle;
        there.body = otherBody;
        there.tombstone = otherTombstone;
        // The tie-break must be asymmetric for these pairs too, otherwise both devices would keep
        // their own version.
        QVERIFY(here.losesTo(there) != there.losesTo(here));
        const NoteMergeResult onHere = Note::mergeLww(here, there);
        const NoteMergeResult onThere = Note::mergeLww(there, here);
        QCOMPARE(onHere.winner.title, onThere.winner.title);
        QCOMPARE(onHere.winner.body, onThere.winner.body);
        QCOMPARE(onHere.winner.tombstone, onThere.winner.tombstone);
        // losesTo fixes the loser, and only the merge run on the loser's own device, with the
        // loser passed first as local, holds its text; so that merge must make the copy and the
        // other must not.
        const Note &loser = here.losesTo(there) ? here : there;
        const std::optional<Note> &copy = here.losesTo(there) ? onHere.conflict : onThere.conflict;
        QVERIFY(!(here.losesTo(there) ? onThere.conflict : onHere.conflict));
        // A losing deletion has no text to save, so the test ends there.
        if (loser.tombstone) {
            QVERIFY(!copy);
            return;
        }
        QVERIFY(copy);
        // Only the tail is checked because the marker's uuid and time come from localNote;
        // conflict_version 4 is the shared version that lost.
        QVERIFY(copy->body.endsWith(QStringLiteral(" -->\n\n") + loser.body));
        QCOMPARE(copy->fields.value(QStringLiteral("conflict_version")), QStringLiteral("4"));
    }

    // Two devices copied the same lost version, each against the winner it
    // saw: one record in two states. Whichever side merges, both end with
    // the same state and no copy of the copy.
    void oneCopyMadeAgainstTwoWinnersConverges()
    {
        // Models two devices copying the same lost version, one after losing to version 9 and one
        // to version 11; the uuid ignores the winner, so both copies are one record.
        const Note lost = localNote();
        const Note seenHere = Note::conflictCopyOf(lost, 9);
        const Note seenThere = Note::conflictCopyOf(lost, 11);
        QCOMPARE(seenHere.uuid, seenThere.uuid);
        // The copies differ only in winner_version, so their text matches and no copy of a copy is
        // made; both merge orders must settle on the same state, the one naming 9.
        const NoteMergeResult here = Note::mergeLww(seenHere, seenThere);
        const NoteMergeResult there = Note::mergeLww(seenThere, seenHere);
        QVERIFY(!here.conflict && !there.conflict);
        QCOMPARE(here.winner.fields.value(QStringLiteral("winner_version")), QStringLiteral("9"));
        QCOMPARE(there.winner.fields.value(QStringLiteral("winner_version")), QStringLiteral("9"));
    }

    // A blank title falls back to the first non-blank body line, trimmed of surrounding spaces, as
    // the display title used in the copy's name.
    void conflictTitleUsesTheDisplayTitle()
    {
        Note local = localNote();
        local.title = QStringLiteral("   ");
        local.body = QStringLiteral("\n  first line  \nsecond");
        Note remote = local;
        remote.version = 5;
        remote.body = QStringLiteral("changed");
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QVERIFY(r.conflict);
        QCOMPARE(r.conflict->title, QStringLiteral("conflict · first line"));
    }

    void existingConflictKeysAreOverwritten()
    {
        // A conflict copy that itself loses keeps one set of conflict keys,
        // naming the latest merge.
        Note local = localNote();
        // A stale conflict_of from an earlier merge; afterwards the copy holds face plus the three
        // conflict keys, four in all, with conflict_of naming this note's uuid.
        local.fields.set(QStringLiteral("conflict_of"), QStringLiteral("older"));
        Note remote = local;
        remote.version = 6;
        remote.title = QStringLiteral("x");
        const NoteMergeResult r = Note::mergeLww(local, remote);
        QVERIFY(r.conflict);
        QCOMPARE(r.conflict->fields.value(QStringLiteral("conflict_of")), local.uuid);
        QCOMPARE(r.conflict->fields.size(), 4);
    }
};

// Runs the test slots without creating a QCoreApplication instance.
QTEST_APPLESS_MAIN(TestNoteMerge)
#include "tst_notemerge.moc"
