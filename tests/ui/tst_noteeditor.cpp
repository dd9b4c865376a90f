// The note editor: list continuation on Enter, the save lifecycle (autosave,
// Save, the closing save, a save dropped during another, a failed write) and
// the pin, tag and folder edits that wait for the next save.

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "notes/listcontinuation.h"
#include "notes/noteeditorscreen.h"
#include "scripteddialogs.h"
#include "services/notepushtarget.h"
#include "shared/pagestack.h"
#include "store/prefsstore.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace tallowick;

namespace {

// Records the uuid of each note passed to pushNote, in call order, so a test can count how many
// pushes one save makes.
struct RecordingPush : NotePushTarget
{
    // Emptied by EditorFixture at the end of its constructor, so the push from the fixture's own
    // upsert is not counted.
    QStringList pushed;
    void pushNote(const Note &note) override { pushed.append(note.uuid); }
};

// Holds the store's write lock the way another busy process would.
class LockHolder
{
public:
    // Opens a second SQLite connection to the store file and runs BEGIN IMMEDIATE, which takes the
    // write lock at once. While this object lives, the editor's save in the failed-write test
    // reports "database is locked".
    explicit LockHolder(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    // Commits the transaction, which holds no writes, to release the lock, then closes the
    // connection. The test ends this object's scope before its second save, so that save can
    // write.
    ~LockHolder()
    {
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }

private:
    sqlite3 *m_db = nullptr;
};

// Members are built in declaration order, so vault and its database exist before the repositories
// that take *vault.db. The note repository pushes into push, so tests can see every push a save
// makes.
struct EditorFixture
{
    VaultFixture vault;
    RecordingPush push;
    NoteRepository notes{*vault.db, &push};
    FolderRepository folders{*vault.db};
    ScriptedDialogs dialogs;
    PageStack stack;
    NotePtr note;
    QPointer<NoteEditorScreen> editor;

    // Upserts the note before the editor is built, so the editor opens a note that already exists
    // in the store. A plain QWidget goes on the stack first as the base page, so popping the
    // editor returns to it and the page count falls back to 1.
    explicit EditorFixture(const QString &title = QStringLiteral("Groceries"),
                           const QString &body = QStringLiteral("milk"))
    {
        note = std::make_shared<Note>(Note::create(title, body));
        notes.upsert(note);
        stack.addWidget(new QWidget);
        // Created with new and handed to the stack by push. The QPointer becomes null once the
        // editor is deleted after a pop, which the tests wait for with QTRY_VERIFY.
        editor = new NoteEditorScreen(notes, folders, *vault.db, note);
        editor->setDialogRunner(&dialogs);
        stack.push(editor);
        stack.resize(700, 500);
        push.pushed.clear();
    }
    // Reads the note back from the repository, not from the note member. The autosave test shows
    // the editor also updates the caller's note object, so only a fresh read shows what was
    // written.
    NotePtr stored() const { return notes.getByUuid(note->uuid); }
};

// Types into the body as a user would, one key at a time.
void typeInBody(QPlainTextEdit *body, const QString &keys)
{
    // A line feed becomes a Return key click, so the editor's own Enter handling runs. Every other
    // character is sent as its own key click.
    for (QChar ch : keys) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(body, Qt::Key_Return);
        else
            QTest::keyClicks(body, QString(ch));
    }
}

} // namespace

class TestNoteEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all slots, so every editor is built with the fonts loaded and the dark
    // theme applied.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // The prefix keeps the indentation (spaces or a tab) and the marker, and a number goes up by
    // one: "9." gives "10. " and "3)" gives "4) ". An item holding only spaces is empty, and its
    // prefix has a single space ("2.    " gives "3. "). Only "-", "*" and a number with "." or ")"
    // count, and only when a space follows. The last row shows that the increment carries past
    // 64-bit range: twenty nines become 1 followed by twenty zeros.
    void continuationOfALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("continues");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("empty");
        QTest::newRow("dash") << "- milk" << true << "- " << false;
        QTest::newRow("star") << "* milk" << true << "* " << false;
        QTest::newRow("number dot") << "9. x" << true << "10. " << false;
        QTest::newRow("number paren indented") << "  3) and buy milk" << true << "  4) " << false;
        QTest::newRow("tab indent") << "\t- a" << true << "\t- " << false;
        QTest::newRow("empty dash") << "- " << true << "- " << true;
        QTest::newRow("empty number with spaces") << "2.    " << true << "3. " << true;
        QTest::newRow("dash without space") << "-" << false << "" << false;
        QTest::newRow("dash glued") << "-milk" << false << "" << false;
        QTest::newRow("plain") << "milk" << false << "" << false;
        QTest::newRow("plus") << "+ milk" << false << "" << false;
        QTest::newRow("number without space") << "1.x" << false << "" << false;
        QTest::newRow("huge number") << "99999999999999999999. x" << true << "100000000000000000000. "
                                     << false;
    }
    // prefix and emptyItem are compared only when a continuation is returned.
    void continuationOfALine()
    {
        QFETCH(QString, line);
        QFETCH(bool, continues);
        QFETCH(QString, prefix);
        QFETCH(bool, empty);
        const auto k = ListContinuation::of(line);
        QCOMPARE(k.has_value(), continues);
        if (k) {
            QCOMPARE(k->prefix, prefix);
            QCOMPARE(k->emptyItem, empty);
        }
    }

    // Each row gives the text before and after one edit and the caret after it. In "end of item",
    // "- a" becomes "- a\n" with the caret at 4; the continuation adds "- " there, giving "- a\n-
    // " with the caret at 6. In "middle of item", the prefix goes in before the moved "b". On an
    // empty item, the "- " line and its line feed are removed, leaving "- a\n" with the caret at
    // 4. An edit that adds more than one character, or that is not a single line feed, gives
    // nothing.
    void afterEnter_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("result"); // empty: no continuation
        QTest::addColumn<int>("resultCaret");
        QTest::newRow("end of item") << "- a"
                                     << "- a\n"
                                     << 4 << "- a\n- " << 6;
        QTest::newRow("middle of item") << "- ab"
                                        << "- a\nb" << 4 << "- a\n- b" << 6;
        QTest::newRow("second line") << "x\n1) a"
                                     << "x\n1) a\n"
                                     << 7 << "x\n1) a\n2) " << 10;
        QTest::newRow("empty item ends list") << "- a\n- "
                                              << "- a\n- \n"
                                              << 7 << "- a\n"
                                              << 4;
        QTest::newRow("paste of two chars") << "- a"
                                            << "- a\n\n"
                                            << 5 << "" << 0;
        QTest::newRow("paste ending in line feed") << "- a"
                                                   << "- ab\n"
                                                   << 5 << "" << 0;
        QTest::newRow("not a line feed") << "- a"
                                         << "- ab" << 4 << "" << 0;
    }
    // The same caret is passed as both the start and the end, which stands for no selection. An
    // empty result in the data means no continuation is expected.
    void afterEnter()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, caret);
        QFETCH(QString, result);
        QFETCH(int, resultCaret);
        const auto r = ListContinuation::afterEnter(before, after, caret, caret);
        QCOMPARE(r.has_value(), !result.isEmpty());
        if (r) {
            QCOMPARE(r->text, result);
            QCOMPARE(r->caret, resultCaret);
        }
    }

    // A start and end that differ (3 and 4, as when a selection is replaced) give no continuation.
    // A caret of -1 also gives none.
    void selectionIsNotAnEnter()
    {
        QVERIFY(!ListContinuation::afterEnter(QStringLiteral("- a"), QStringLiteral("- a\n"), 3, 4));
        QVERIFY(!ListContinuation::afterEnter(QStringLiteral("- a"), QStringLiteral("- a\n"), -1, -1));
    }

    // Enter after "- eggs" adds "- " and puts the caret at 9 (7 + 2). One undo removes only the
    // prefix and keeps the line feed, so the continuation is its own undo step. Pressing Enter on
    // the retyped empty "- " item then removes it, and the caret goes back to 7.
    void enterInTheEditorContinuesAndUndoTakesThePrefixBack()
    {
        EditorFixture f(QStringLiteral("List"), QString());
        QPlainTextEdit *body = f.editor->bodyField();
        body->setFocus();
        typeInBody(body, QStringLiteral("- eggs\n"));
        QCOMPARE(body->toPlainText(), QStringLiteral("- eggs\n- "));
        QCOMPARE(body->textCursor().position(), 9);
        body->undo();
        QCOMPARE(body->toPlainText(), QStringLiteral("- eggs\n"));
        body->moveCursor(QTextCursor::End);
        // Enter on the empty item ends the list.
        typeInBody(body, QStringLiteral("- \n"));
        QCOMPARE(body->toPlainText(), QStringLiteral("- eggs\n"));
        QCOMPARE(body->textCursor().position(), 7);
    }

    // insertPlainText inserts "b\n" in one edit, as a paste would. The text ends in a line feed
    // but gets no prefix, because more than one character arrived.
    void pastingALineFeedNeverContinues()
    {
        EditorFixture f(QStringLiteral("List"), QStringLiteral("- a"));
        QPlainTextEdit *body = f.editor->bodyField();
        QTextCursor c = body->textCursor();
        c.movePosition(QTextCursor::End);
        body->setTextCursor(c);
        body->insertPlainText(QStringLiteral("b\n"));
        QCOMPARE(body->toPlainText(), QStringLiteral("- ab\n"));
    }

    // Editing marks the editor dirty, shows "Unsaved changes" and arms the autosave, which then
    // runs on its own within 5 s and never shows "Saving...". The title is stored trimmed, while
    // the body keeps its leading spaces and trailing line feeds. The version rises by two, one for
    // each of the two writes that the two pushes show.
    void autosaveIsSilentAndWritesTrimmedTitleAndRawBody()
    {
        EditorFixture f;
        QStringList statuses;
        connect(f.editor, &NoteEditorScreen::statusChanged, f.editor,
                [&statuses](const QString &s) { statuses.append(s); });
        const qint64 version = f.stored()->version;
        f.editor->titleField()->setText(QStringLiteral("  Shopping  "));
        f.editor->bodyField()->setPlainText(QStringLiteral("  eggs\n\n"));
        QVERIFY(f.editor->isDirty());
        QCOMPARE(f.editor->statusText(), QStringLiteral("Unsaved changes"));
        QVERIFY(f.editor->isAutosavePending());
        QTRY_COMPARE_WITH_TIMEOUT(f.editor->statusText(), QStringLiteral("Saved"), 5000);
        QVERIFY(!statuses.contains(QStringLiteral("Saving...")));
        QVERIFY(!f.editor->isDirty());
        const NotePtr stored = f.stored();
        QCOMPARE(stored->title, QStringLiteral("Shopping"));
        QCOMPARE(stored->body, QStringLiteral("  eggs\n\n"));
        QCOMPARE(stored->version, version + 2);
        // Once by the repository, once more by the editor.
        QCOMPARE(f.push.pushed, (QStringList{f.note->uuid, f.note->uuid}));
        // The caller's object follows the save.
        QCOMPARE(f.note->title, QStringLiteral("Shopping"));
    }

    // The window must be active for the Save key sequence to reach the editor. The statuses are
    // checked right after the key press, so the save finishes before keySequence returns, and all
    // three statuses appear in order.
    void explicitSaveShowsSaving()
    {
        EditorFixture f;
        QStringList statuses;
        connect(f.editor, &NoteEditorScreen::statusChanged, f.editor,
                [&statuses](const QString &s) { statuses.append(s); });
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.stack));
        f.editor->titleField()->setText(QStringLiteral("Kept"));
        f.editor->titleField()->setFocus();
        QTest::keySequence(f.editor->titleField(), QKeySequence::Save);
        QCOMPARE(statuses, (QStringList{"Unsaved changes", "Saving...", "Saved"}));
        QCOMPARE(f.stored()->title, QStringLiteral("Kept"));
    }

    // A slot on revisionChanged calls save(false) while the outer save is still running. That
    // nested call returns false. nestedRan starts true, so the check shows the slot really stored
    // false, and nested >= 1 shows the slot ran. The outer save still returns true and ends on
    // "Saved".
    void aSaveDuringAnotherIsDropped()
    {
        EditorFixture f;
        f.editor->titleField()->setText(QStringLiteral("First"));
        int nested = 0;
        bool nestedRan = true;
        // The vault announces the write while the save is still under way.
        auto c = connect(f.vault.db.get(), &TallowickDatabase::revisionChanged, f.editor, [&] {
            ++nested;
            nestedRan = f.editor->save(false);
        });
        QVERIFY(f.editor->save(false));
        disconnect(c);
        QVERIFY(nested >= 1);
        QVERIFY(!nestedRan);
        QCOMPARE(f.editor->statusText(), QStringLiteral("Saved"));
    }

    // The title changes from inside the save, after "First" was captured. The store keeps "First",
    // the editor stays dirty with "Unsaved changes", and only the next save writes "Second".
    void anEditDuringASaveKeepsTheEditorDirty()
    {
        EditorFixture f;
        f.editor->titleField()->setText(QStringLiteral("First"));
        auto c = connect(f.vault.db.get(), &TallowickDatabase::revisionChanged, f.editor,
                         [&] { f.editor->titleField()->setText(QStringLiteral("Second")); });
        f.editor->save(false);
        disconnect(c);
        QVERIFY(f.editor->isDirty());
        QCOMPARE(f.editor->statusText(), QStringLiteral("Unsaved changes"));
        QCOMPARE(f.stored()->title, QStringLiteral("First"));
        f.editor->save(false);
        QCOMPARE(f.stored()->title, QStringLiteral("Second"));
    }

    // One row for each edit kind. The same checks then show that none of them is written or arms
    // the autosave until the editor is left.
    void pinTagAndFolderWaitForTheNextSave_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("pin") << "pin";
        QTest::newRow("folder") << "folder";
        QTest::newRow("tag") << "tag";
    }
    // loadMeta is called after the folder and again after the tag are created, so the editor knows
    // both. Pin, tag and folder edits mark the editor dirty but start no autosave and leave the
    // store unchanged. Popping the page does the closing save at once, which is checked right
    // after pop, and the editor is deleted later.
    void pinTagAndFolderWaitForTheNextSave()
    {
        QFETCH(QString, edit);
        EditorFixture f;
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Home")));
        f.folders.upsert(folder);
        f.editor->loadMeta();
        auto tag = std::make_shared<Tag>();
        tag->uuid = QStringLiteral("tag-errands");
        tag->name = QStringLiteral("errands");
        f.vault.db->putTag(tag);
        f.editor->loadMeta();
        if (edit == QLatin1String("pin")) {
            f.editor->togglePin();
        } else if (edit == QLatin1String("tag")) {
            f.editor->toggleTag(tag);
            QCOMPARE(f.editor->tagIds(), QStringList{"tag-errands"});
        } else {
            // Answer 1 picks the second option in the list checked below, which is "Home". Index 0
            // is "No Folder (Root)".
            f.dialogs.answers = {1};
            f.editor->pickFolder();
            QCOMPARE(f.dialogs.titles, QStringList{"Move to Folder"});
            QCOMPARE(f.dialogs.options.first(), (QStringList{"No Folder (Root)", "Home"}));
            QCOMPARE(f.editor->folderLabel(), QStringLiteral("Home"));
        }
        QVERIFY(f.editor->isDirty());
        QCOMPARE(f.editor->statusText(), QStringLiteral("Unsaved changes"));
        QVERIFY(!f.editor->isAutosavePending());
        QCOMPARE(f.stored()->isPinned, false);
        QCOMPARE(f.stored()->folderId, std::nullopt);
        QCOMPARE(f.stored()->tagIds, QStringList{});
        // Leaving writes it.
        f.stack.pop();
        if (edit == QLatin1String("pin"))
            QCOMPARE(f.stored()->isPinned, true);
        else if (edit == QLatin1String("tag"))
            QCOMPARE(f.stored()->tagIds, QStringList{"tag-errands"});
        else
            QCOMPARE(f.stored()->folderId, std::optional<QString>(folder->uuid));
        QTRY_VERIFY(f.editor.isNull());
    }

    // The note is filed in Home first, and a new editor is built from the stored copy so it starts
    // with the label "Home". A null QVariant answer stands for a dismissed dialog: it clears the
    // folder, and the save writes no folder.
    void dismissingTheFolderDialogClearsTheFolder()
    {
        EditorFixture f;
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Home")));
        f.folders.upsert(folder);
        f.notes.update(f.note->uuid, [&](Note &n) { n.folderId = folder->uuid; });
        auto *editor = new NoteEditorScreen(f.notes, f.folders, *f.vault.db, f.stored());
        editor->setDialogRunner(&f.dialogs);
        f.stack.push(editor);
        QCOMPARE(editor->folderLabel(), QStringLiteral("Home"));
        f.dialogs.answers = {QVariant()};
        editor->pickFolder();
        QCOMPARE(editor->folderLabel(), QStringLiteral("No Folder"));
        editor->save(false);
        QCOMPARE(f.stored()->folderId, std::nullopt);
    }

    // A folderId that names no stored folder reads "Unknown". The editor lives on the stack frame
    // here and is never pushed.
    void aDeletedFolderReadsUnknown()
    {
        EditorFixture f;
        f.notes.update(f.note->uuid, [](Note &n) { n.folderId = QStringLiteral("gone"); });
        NoteEditorScreen editor(f.notes, f.folders, *f.vault.db, f.stored());
        QCOMPARE(editor.folderLabel(), QStringLiteral("Unknown"));
    }

    // Esc in the body emits closed exactly once and saves before closing, so the body is already
    // stored. It pops back to the base page, and the editor is deleted later.
    void escapeLeavesWithTheClosingSave()
    {
        EditorFixture f;
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.stack));
        f.editor->bodyField()->setFocus();
        f.editor->bodyField()->setPlainText(QStringLiteral("bread"));
        QSignalSpy closed(f.editor, &NoteEditorScreen::closed);
        QTest::keyClick(f.editor->bodyField(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.stored()->body, QStringLiteral("bread"));
        QCOMPARE(f.stack.count(), 1);
        QTRY_VERIFY(f.editor.isNull());
    }

    // While LockHolder holds the write lock, the save fails. The status carries the SQLite
    // message, the editor stays dirty, and isSaving is false again, so the next save is not
    // dropped. After the lock is released, a second save writes the title. The title is then
    // checked through a separate connection opened on the same vault directory.
    void aFailedWriteStaysDirtyAndALaterSaveWritesIt()
    {
        EditorFixture f;
        f.editor->titleField()->setText(QStringLiteral("Locked out"));
        {
            LockHolder lock(f.vault.storePath());
            f.editor->save(false);
        }
        QCOMPARE(f.editor->statusText(), QStringLiteral("Save failed: database is locked"));
        QVERIFY(f.editor->isDirty());
        QVERIFY(!f.editor->isSaving());
        f.editor->save(false);
        QCOMPARE(f.editor->statusText(), QStringLiteral("Saved"));
        VaultFixture &v = f.vault;
        auto fresh = TallowickDatabase::open(v.dir.path());
        NoteRepository reader(*fresh);
        QCOMPARE(reader.getByUuid(f.note->uuid)->title, QStringLiteral("Locked out"));
    }
};

QTEST_MAIN(TestNoteEditor)
#include "tst_noteeditor.moc"
