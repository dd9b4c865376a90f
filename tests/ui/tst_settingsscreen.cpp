// The settings page: backups through the clipboard and through files, the
// copy taken before every import, each import message, the settings it
// writes at once, the connection messages and the trusted-device rows.

#include "app/vaultsession.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/syncproviders.h"
#include "scripteddialogs.h"
#include "scriptedfiles.h"
#include "services/automaticbackups.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "settings/backupexporteddialog.h"
#include "settings/importbackupdialog.h"
#include "settings/settingsscreen.h"
#include "store/prefsstore.h"
#include "sync/syncservice.h"
#include "syncdevice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

using namespace tallowick;

namespace {

// Lets the event loop go round `count` times, so that steps already queued
// (or wrongly left queued) get their turn.
bool passTurns(int count)
{
    // A zero-interval timer fires once on each pass of the event loop and counts it; qWaitFor
    // spins the loop until `count` passes have been seen or 10 seconds are gone, and returns
    // whether the count was reached.
    int turns = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
    tick.start();
    return QTest::qWaitFor([&turns, count] { return turns >= count; }, 10000);
}

// A backup-like text `slices` of the exported dialog's slices long, with
// text beyond Latin-1 (a surrogate pair too) all along it.
QString longBackupText(int slices = 4)
{
    // Numbered lines are appended until the text is at least `slices` × kFillSlice long; size
    // counts UTF-16 units, so each emoji adds two.
    QString text = QStringLiteral("{\n");
    // The loop stops on the text's length, not on `i`, so the result is the first length past the
    // target plus the closing brace.
    for (int i = 0; text.size() < slices * BackupExportedDialog::kFillSlice; ++i)
        text += QStringLiteral("  \"line %1\": \"café \U0001F600 naïve\",\n").arg(i);
    return text + u'}';
}

// Fixture for one test: a vault session in a temporary folder, scripted dialogs and file dialogs,
// the screen, the snack bar messages it sent, and the last export and import dialogs it announced.
// `dir` is declared before `session` because the session opens at `dir.path()`.
struct SettingsFixture
{
    QTemporaryDir dir;
    std::unique_ptr<VaultSession> session = VaultSession::open(dir.path());
    ScriptedDialogs dialogs;
    ScriptedFiles files;
    std::unique_ptr<SettingsScreen> screen;
    QStringList snacks;
    // A QPointer turns null once its dialog is deleted, so tests can use isNull to tell whether a
    // dialog was opened or has already gone.
    QPointer<BackupExportedDialog> exported;
    QPointer<ImportBackupDialog> importing;

    SettingsFixture()
    {
        // Sync starts (mode changes, a new device name) host on a port of
        // their own, never on the default one other tests may hold.
        session->database().prefs().setInt(SettingsService::kLanPortKey, freeSyncPort());
        // The screen is built only after the port preference is written.
        screen = std::make_unique<SettingsScreen>(session->registry());
        screen->setDialogRunner(&dialogs);
        screen->setFileDialogRunner(&files);
        screen->resize(900, 700);
        // Only the message is kept; tests that care about the duration connect a receiver of their
        // own.
        QObject::connect(screen.get(), &SettingsScreen::snackBarRequested,
                         [this](const QString &m, int) { snacks.append(m); });
        QObject::connect(screen.get(), &SettingsScreen::backupExported,
                         [this](BackupExportedDialog *d) { exported = d; });
        QObject::connect(screen.get(), &SettingsScreen::importDialogOpened,
                         [this](ImportBackupDialog *d) { importing = d; });
    }
    // Deleting a null QPointer does nothing, so dialogs that were never opened, or are already
    // gone, are skipped; both are deleted before the screen.
    ~SettingsFixture()
    {
        delete exported;
        delete importing;
        screen.reset();
    }
    TallowickDatabase &db() const { return session->database(); }
    // Writes a note with body "body" straight to the database, without going through the screen.
    NotePtr putNote(const QString &title)
    {
        auto n = std::make_shared<Note>(Note::create(title, QStringLiteral("body")));
        db().putNote(n);
        return n;
    }
    QString backupsFolder() const { return AutomaticBackups::folderFor(dir.path()); }
    // QVERIFY2 returns from this helper only: a missing child records a failure, but the calling
    // test carries on.
    template<class T>
    static void click(QWidget *in, const char *name)
    {
        auto *button = in->findChild<T *>(QLatin1String(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Exports and waits for the dialog; the backup text it shows.
    QString exportNow()
    {
        // Waits up to 5 seconds for backupExported to fill `exported`; an empty string means no
        // dialog came.
        screen->exportBackup();
        if (!QTest::qWaitFor([this] { return !exported.isNull(); }, 5000))
            return QString();
        return exported->backupText();
    }
    // Imports through the dialog's paste field and waits for the message.
    QString importPasted(const QString &text)
    {
        // The spy is made before the import starts, so a message that comes quickly is not missed.
        QSignalSpy done(screen.get(), &SettingsScreen::importFinished);
        screen->importBackup();
        // importBackup announces its dialog through importDialogOpened, which sets `importing`; if
        // that never happened, a text that matches no expected message is returned.
        if (!importing)
            return QStringLiteral("no dialog");
        importing->setPastedText(text);
        QTest::mouseClick(importing->findChild<QPushButton *>(QStringLiteral("import")), Qt::LeftButton);
        // wait() is false on timeout, but the signal may already have come before it started, so a
        // non-empty spy still counts as an answer.
        if (!done.wait(5000) && done.isEmpty())
            return QStringLiteral("no answer");
        return done.first().first().toString();
    }
};

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    void exportThenImportThroughTheClipboard()
    {
        SettingsFixture f;
        const NotePtr note = f.putNote(QStringLiteral("exported title"));
        f.putNote(QStringLiteral("second"));
        const QString text = f.exportNow();
        QVERIFY(f.exported);
        // The export begins with the format marker and exportedAt, and counts the two notes.
        QVERIFY(text.startsWith(QStringLiteral("{\n  \"tallowick_backup\": 1,\n  \"exportedAt\": ")));
        QVERIFY(text.contains(QStringLiteral("\"notes\": 2,")));
        // Exporting also puts the whole text on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(f.exported->windowTitle(), QStringLiteral("Backup exported"));
        auto *view = f.exported->findChild<QPlainTextEdit *>(QStringLiteral("backupText"));
        QVERIFY(view);
        // Polled, because the view fills over several turns of the event loop.
        QTRY_VERIFY(f.exported->isTextShown());
        QCOMPARE(view->toPlainText(), text);

        // Clearing the clipboard first shows that copyAgain is what puts the text back.
        QGuiApplication::clipboard()->clear();
        SettingsFixture::click<QPushButton>(f.exported, "copyAgain");
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        SettingsFixture::click<QPushButton>(f.exported, "done");
        QVERIFY(f.exported->isHidden());

        // The note is changed after the export, so a finished import shows up as the exported
        // title coming back.
        note->title = QStringLiteral("changed here later");
        f.db().putNote(note);
        QSignalSpy done(f.screen.get(), &SettingsScreen::importFinished);
        f.screen->importBackup();
        QVERIFY(f.importing);
        QCOMPARE(f.importing->windowTitle(), QStringLiteral("Import backup"));
        f.importing->setPastedText(QGuiApplication::clipboard()->text());
        SettingsFixture::click<QPushButton>(f.importing, "import");
        // The dialog is gone before the import has touched the vault.
        QVERIFY(f.importing.isNull() || f.importing->isHidden());
        // The title is still the new one right after the click, so the import did not run inside
        // the click.
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("changed here later"));
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toString(), QStringLiteral("Imported 2 notes."));
        QCOMPARE(f.snacks.last(), QStringLiteral("Imported 2 notes."));
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("exported title"));
        // The busy state ends with the finished message.
        QVERIFY(!f.screen->isBusy());

        // The vault as it was just before the import was kept.
        const auto copies = AutomaticBackups(f.backupsFolder()).list();
        // Exactly one copy was kept, and it holds the title from before the import.
        QCOMPARE(copies.size(), 1);
        QVERIFY(
            AutomaticBackups::readFile(copies.first().path).contains(QStringLiteral("changed here later")));
    }

    // A long backup reaches the view a slice per turn of the loop. Meanwhile
    // the dialog's actions use the whole text and the view stays at the
    // top; in the end the view holds exactly the backup.
    void exportedDialogFillsStepByStep()
    {
        const QString text = longBackupText();
        BackupExportedDialog dialog(text);
        auto *view = dialog.findChild<QPlainTextEdit *>(QStringLiteral("backupText"));
        auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("fillProgress"));
        QVERIFY(view && bar);
        // Once shown, the view holds only a first slice of the text.
        dialog.show();
        QVERIFY(!dialog.isTextShown());
        const QString firstSlice = view->toPlainText();
        QVERIFY(!firstSlice.isEmpty() && firstSlice.size() < text.size());
        QVERIFY(text.startsWith(firstSlice));
        QVERIFY(!bar->isHidden());
        QGuiApplication::clipboard()->clear();
        // copyAgain copies the whole text even while the view is still filling.
        SettingsFixture::click<QPushButton>(&dialog, "copyAgain");
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(dialog.backupText(), text);

        QSignalSpy shown(&dialog, &BackupExportedDialog::textShown);
        // textShown comes once the last slice is in; the test allows up to 10 seconds.
        QVERIFY(shown.wait(10000));
        QVERIFY(dialog.isTextShown());
        QCOMPARE(view->toPlainText(), text);
        // The scroll bar's maximum is above 0, so the text overflows the view, yet the cursor and
        // the scroll bar are both still at the top.
        QCOMPARE(view->textCursor().position(), 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        QVERIFY(bar->isHidden());
    }

    void closingTheDialogWhileItFillsIsSafe()
    {
        // 64 slices make the fill last many turns; WA_DeleteOnClose makes closing the dialog
        // schedule its deletion.
        QPointer<BackupExportedDialog> dialog = new BackupExportedDialog(longBackupText(64));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // One turn of the loop: the fill is under way, far from its end.
        QCoreApplication::processEvents();
        QVERIFY(!dialog->isTextShown());
        SettingsFixture::click<QPushButton>(dialog, "done");
        // Runs the pending deletion now, so the QPointer is null before the loop turns again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
        // The turns the fill would have taken pass without it.
        QVERIFY(passTurns(20));
    }

    // While an import runs nothing else starts: an import, an export or the
    // import dialog asked for meanwhile is ignored, and the buttons are off.
    void oneBackupTaskAtATime()
    {
        SettingsFixture f;
        QSignalSpy done(f.screen.get(), &SettingsScreen::importFinished);
        auto *exportButton = f.screen->findChild<QPushButton *>(QStringLiteral("exportBackup"));
        auto *importButton = f.screen->findChild<QPushButton *>(QStringLiteral("importBackup"));
        // runImport takes the text directly, with no dialog, and the screen is busy at once, with
        // both buttons off.
        f.screen->runImport(QStringLiteral("{\"folders\": [{\"uuid\": \"f1\", \"name\": \"A\"}]}"));
        QVERIFY(f.screen->isBusy());
        QVERIFY(!exportButton->isEnabled() && !importButton->isEnabled());
        // A second import of another folder, an export and the import dialog are all asked for
        // while the first import runs.
        f.screen->runImport(QStringLiteral("{\"folders\": [{\"uuid\": \"f2\", \"name\": \"B\"}]}"));
        f.screen->exportBackup();
        f.screen->importBackup();
        // Only the first import's message comes: one folder, in the singular.
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toString(), QStringLiteral("Imported 1 folder."));
        QVERIFY(!f.screen->isBusy());
        QVERIFY(exportButton->isEnabled() && importButton->isEnabled());
        // Anything wrongly started would have ended by now.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(passTurns(20));
        QCOMPARE(done.size(), 1);
        // Neither an export dialog nor an import dialog was created during the busy time.
        QVERIFY(f.exported.isNull() && f.importing.isNull());
        const auto folders = f.db().allFolders();
        QCOMPARE(folders.size(), 1);
        // Only "f1" is stored; "f2" was never imported.
        QCOMPARE(folders.first()->uuid, QStringLiteral("f1"));
    }

    // The screen goes while the backup is still being read: the reading
    // ends unheard, and neither the copy nor the import happens.
    void closingTheScreenMidImportIsSafe()
    {
        SettingsFixture f;
        const NotePtr note = f.putNote(QStringLiteral("exported"));
        const QString text = f.exportNow();
        QVERIFY(!text.isEmpty());
        note->title = QStringLiteral("changed since");
        f.db().putNote(note);
        bool finished = false;
        QObject::connect(f.screen.get(), &SettingsScreen::importFinished, [&finished] { finished = true; });
        f.screen->runImport(text);
        // The screen is destroyed right after the import starts.
        f.screen.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(passTurns(20));
        // No finished message came, the note keeps its later title, and no automatic copy was
        // written.
        QVERIFY(!finished);
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("changed since"));
        QVERIFY(AutomaticBackups(f.backupsFolder()).list().isEmpty());
    }

    void restoringAnAutomaticBackupUndoesTheImport()
    {
        SettingsFixture f;
        const NotePtr note = f.putNote(QStringLiteral("old"));
        const QString text = f.exportNow();
        note->title = QStringLiteral("new");
        f.db().putNote(note);
        QCOMPARE(f.importPasted(text), QStringLiteral("Imported 1 note."));
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("old"));

        QSignalSpy done(f.screen.get(), &SettingsScreen::importFinished);
        // Answer 0 chooses the only backup in the list, and true confirms the restore.
        f.dialogs.answers = {0, true};
        f.screen->showAutomaticBackups();
        QCOMPARE(f.dialogs.titles, (QStringList{"Automatic backups", "Restore this backup?"}));
        // One option is listed because the import above kept exactly one copy.
        QCOMPARE(f.dialogs.options.first().size(), 1);
        QVERIFY(done.wait(5000));
        // The restore brings back "new", the title from before that import.
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("new"));
        // Restoring is an import too: the vault before it was kept as well.
        QCOMPARE(AutomaticBackups(f.backupsFolder()).list().size(), 2);
    }

    void declinedRestoreChangesNothing()
    {
        SettingsFixture f;
        const NotePtr note = f.putNote(QStringLiteral("old"));
        const QString text = f.exportNow();
        note->title = QStringLiteral("new");
        f.db().putNote(note);
        QCOMPARE(f.importPasted(text), QStringLiteral("Imported 1 note."));
        // The list choice is made, but the restore is declined.
        f.dialogs.answers = {0, false};
        f.screen->showAutomaticBackups();
        // One pass of the event loop, so any queued import would have run before the checks.
        QTest::qWait(0);
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("old"));
        // Only the copy from the first import exists, so no new one was taken.
        QCOMPARE(AutomaticBackups(f.backupsFolder()).list().size(), 1);
    }

    void noAutomaticBackupsYet()
    {
        SettingsFixture f;
        f.screen->showAutomaticBackups();
        // With no copies, only a snack bar is shown, and no dialog opens.
        QCOMPARE(f.snacks, QStringList{"No automatic backups yet. One is saved before each import."});
        QVERIFY(f.dialogs.titles.isEmpty());
    }

    void exportThenImportThroughAFile()
    {
        SettingsFixture f;
        const NotePtr note = f.putNote(QStringLiteral("filed"));
        const QString text = f.exportNow();
        // The file name has a space in it; `dir` is removed with the fixture.
        const QString path = f.dir.filePath(QStringLiteral("my backup.json"));
        // The scripted save dialog answers with this path.
        f.files.answers = {path};
        SettingsFixture::click<QPushButton>(f.exported, "saveToFile");
        QCOMPARE(f.files.titles, QStringList{"Save backup"});
        QCOMPARE(AutomaticBackups::readFile(path), text);
        // After saving, the dialog stays open and reports the path it wrote.
        QCOMPARE(f.exported->outcome(), QStringLiteral("Saved to ") + path);
        QVERIFY(!f.exported->isHidden());

        note->title = QStringLiteral("renamed");
        f.db().putNote(note);
        QSignalSpy done(f.screen.get(), &SettingsScreen::importFinished);
        f.screen->importBackup();
        f.files.answers = {path};
        // openFile imports the chosen file at once; no import click is needed.
        SettingsFixture::click<QPushButton>(f.importing, "openFile");
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toString(), QStringLiteral("Imported 1 note."));
        QCOMPARE(f.db().noteByUuid(note->uuid)->title, QStringLiteral("filed"));
    }

    void fileFailures()
    {
        SettingsFixture f;
        f.putNote(QStringLiteral("kept"));
        f.exportNow();
        QVERIFY(f.exported);
        // The folder doesn't exist, so writing fails and the dialog's outcome starts with "Could
        // not save".
        f.files.answers = {f.dir.filePath(QStringLiteral("no such folder/backup.json"))};
        SettingsFixture::click<QPushButton>(f.exported, "saveToFile");
        QVERIFY2(f.exported->outcome().startsWith(QStringLiteral("Could not save: cannot write ")),
                 qPrintable(f.exported->outcome()));

        // Cancelling the file dialog leaves the import dialog open.
        f.screen->importBackup();
        f.files.answers = {QString()};
        SettingsFixture::click<QPushButton>(f.importing, "openFile");
        QVERIFY(f.importing && !f.importing->isHidden());
        f.files.answers = {f.dir.filePath(QStringLiteral("missing.json"))};
        // A file that can't be read ends the import with a snack bar, and no automatic copy is
        // taken, since nothing was imported.
        SettingsFixture::click<QPushButton>(f.importing, "openFile");
        QVERIFY(f.snacks.last().startsWith(QStringLiteral("Import failed: cannot read ")));
        QVERIFY(AutomaticBackups(f.backupsFolder()).list().isEmpty());
    }

    // One row for each way an import can end: empty text, text that isn't JSON, JSON that isn't an
    // object, an object with no items, a record that fails, and a summary.
    void importMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("Nothing to import — the text is empty.");
        QTest::newRow("not json") << QStringLiteral("hello")
                                  << QStringLiteral(
                                         "That is not valid backup JSON. Paste the full exported text.");
        QTest::newRow("not an object")
            << QStringLiteral("[1, 2]") << QStringLiteral("Unexpected backup format (not an object).");
        QTest::newRow("no items") << QStringLiteral("{\"tallowick_backup\": 1}")
                                  << QStringLiteral("No items found in that backup (0 notes/folders/etc).");
        // A folder without a uuid fails, and the message names the missing field.
        QTest::newRow("record fails") << QStringLiteral("{\"folders\": [{\"name\": \"no id\"}]}")
                                      << QStringLiteral("Import failed: Folder.uuid is required");
        // The empty schedules array is not counted, so the summary mentions only the one folder.
        QTest::newRow("summary") << QStringLiteral("{\"folders\": [{\"uuid\": \"f1\", \"name\": \"A\"}], "
                                                   "\"schedules\": []}")
                                 << QStringLiteral("Imported 1 folder.");
    }
    void importMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        SettingsFixture f;
        // The message comes back through importFinished and is also shown exactly once as a snack
        // bar.
        QCOMPARE(f.importPasted(text), message);
        QCOMPARE(f.snacks, QStringList{message});
    }

    void cancelledImportDoesNothing()
    {
        SettingsFixture f;
        QSignalSpy done(f.screen.get(), &SettingsScreen::importFinished);
        f.screen->importBackup();
        f.importing->setPastedText(QStringLiteral("{\"folders\": [{\"uuid\": \"f1\", \"name\": \"A\"}]}"));
        // Cancelling closes the dialog; no importFinished comes and no folder is stored.
        SettingsFixture::click<QPushButton>(f.importing, "cancel");
        QTest::qWait(0);
        QVERIFY(done.isEmpty());
        QVERIFY(f.db().allFolders().isEmpty());
    }

    void choicesAreSavedAtOnce()
    {
        SettingsFixture f;
        SettingsService &settings = f.session->settings();
        // Each choice is written to the settings as soon as it is clicked, with no save step.
        SettingsFixture::click<QPushButton>(f.screen.get(), "themeChoice_light");
        QCOMPARE(settings.themeModeRaw(), QStringLiteral("light"));
        SettingsFixture::click<QPushButton>(f.screen.get(), "soundTargetChoice_mobile");
        QCOMPARE(settings.preferredSoundTargetRaw(), QStringLiteral("mobile"));
        // Switching on situational mute leaves the preferred sound target as it was.
        SettingsFixture::click<QCheckBox>(f.screen.get(), "situationalMute");
        QCOMPARE(settings.situationalMute(), true);
        QCOMPARE(settings.preferredSoundTargetRaw(), QStringLiteral("mobile"));
        // The click switches easy LAN trust from on to off; both checks are polled because the
        // change may land after the click returns, and the scan button's label changes with it.
        SettingsFixture::click<QCheckBox>(f.screen.get(), "easyLanTrust");
        QTRY_COMPARE(settings.easyLanTrust(), false);
        QTRY_COMPARE(f.screen->findChild<QPushButton *>(QStringLiteral("scanLan"))->text(),
                     QStringLiteral("Scan LAN (discovery only)"));
    }

    void offlineModeStopsSyncing()
    {
        SettingsFixture f;
        SyncService &sync = f.session->registry().read(syncServiceProvider);
        bool started = false;
        // Bootstrapping sync is asynchronous, so a flag set in its continuation is polled.
        sync.bootstrap().then([&started] { started = true; });
        QTRY_VERIFY(started);
        // After bootstrap the service hosts, on the port the fixture chose.
        QCOMPARE(sync.isHosting(), true);
        // The shown title is refreshed by hand, so it reflects the hosting state.
        f.screen->refreshStatus();
        QCOMPARE(f.screen->shownStatusTitle(), QStringLiteral("Hosting on LAN · waiting for paired peers"));
        // Choosing offline stops hosting, changes the title and removes the scan button.
        SettingsFixture::click<QPushButton>(f.screen.get(), "syncModeChoice_offline");
        QCOMPARE(f.session->settings().syncMode(), QStringLiteral("offline"));
        QTRY_COMPARE(f.screen->shownStatusTitle(), QStringLiteral("Offline · local cache only"));
        QCOMPARE(sync.isHosting(), false);
        QVERIFY(!f.screen->findChild<QPushButton *>(QStringLiteral("scanLan")));
    }

    // statusTitle depends only on the state, the transport name, the peer name and the count of
    // connected clients.
    void statusTitles_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("clients");
        QTest::addColumn<QString>("title");
        // Transport "tailscale" is shown capitalized, followed by "to" and the peer's name.
        QTest::newRow("tailscale") << int(SyncConnectionState::connected) << "tailscale"
                                   << "Phone" << 0 << "Connected over Tailscale to Phone";
        // With an empty peer name, the "to …" part is left out.
        QTest::newRow("manual") << int(SyncConnectionState::connected) << "manual"
                                << "" << 0 << "Connected over manual host";
        QTest::newRow("lan") << int(SyncConnectionState::connected) << "LAN"
                             << "Desk" << 0 << "Connected over LAN to Desk";
        // While hosting, the count of connected clients is shown, not a transport.
        QTest::newRow("hosting two") << int(SyncConnectionState::hosting) << ""
                                     << "" << 2 << "Hosting LAN · 2 peer(s) connected";
        QTest::newRow("error") << int(SyncConnectionState::error) << ""
                               << "" << 0 << "Connection issue";
    }
    void statusTitles()
    {
        QFETCH(int, state);
        QFETCH(QString, transport);
        QFETCH(QString, peer);
        QFETCH(int, clients);
        QFETCH(QString, title);
        QCOMPARE(SettingsScreen::statusTitle(SyncConnectionState(state), transport, peer, clients), title);
    }

    void manualConnectMessages_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("peerId");
        QTest::addColumn<bool>("trustFirst");
        QTest::addColumn<QString>("message");
        // A host of spaces only counts as missing and is refused before the peer fields are looked
        // at.
        QTest::newRow("no host") << "   "
                                 << "dev_0123456789abcdef" << true
                                 << "Host is required (e.g. 192.168.1.10:8742 or wss://…)";
        // Without trusting first, there is no trusted peer to connect to.
        QTest::newRow("nothing trusted")
            << "127.0.0.1:9"
            << "" << false
            << "Manual pair failed: No trusted peer — fill id/name/fingerprint and "
               "Trust & Connect";
        QTest::newRow("no id") << "127.0.0.1:9"
                               << "" << true << "Manual pair failed: Peer device id is required";
        // The host is trimmed before it is stored, and the peer becomes trusted.
        QTest::newRow("trusted") << " 127.0.0.1:9 "
                                 << "dev_0123456789abcdef" << true << "Trusted Attic · connecting…";
    }
    void manualConnectMessages()
    {
        QFETCH(QString, host);
        QFETCH(QString, peerId);
        QFETCH(bool, trustFirst);
        QFETCH(QString, message);
        SettingsFixture f;
        f.screen->findChild<QLineEdit *>(QStringLiteral("manualHost"))->setText(host);
        f.screen->findChild<QLineEdit *>(QStringLiteral("peerDeviceId"))->setText(peerId);
        f.screen->findChild<QLineEdit *>(QStringLiteral("peerName"))->setText(QStringLiteral("Attic"));
        f.screen->findChild<QLineEdit *>(QStringLiteral("peerFingerprint"))
            ->setText(QStringLiteral("a1b2c3"));
        f.screen->manualConnect(trustFirst);
        QCOMPARE(f.snacks, QStringList{message});
        // Only the row whose message starts with "Trusted" stores the device trust and the host;
        // every other row stores neither.
        const bool stored = message.startsWith(QStringLiteral("Trusted"));
        QCOMPARE(f.session->identity().isTrustedDevice(QStringLiteral("dev_0123456789abcdef")), stored);
        QCOMPARE(f.session->settings().tailscaleHost(),
                 stored ? std::optional<QString>(QStringLiteral("127.0.0.1:9")) : std::nullopt);
    }

    void trustedRowsAndRevoke()
    {
        SettingsFixture f;
        IdentityService &identity = f.session->identity();
        // Before any device is trusted, a "noTrusted" label is shown.
        QVERIFY(f.screen->findChild<QLabel *>(QStringLiteral("noTrusted")));
        identity.trustPeerManual(QStringLiteral("dev_aaaaaaaaaaaaaaaa"), QStringLiteral("Attic"),
                                 QStringLiteral("abc123"));
        identity.trustPeerManual(QStringLiteral("dev_bbbbbbbbbbbbbbbb"), QStringLiteral("Cellar"),
                                 QStringLiteral("DEF456"));
        // Revoking a device that is not there redraws the list all the same.
        f.screen->revoke(QStringLiteral("dev_nothing"));
        auto rows = f.screen->findChildren<QWidget *>(QStringLiteral("trustedRow"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first()->findChild<QLabel *>(QStringLiteral("trustedName"))->text(),
                 QStringLiteral("Attic"));
        QCOMPARE(rows.first()->findChild<QLabel *>(QStringLiteral("trustedLine"))->text(),
                 QStringLiteral("ABC123 · trusted"));
        // The rows are looked up again on each call, because a redraw replaces the row widgets.
        const auto lines = [&](int row) {
            QStringList texts;
            const auto labels = f.screen->findChildren<QWidget *>(QStringLiteral("trustedRow"))
                                    .at(row)
                                    ->findChildren<QLabel *>(QStringLiteral("trustedLine"));
            for (const QLabel *label : labels)
                texts.append(label->text());
            return texts;
        };
        // A device whose signing key is not pinned gets a second line saying so.
        QCOMPARE(lines(1), (QStringList{"DEF456 · trusted", "Signing key not yet verified"}));
        // The key pinned at a first sync shows as its short code once the list redraws.
        QVERIFY(identity.pinPeerKey(
            QStringLiteral("dev_bbbbbbbbbbbbbbbb"),
            QStringLiteral("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")));
        // The pinned key shows only after another redraw.
        f.screen->revoke(QStringLiteral("dev_nothing"));
        QCOMPARE(lines(1).value(1), QStringLiteral("Signing key 21FE 31DF A154 A261"));
        rows = f.screen->findChildren<QWidget *>(QStringLiteral("trustedRow"));
        // The first row is Attic, and its revoke button removes that trust.
        QTest::mouseClick(rows.first()->findChild<QToolButton *>(QStringLiteral("revokeDevice")),
                          Qt::LeftButton);
        // Polled, because the list may redraw after the click returns.
        QTRY_COMPARE(f.screen->findChildren<QWidget *>(QStringLiteral("trustedRow")).size(), 1);
        QVERIFY(!identity.isTrustedDevice(QStringLiteral("dev_aaaaaaaaaaaaaaaa")));
        // Each row carries its device id as the "deviceId" property.
        QCOMPARE(
            f.screen->findChild<QWidget *>(QStringLiteral("trustedRow"))->property("deviceId").toString(),
            QStringLiteral("dev_bbbbbbbbbbbbbbbb"));
    }

    void easyTrustOfAnotherVaultJoinsIt()
    {
        SettingsFixture f;
        DiscoveryAdvertisement ad;
        ad.deviceId = QStringLiteral("dev_0011223344556677");
        ad.deviceName = QStringLiteral("Phone");
        ad.vaultId = QStringLiteral("usr_8899aabbccddeeff");
        ad.displayName = QStringLiteral("Robin");
        ad.fingerprint = QStringLiteral("C0FFEE");
        ad.host = QStringLiteral("127.0.0.1");
        ad.port = 9;
        // Trusting a device that advertises another vault moves this device into that vault; the
        // vault line and the display name field follow, and the device shows as one trusted row.
        f.screen->pairOrTrust(ad);
        QCOMPARE(f.snacks, QStringList{"Trusted Phone. Syncing…"});
        QCOMPARE(f.session->identity().vault().vaultId, QStringLiteral("usr_8899aabbccddeeff"));
        QCOMPARE(f.screen->findChild<QLabel *>(QStringLiteral("vaultLine"))->text(),
                 QStringLiteral("Vault · Robin · usr_8899aabbccddeeff"));
        QCOMPARE(f.screen->findChild<QLineEdit *>(QStringLiteral("displayName"))->text(),
                 QStringLiteral("Robin"));
        QCOMPARE(f.screen->findChildren<QWidget *>(QStringLiteral("trustedRow")).size(), 1);
    }

    void namesApplyOnEnter()
    {
        SettingsFixture f;
        auto *device = f.screen->findChild<QLineEdit *>(QStringLiteral("deviceName"));
        // Setting the text alone changes nothing; the default name is still in place until Return
        // is pressed.
        device->setText(QStringLiteral("  Study Desk  "));
        QCOMPARE(f.session->identity().device().deviceName, QStringLiteral("Tallowick Desktop"));
        QTest::keyClick(device, Qt::Key_Return);
        // Return applies the trimmed name to the identity and to the settings.
        QCOMPARE(f.session->identity().device().deviceName, QStringLiteral("Study Desk"));
        QCOMPARE(f.session->settings().deviceName(), QStringLiteral("Study Desk"));
        QVERIFY(f.screen->findChild<QLabel *>(QStringLiteral("deviceLine"))
                    ->text()
                    .startsWith(QStringLiteral("This device · Study Desk · ")));

        auto *display = f.screen->findChild<QLineEdit *>(QStringLiteral("displayName"));
        display->setText(QStringLiteral("Robin"));
        QTest::keyClick(display, Qt::Key_Return);
        QCOMPARE(f.session->identity().vault().displayName, QStringLiteral("Robin"));
        // A display name of spaces only is refused, and the field is set back to the stored name.
        display->setText(QStringLiteral("   "));
        QTest::keyClick(display, Qt::Key_Return);
        QCOMPARE(f.session->identity().vault().displayName, QStringLiteral("Robin"));
        QCOMPARE(display->text(), QStringLiteral("Robin"));
    }

    void tailscaleConnectNeedsAHost()
    {
        SettingsFixture f;
        f.session->identity().trustPeerManual(QStringLiteral("dev_aaaaaaaaaaaaaaaa"), QStringLiteral("Attic"),
                                              QStringLiteral("abc123"));
        // The message durations are recorded here, because the fixture keeps only the text.
        QList<int> durations;
        QObject::connect(f.screen.get(), &SettingsScreen::snackBarRequested,
                         [&durations](const QString &, int ms) { durations.append(ms); });
        SettingsFixture::click<QPushButton>(f.screen.get(), "syncModeChoice_tailscale");
        // One trusted peer gives one Tailscale peer row.
        QCOMPARE(f.screen->findChildren<QWidget *>(QStringLiteral("tailscalePeerRow")).size(), 1);
        SettingsFixture::click<QPushButton>(f.screen.get(), "tailscaleConnect");
        QCOMPARE(f.snacks.last(), QStringLiteral("Enter a Tailscale host:port first"));
        // The missing host is reported for 4000 ms.
        QCOMPARE(durations.last(), 4000);
        f.screen->findChild<QLineEdit *>(QStringLiteral("tailscaleHost"))
            ->setText(QStringLiteral(" 127.0.0.1:9 "));
        SettingsFixture::click<QPushButton>(f.screen.get(), "tailscaleConnect");
        // The host is trimmed before it is stored.
        QCOMPARE(f.session->settings().tailscaleHost(),
                 std::optional<QString>(QStringLiteral("127.0.0.1:9")));
    }
};

// Builds a main() that creates the application object and runs every private slot of
// TestSettingsScreen as a test.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
