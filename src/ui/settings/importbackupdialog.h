#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tallowick {

// Takes a backup text to import: pasted into its field, or read from a file
// the owner opens for it ("Open file…"). Accepting closes the dialog; the
// owner then imports importText(). Nothing is imported here.
class ImportBackupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportBackupDialog(QWidget *parent = nullptr);

    void setPastedText(const QString &text);
    // The opened file's text when a file was opened, else the field's text.
    QString importText() const;
    // Closes the dialog accepted with a file's text in place of the field's.
    void acceptFileText(const QString &text);

Q_SIGNALS:
    void openFileRequested();

private:
    QPlainTextEdit *m_field;
    QString m_fileText;
    bool m_fromFile = false;
};

} // namespace tallowick
