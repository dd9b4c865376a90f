#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tallowick {

// Shows an exported backup: the explanation, the text itself (selectable,
// in a box at most 180 pixels high), and "Copy again", "Save to file…" and
// "Done". Saving is the owner's business: the dialog asks for it and shows
// the outcome line it is given.
class BackupExportedDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxTextHeight = 180;

    BackupExportedDialog(const QString &backupText, QWidget *parent = nullptr);

    QString backupText() const { return m_text; }
    void copyAgain();
    void showOutcome(const QString &line, bool failed);
    QString outcome() const;

Q_SIGNALS:
    void saveRequested();

private:
    QString m_text;
    QPlainTextEdit *m_view;
    QLabel *m_outcome;
};

} // namespace tallowick
