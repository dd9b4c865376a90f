// The folders screen: what the New Folder, Rename Folder and Delete folder?
// answers write, and what stays untouched.

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "folders/foldersscreen.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "scripteddialogs.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace tallowick;

namespace {

// Members are built in declaration order, and that order is needed: the registry is made over the
// vault's database, and both folders and screen are taken from that registry, so moving a member
// above the one it uses would touch it before it exists.
struct FoldersFixture
{
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    FolderRepository &folders = registry.read(folderRepositoryProvider);
    FoldersScreen screen{registry};

    // The screen asks its questions through dialogs, which hands back the queued answers one per
    // dialog and records each dialog's title, text and tone for the checks.
    FoldersFixture() { screen.setDialogRunner(&dialogs); }
    // Reads the names straight from the repository, so the checks see what was written to the
    // store rather than what the screen lists.
    QStringList names() const
    {
        QStringList out;
        for (const FolderPtr &f : folders.getAll())
            out.append(f->name);
        return out;
    }
};

} // namespace

class TestFoldersScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // Each row is the one answer the New Folder dialog gives and the folder names expected after
    // it; a null QVariant stands for a cancelled dialog. "  Work  " is stored as "Work", while "
    // " trims to nothing and writes no folder.
    void newFolder_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("trimmed") << QVariant(QStringLiteral("  Work  ")) << QStringList{"Work"};
        QTest::newRow("only spaces") << QVariant(QStringLiteral("   ")) << QStringList{};
        QTest::newRow("cancelled") << QVariant() << QStringList{};
    }
    void newFolder()
    {
        QFETCH(QVariant, answer);
        QFETCH(QStringList, names);
        FoldersFixture f;
        QVERIFY(f.screen.isEmptyShown());
        f.dialogs.answers = {answer};
        // One answer is queued and createFolder opens exactly one dialog, as the titles check
        // shows.
        f.screen.createFolder();
        QCOMPARE(f.dialogs.titles, QStringList{"New Folder"});
        QCOMPARE(f.names(), names);
        // The screen's own list and its empty-state view must agree with the store after the
        // answer.
        QCOMPARE(f.screen.folders().size(), names.size());
        QCOMPARE(f.screen.isEmptyShown(), names.isEmpty());
        // Every newly created folder starts with a sort order of 0.
        for (const FolderPtr &folder : f.folders.getAll())
            QCOMPARE(folder->sortOrder, 0);
    }

    // The rename dialog opens on the current name; a trimmed answer equal to it, an empty answer
    // or a cancel keeps "Work" and writes nothing.
    void renameFolder_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("new name") << QVariant(QStringLiteral(" Office ")) << "Office" << true;
        QTest::newRow("same name with spaces") << QVariant(QStringLiteral("  Work ")) << "Work" << false;
        QTest::newRow("empty") << QVariant(QString()) << "Work" << false;
        QTest::newRow("cancelled") << QVariant() << "Work" << false;
    }
    void renameFolder()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, name);
        QFETCH(bool, written);
        FoldersFixture f;
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Work")));
        f.folders.upsert(folder);
        // The revision is read after the folder is stored, so only the rename can raise it; the
        // check expects it to rise exactly when the row says a write happens.
        const int revision = f.vault.db->revision();
        f.dialogs.answers = {answer};
        f.screen.renameFolder(f.screen.folders().first());
        QCOMPARE(f.dialogs.titles, QStringList{"Rename Folder"});
        QCOMPARE(f.dialogs.texts, QStringList{"Work"});
        QCOMPARE(f.names(), QStringList{name});
        QCOMPARE(f.vault.db->revision() > revision, written);
    }

    // Only a true answer deletes; a false answer and a dismissed dialog (null QVariant) both keep
    // the folder.
    void deleteFolderKeepsItsNotes_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Delete") << QVariant(true) << true;
        QTest::newRow("Cancel") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
    }
    void deleteFolderKeepsItsNotes()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, deleted);
        FoldersFixture f;
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Trips")));
        f.folders.upsert(folder);
        // A note is filed in the folder to show that deleting the folder leaves the note alone:
        // after every answer it still carries the folder's uuid and has no tombstone.
        NoteRepository notes(*f.vault.db);
        NoteCreateOptions inside;
        inside.folderId = folder->uuid;
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("Lisbon"), QString(), inside));
        notes.upsert(note);
        f.dialogs.answers = {answer};
        f.screen.deleteFolder(f.screen.folders().first());
        QCOMPARE(f.dialogs.titles, QStringList{"Delete folder?"});
        QCOMPARE(f.dialogs.texts, QStringList{"Delete \"Trips\"? Notes inside will become unfiled."});
        QCOMPARE(f.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        QCOMPARE(f.names().isEmpty(), deleted);
        QCOMPARE(f.screen.isEmptyShown(), deleted);
        QCOMPARE(notes.getByUuid(note->uuid)->folderId, std::optional<QString>(folder->uuid));
        QVERIFY(!notes.getByUuid(note->uuid)->tombstone);
    }

    // Renders three folders in each theme into screens/ under the working directory; only a null
    // image fails, a failed save does not.
    void screenshots()
    {
        for (bool dark : {true, false}) {
            (dark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
            FoldersFixture f;
            for (const char *name : {"Home", "Work", "Trips"})
                f.folders.upsert(std::make_shared<Folder>(Folder::create(QString::fromLatin1(name))));
            f.screen.resize(720, 480);
            f.screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.screen));
            QDir().mkpath(QStringLiteral("screens"));
            const QImage shot = f.screen.grab().toImage();
            QVERIFY(!shot.isNull());
            shot.save(QStringLiteral("screens/folders-%1.png").arg(dark ? "dark" : "light"));
        }
        // Puts back the dark theme that initTestCase set, for any test run after this one.
        TallowickTheme::dark().apply(*qApp);
    }
};

QTEST_MAIN(TestFoldersScreen)
#include "tst_foldersscreen.moc"
