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
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tallowick {

using namespace settingswidgets;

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

    m_progressRow = new QWidget(card);
    m_progressRow->setObjectName(QStringLiteral("backupProgress"));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(m_progressRow);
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
    Q_EMIT snackBarRequested(message, 3000);
}

QString BackupSection::dataDir() const
{
    return QFileInfo(m_database.prefs().path()).absolutePath();
}

bool BackupSection::isBusy() const
{
    return m_longSteps > 0;
}

void BackupSection::runWithProgress(const QString &label, std::function<void()> step)
{
    ++m_longSteps;
    m_progressLabel->setText(label);
    m_progressRow->show();
    if (m_progressRow->isVisible())
        m_progressRow->repaint();
    QPointer<BackupSection> self(this);
    // The next turn of the loop: the dialog that asked has closed and the
    // progress line is on screen before the work starts.
    QTimer::singleShot(0, this, [self, step = std::move(step)] {
        if (!self)
            return;
        step();
        if (--self->m_longSteps == 0)
            self->m_progressRow->hide();
    });
}

void BackupSection::exportBackup()
{
    QPointer<BackupSection> self(this);
    runWithProgress(QStringLiteral("Exporting…"), [self] {
        QString text;
        try {
            text = self->m_backup->exportJson();
        } catch (const std::exception &e) {
            self->toast(QStringLiteral("Export failed: ") + errorText(e));
            return;
        }
        QGuiApplication::clipboard()->setText(text);
        auto *dialog = new BackupExportedDialog(text, self->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &BackupExportedDialog::saveRequested, self,
                [self, dialog] { self->saveBackupToFile(dialog); });
        dialog->open();
        Q_EMIT self->backupExported(dialog);
    });
}

void BackupSection::saveBackupToFile(BackupExportedDialog *dialog)
{
    QPointer<BackupExportedDialog> target(dialog);
    const QString suggested = QStringLiteral("tallowick-backup-%1.json")
                                  .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmm"));
    m_files->saveFile(dialog, QStringLiteral("Save backup"), suggested,
                      QStringLiteral("Backup JSON (*.json);;All files (*)"), [target](QString path) {
                          if (!target || path.isEmpty())
                              return;
                          try {
                              AutomaticBackups::writeFileAtomically(path, target->backupText().toStdString());
                              target->showOutcome(QStringLiteral("Saved to ") + path, false);
                          } catch (const std::exception &e) {
                              target->showOutcome(QStringLiteral("Could not save: ") + errorText(e), true);
                          }
                      });
}

void BackupSection::importBackup()
{
    auto *dialog = new ImportBackupDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BackupSection> self(this);
    connect(dialog, &ImportBackupDialog::openFileRequested, this,
            [self, dialog] { self->openBackupFile(dialog); });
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
                              target->acceptFileText(AutomaticBackups::readFile(path));
                          } catch (const std::exception &e) {
                              target->reject();
                              self->toast(QStringLiteral("Import failed: ") + errorText(e));
                          }
                      });
}

void BackupSection::runImport(const QString &text)
{
    QPointer<BackupSection> self(this);
    runWithProgress(QStringLiteral("Importing…"), [self, text] {
        QString message;
        try {
            AutomaticBackups copies(AutomaticBackups::folderFor(self->dataDir()));
            message = copies.guardedImport(*self->m_backup, self->m_database, text).message;
        } catch (const BackupFormatError &e) {
            message = errorText(e);
        } catch (const ImportFailedError &e) {
            message = errorText(e);
        } catch (const std::exception &e) {
            message = QStringLiteral("Import failed: ") + errorText(e);
        }
        self->toast(message);
        Q_EMIT self->importFinished(message);
    });
}

void BackupSection::showAutomaticBackups()
{
    const AutomaticBackups copies(AutomaticBackups::folderFor(dataDir()));
    const QList<AutomaticBackups::Entry> entries = copies.list();
    if (entries.isEmpty()) {
        toast(QStringLiteral("No automatic backups yet. One is saved before each import."));
        return;
    }
    QStringList options;
    for (const auto &entry : entries)
        options.append(
            QLocale().toString(entry.takenAt.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral(" · %1 KB").arg((QFileInfo(entry.path).size() + 1023) / 1024));
    QPointer<BackupSection> self(this);
    m_dialogs->choose(
        this, QStringLiteral("Automatic backups"), options, [self, entries, options](int index) {
            if (!self || index < 0 || index >= entries.size())
                return;
            const QString path = entries.at(index).path;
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
                        text = AutomaticBackups::readFile(path);
                    } catch (const std::exception &e) {
                        self->toast(QStringLiteral("Import failed: ") + errorText(e));
                        return;
                    }
                    self->runImport(text);
                });
        });
}

} // namespace tallowick
