// The Notes and Folders tabs inside the real main window: the keyboard
// habits (Ctrl+N from any tab, Ctrl+F, Esc out of the editor) and the editor
// going on the window's page stack over the home shell.

#include "app/tallowickapp.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "folders/foldersscreen.h"
#include "home/homeshell.h"
#include "home/intstate.h"
#include "notes/noteeditorscreen.h"
#include "notes/noteslistscreen.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "registry/storeproviders.h"
#include "services/notepushtarget.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tallowick;

namespace {

// Discards every push, so the repository can be given a push target with no effect.
struct NullPush : NotePushTarget
{
    void pushNote(const Note &) override {}
};

} // namespace

class TestNotesInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // Swaps in a repository with the empty push target, turns off the backdrop video and turns on
    // appScreens. The asserts pin the Notes screen to tab 0 and the Folders screen to tab 4. From
    // tab 3, Ctrl+N switches to tab 0 and pushes an editor over the shell, so the page count is 2,
    // with the title focused. Esc pops back and the note is already stored. Ctrl+F then focuses
    // the list's search field.
    void ctrlNComposesFromAnyTabAndEscWritesTheNote()
    {
        VaultFixture v;
        NullPush push;
        ServiceRegistry registry(*v.db);
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*v.db, &push));
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        options.appScreens = true;
        TallowickApp app(registry, options);
        app.resize(1280, 720);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        HomeShell *shell = app.homeShell();
        QVERIFY(qobject_cast<NotesListScreen *>(shell->screen(0)));
        QVERIFY(qobject_cast<FoldersScreen *>(shell->screen(4)));

        shell->select(3);
        QTest::keySequence(&app, QKeySequence::New);
        // The tab index is read from the shared registry state, not from the shell widget.
        QCOMPARE(registry.read(shellTabIndexProvider).value(), 0);
        QTRY_COMPARE(app.pageStack()->count(), 2);
        auto *editor = qobject_cast<NoteEditorScreen *>(app.pageStack()->currentWidget());
        QVERIFY(editor);
        // Composing starts in the title.
        QTRY_VERIFY(editor->titleField()->hasFocus());
        editor->titleField()->setText(QStringLiteral("Typed in the window"));
        QTest::keyClick(editor->titleField(), Qt::Key_Escape);
        QCOMPARE(app.pageStack()->count(), 1);
        QCOMPARE(registry.read(noteRepositoryProvider).getAll().first()->title,
                 QStringLiteral("Typed in the window"));

        auto *notes = qobject_cast<NotesListScreen *>(shell->screen(0));
        QCOMPARE(notes->shownNotes().size(), 1);
        QTest::keySequence(&app, QKeySequence::Find);
        QVERIFY(notes->searchField()->hasFocus());
    }
};

QTEST_MAIN(TestNotesInWindow)
#include "tst_notesinwindow.moc"
