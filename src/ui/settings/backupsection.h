#pragma once

#include "settings/settingscard.h"

#include <functional>
#include <memory>

class QLabel;

namespace tallowick {

class BackupExportedDialog;
class BackupService;
class DialogRunner;
class FileDialogRunner;
class ImportBackupDialog;
class TallowickDatabase;

// "Backup & Transfer" on the settings page: export to the clipboard (and a
// file), import from pasted text (or a file), and the automatic copies of
// the vault taken before every import, any of which can be restored through
// the same import. Export and import show a progress line and let the
// window paint it before they run.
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
    // Imports a backup text after the window has shown the progress line.
    void runImport(const QString &text);
    void showAutomaticBackups();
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
    // Shows the progress line with `label`, lets the window paint it, then
    // runs `step` and hides the line again.
    void runWithProgress(const QString &label, std::function<void()> step);
    void saveBackupToFile(BackupExportedDialog *dialog);
    void openBackupFile(ImportBackupDialog *dialog);

    TallowickDatabase &m_database;
    std::unique_ptr<BackupService> m_backup;
    DialogRunner *m_dialogs;
    FileDialogRunner *m_files;
    int m_longSteps = 0;
    QWidget *m_progressRow;
    QLabel *m_progressLabel;
};

} // namespace tallowick
