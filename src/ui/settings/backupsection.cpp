/*
 * Backs the settings card's Export, Import and Automatic backups buttons. Each long job sets the
 * busy flag, disables all three buttons and shows a progress row, and every path out of the job
 * ends in endLongWork. Export builds the vault's text in one event-loop turn and copies it to the
 * clipboard in the next, then opens BackupExportedDialog. An import, whether its text comes from
 * ImportBackupDialog or a restored automatic copy, decodes the text on a worker thread. It then
 * saves a copy of the current vault and applies the records, each in its own turn, and finishes
 * with a snack bar and importFinished. Callbacks from dialogs hold QPointers and stop early if the
 * section or dialog is gone.
 */
#include "settings/backupsection.h"

#include "database/tallowickdatabase.h"
#include "services/automaticbackups.h"
#include "services/backupformaterror.h"
#include "services/backupservice.h"
#include "services/importfailederror.h"
#include "settings/backupexporteddialog.h"
#include "settings/importbackupdialog.h"
#include "settings/settingswidgets.h"
#include "shared/dialogrunner.h"
#include "shared/filedialogrunner.h"
#include "store/prefsstore.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tallowick {

using namespace settingswidgets;

namespace {

// What reading a backup text gave: the records, or the message to show.
struct ReadOutcome
{
    // Null when reading failed; message then holds the text to show.
    std::shared_ptr<const DecodedBackup> decoded;
    QString message;
};

// The snack bar's text for an import that stopped with `e`.
QString importMessage(const std::exception &e)
{
    // Format and import errors are shown as they are; any other error gets the "Import failed: "
    // prefix.
    if (dynamic_cast<const BackupFormatError *>(&e) || dynamic_cast<const ImportFailedError *>(&e))
        return errorText(e);
    return QStringLiteral("Import failed: ") + errorText(e);
}

// Runs on a worker thread: touches nothing but the text it is given.
ReadOutcome readBackup(const QString &text)
{
    // The exception is caught on the worker, so the result carries a message back to the
    // event-loop thread instead of an exception.
    try {
        return ReadOutcome{std::make_shared<const DecodedBackup>(BackupService::decode(text)), QString()};
    } catch (const std::exception &e) {
        return ReadOutcome{nullptr, importMessage(e)};
    }
}

} // namespace

BackupSection::BackupSection(TallowickDatabase &database, QWidget *parent)
    : SettingsCard(parent)
    , m_database(database)
    , m_backup(std::make_unique<BackupService>(database))
    , m_dialogs(&DialogRunner::standard())
    , m_files(&FileDialogRunner::standard())
{
    setObjectName(QStringLiteral("backupSection"));
    auto *card = this;
    card->body()->addWidget(sectionLabel(QStringLiteral("Backup & Transfer"), card));
    auto *text =
        textLabel(QStringLiteral("Your notes live on this device. Export a backup file/text you own, and "
                                 "Import it on another device (e.g. your phone) to move them over."),
                  card);
    card->body()->addWidget(text);
    auto *exportButton = new QPushButton(QStringLiteral("Export"), card);
    exportButton->setObjectName(QStringLiteral("exportBackup"));
    auto *importButton = new QPushButton(QStringLiteral("Import"), card);
    importButton->setObjectName(QStringLiteral("importBackup"));
    importButton->setProperty("tallowickOutlined", true);
    auto *autoButton = new QPushButton(QStringLiteral("Automatic backups…"), card);
    autoButton->setObjectName(QStringLiteral("automaticBackups"));
    autoButton->setProperty("tallowickOutlined", true);
    autoButton->setToolTip(QStringLiteral("Copies of the vault saved before each import"));
    card->body()->addWidget(buttonRow({exportButton, importButton, autoButton}, card));
    // The three buttons that beginLongWork and endLongWork disable and re-enable together.
    m_actions = {exportButton, importButton, autoButton};

    m_progressRow = new QWidget(card);
    m_progressRow->setObjectName(QStringLiteral("backupProgress"));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(m_progressRow);
    // A 0..0 range makes the bar an indeterminate busy indicator, since no job here reports how
    // far it has got.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    m_progressLabel = textLabel(QString(), m_progressRow, "backupProgressLabel");
    progress->addWidget(m_progressLabel);
    progress->addWidget(bar, 1);
    m_progressRow->hide();
    card->body()->addWidget(m_progressRow);

    connect(exportButton, &QPushButton::clicked, this, &BackupSection::exportBackup);
    connect(importButton, &QPushButton::clicked, this, &BackupSection::importBackup);
    connect(autoButton, &QPushButton::clicked, this, &BackupSection::showAutomaticBackups);
}

BackupSection::~BackupSection() = default;

void BackupSection::setDialogRunner(DialogRunner *runner)
{
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void BackupSection::setFileDialogRunner(FileDialogRunner *runner)
{
    m_files = runner ? runner : &FileDialogRunner::standard();
}

void BackupSection::toast(const QString &message)
{
    // Every message in this section stays up for 3000 ms.
    Q_EMIT snackBarRequested(message, 3000);
}

QString BackupSection::dataDir() const
{
    // The folder holding the prefs file; the automatic backups folder is derived from it.
    return QFileInfo(m_database.prefs().path()).absolutePath();
}

bool BackupSection::isBusy() const
{
    return m_busy;
}

void BackupSection::beginLongWork(const QString &label)
{
    m_busy = true;
    for (QPushButton *button : std::as_const(m_actions))
        button->setEnabled(false);
    m_progressLabel->setText(label);
    m_progressRow->show();
    // Paints right away, because the next step blocks the event loop before a normal paint would
    // run; this is skipped when the row is not on screen.
    if (m_progressRow->isVisible())
        m_progressRow->repaint();
}

void BackupSection::endLongWork()
{
    m_busy = false;
    for (QPushButton *button : std::as_const(m_actions))
        button->setEnabled(true);
    m_progressRow->hide();
}

void BackupSection::exportBackup()
{
    if (isBusy())
        return;
    beginLongWork(QStringLiteral("Exporting…"));
    // A turn of the loop per step, the first after the progress line has
    // painted: the vault as backup text, then the clipboard and the dialog,
    // which opens at once and fills its view over the turns that follow.
    QTimer::singleShot(0, this, [this] {
        // The text is held in a shared pointer, so passing it to the next turn's lambda copies
        // only the pointer.
        auto utf8 = std::make_shared<std::string>();
        try {
            *utf8 = m_backup->exportJsonUtf8();
        } catch (const std::exception &e) {
            // A failed export leaves the busy state before the message is shown, so the buttons
            // work again.
            endLongWork();
            toast(QStringLiteral("Export failed: ") + errorText(e));
            return;
        }
        QTimer::singleShot(0, this, [this, utf8] { showExported(QString::fromStdString(*utf8)); });
    });
}

void BackupSection::showExported(const QString &text)
{
    // Busy ends before the dialog opens; the dialog fills its view by itself afterwards.
    endLongWork();
    QGuiApplication::clipboard()->setText(text);
    // Parented to the window and deleted on close; saving is wired back to this section.
    auto *dialog = new BackupExportedDialog(text, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &BackupExportedDialog::saveRequested, this, [this, dialog] { saveBackupToFile(dialog); });
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
    Q_EMIT backupExported(dialog);
}

void BackupSection::saveBackupToFile(BackupExportedDialog *dialog)
{
    // The dialog may close before a file is picked; the QPointer then makes the callback do
    // nothing.
    QPointer<BackupExportedDialog> target(dialog);
    const QString suggested = QStringLiteral("tallowick-backup-%1.json")
                                  .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmm"));
    m_files->saveFile(dialog, QStringLiteral("Save backup"), suggested,
                      QStringLiteral("Backup JSON (*.json);;All files (*)"), [target](QString path) {
                          // An empty path means no file was chosen.
                          if (!target || path.isEmpty())
                              return;
                          try {
                              // Writes the dialog's full backup text, not what its view has shown
                              // so far.
                              AutomaticBackups::writeFileAtomically(path, target->backupText().toStdString());
                              target->showOutcome(QStringLiteral("Saved to ") + path, false);
                          } catch (const std::exception &e) {
                              target->showOutcome(QStringLiteral("Could not save: ") + errorText(e), true);
                          }
                      });
}

void BackupSection::importBackup()
{
    if (isBusy())
        return;
    auto *dialog = new ImportBackupDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connections made with this section as context end when it is destroyed; the QPointer also
    // covers the accepted handler.
    QPointer<BackupSection> self(this);
    connect(dialog, &ImportBackupDialog::openFileRequested, this,
            [self, dialog] { self->openBackupFile(dialog); });
    // An accepted dialog starts the import; if other work is already busy, runImport ignores the
    // text.
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        // The dialog has closed; the import runs after it.
        if (self)
            self->runImport(dialog->importText());
    });
    dialog->open();
    Q_EMIT importDialogOpened(dialog);
}

void BackupSection::openBackupFile(ImportBackupDialog *dialog)
{
    QPointer<ImportBackupDialog> target(dialog);
    QPointer<BackupSection> self(this);
    m_files->openFile(dialog, QStringLiteral("Open backup"),
                      QStringLiteral("Backup JSON (*.json);;All files (*)"), [self, target](QString path) {
                          if (!self || !target || path.isEmpty())
                              return;
                          try {
                              // The file's text goes into the dialog, and the user still confirms
                              // the import there.
                              target->acceptFileText(AutomaticBackups::readFile(path));
                          } catch (const std::exception &e) {
                              // A file that cannot be read closes the dialog without importing and
                              // reports the error.
                              target->reject();
                              self->toast(QStringLiteral("Import failed: ") + errorText(e));
                          }
                      });
}

void BackupSection::runImport(const QString &text)
{
    // Also guards the restore path, which reaches this function without passing through
    // importBackup.
    if (isBusy())
        return;
    beginLongWork(QStringLiteral("Importing…"));
    // Parsing and decoding a large backup holds a core for hundreds of
    // milliseconds (bench_settingsbackup measures it), so that step alone
    // runs on a worker thread: it reads only the text and touches neither
    // the vault nor any object of this thread. The copy and every write stay
    // on the event-loop thread. The watcher belongs to this section: if the
    // section goes first, the outcome is dropped unread.
    auto *reading = new QFutureWatcher<ReadOutcome>(this);
    // finished is delivered on this thread, so the follow-up steps and the writes run there.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        const ReadOutcome outcome = reading->result();
        reading->deleteLater();
        // Decoded records go on to the safety copy; a read failure ends the import with its
        // message.
        if (outcome.decoded)
            saveCopyThenApply(outcome.decoded);
        else
            finishImport(outcome.message);
    });
    reading->setFuture(QtConcurrent::run(readBackup, text));
}

void BackupSection::saveCopyThenApply(const std::shared_ptr<const DecodedBackup> &decoded)
{
    // The copy of the vault as it is now: its text in this turn, the file
    // in the next, the import's writes in the one after.
    auto copy = std::make_shared<std::string>();
    // The text of the vault as it is now is built in this turn, before anything is written.
    try {
        *copy = AutomaticBackups::textBeforeImport(*m_backup, m_database);
    } catch (const std::exception &e) {
        // If the copy cannot be built, nothing is imported.
        finishImport(importMessage(e));
        return;
    }
    QTimer::singleShot(0, this, [this, copy, decoded] {
        try {
            // The copy is written to the automatic backups folder; a failure here also stops the
            // import before any records change.
            AutomaticBackups(AutomaticBackups::folderFor(dataDir())).saveBeforeImport(*copy);
        } catch (const std::exception &e) {
            finishImport(importMessage(e));
            return;
        }
        // Records are applied only after the copy is saved, one turn later.
        QTimer::singleShot(0, this, [this, decoded] { applyImport(decoded); });
    });
}

void BackupSection::applyImport(const std::shared_ptr<const DecodedBackup> &decoded)
{
    QString message;
    try {
        // The message on success comes from the result of apply.
        message = m_backup->apply(*decoded).message;
    } catch (const std::exception &e) {
        message = importMessage(e);
    }
    finishImport(message);
}

void BackupSection::finishImport(const QString &message)
{
    // The single end of every import path: busy off, message shown, importFinished with the same
    // text.
    endLongWork();
    toast(message);
    Q_EMIT importFinished(message);
}

void BackupSection::showAutomaticBackups()
{
    if (isBusy())
        return;
    const AutomaticBackups copies(AutomaticBackups::folderFor(dataDir()));
    const QList<AutomaticBackups::Entry> entries = copies.list();
    // With no copies there is nothing to choose from, so only a hint is shown.
    if (entries.isEmpty()) {
        toast(QStringLiteral("No automatic backups yet. One is saved before each import."));
        return;
    }
    QStringList options;
    // Sizes round up to whole KB: 1 byte shows as 1 KB, 1024 bytes as 1 KB, 1025 bytes as 2 KB,
    // and an empty file as 0 KB.
    for (const auto &entry : entries)
        options.append(
            QLocale().toString(entry.takenAt.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral(" · %1 KB").arg((QFileInfo(entry.path).size() + 1023) / 1024));
    QPointer<BackupSection> self(this);
    m_dialogs->choose(
        this, QStringLiteral("Automatic backups"), options, [self, entries, options](int index) {
            // An index outside the list, such as a negative one, is ignored.
            if (!self || index < 0 || index >= entries.size())
                return;
            const QString path = entries.at(index).path;
            // The confirmation repeats only the time part of the chosen option, the text before "
            // · ".
            self->m_dialogs->confirm(
                self, QStringLiteral("Restore this backup?"),
                QStringLiteral("Import the copy from ") +
                    options.at(index).section(QStringLiteral(" · "), 0, 0) +
                    QStringLiteral(
                        "? Its records replace the ones here with the same id; nothing is deleted. The vault "
                        "as it is now is saved as a new automatic backup first."),
                QStringLiteral("Cancel"), QStringLiteral("Restore"), [self, path](bool yes) {
                    if (!self || !yes)
                        return;
                    QString text;
                    try {
                        // An unreadable copy ends here with a message, before any busy state
                        // begins.
                        text = AutomaticBackups::readFile(path);
                    } catch (const std::exception &e) {
                        self->toast(QStringLiteral("Import failed: ") + errorText(e));
                        return;
                    }
                    // runImport saves the current vault as a new automatic backup before applying,
                    // as the confirmation text says.
                    self->runImport(text);
                });
        });
}

} // namespace tallowick
