#pragma once

#include "settings/settingscard.h"

#include <memory>

class QLabel;
class QPushButton;

namespace tallowick {

class BackupExportedDialog;
class BackupService;
struct DecodedBackup;
class DialogRunner;
class FileDialogRunner;
class ImportBackupDialog;
class TallowickDatabase;

// "Backup & Transfer" on the settings page: export to the clipboard (and a
// file), import from pasted text (or a file), and the automatic copies of
// the vault taken before every import, any of which can be restored through
// the same import. Export and import show a progress line while they run,
// each a few steps that leave the window answering in between; one runs at
// a time.
class BackupSection : public SettingsCard
{
    Q_OBJECT

public:
    explicit BackupSection(TallowickDatabase &database, QWidget *parent = nullptr);
    ~BackupSection() override;

    void setDialogRunner(DialogRunner *runner);
    void setFileDialogRunner(FileDialogRunner *runner);

    void exportBackup();
    void importBackup();
    // Imports a backup text in steps: reading it, the automatic copy of the
    // vault, storing it. Ignored while an export or import runs.
    void runImport(const QString &text);
    void showAutomaticBackups();
    // An export or import is running; the section's buttons are disabled.
    bool isBusy() const;

Q_SIGNALS:
    void snackBarRequested(const QString &message, int milliseconds);
    void backupExported(tallowick::BackupExportedDialog *dialog);
    void importDialogOpened(tallowick::ImportBackupDialog *dialog);
    // An import has ended with this message in the snack bar.
    void importFinished(const QString &message);

private:
    void toast(const QString &message);
    QString dataDir() const;
    void beginLongWork(const QString &label);
    void endLongWork();
    void showExported(const QString &text);
    // The import's later steps, each in a turn of the loop of its own.
    void saveCopyThenApply(const std::shared_ptr<const DecodedBackup> &decoded);
    void applyImport(const std::shared_ptr<const DecodedBackup> &decoded);
    void finishImport(const QString &message);
    void saveBackupToFile(BackupExportedDialog *dialog);
    void openBackupFile(ImportBackupDialog *dialog);

    TallowickDatabase &m_database;
    std::unique_ptr<BackupService> m_backup;
    DialogRunner *m_dialogs;
    FileDialogRunner *m_files;
    bool m_busy = false;
    QList<QPushButton *> m_actions;
    QWidget *m_progressRow;
    QLabel *m_progressLabel;
};

} // namespace tallowick
