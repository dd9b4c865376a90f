#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tallowick {

// Shows an exported backup: the explanation, the text itself (selectable,
// in a box at most 180 pixels high), and "Copy again", "Save to file…" and
// "Done". Saving is the owner's business: the dialog asks for it and shows
// the outcome line it is given.
//
// A backup of many megabytes takes the text view far longer to lay out than
// a frame, so the view is filled a slice per event-loop turn, at the
// document's end, while the dialog is already open; a thin bar under it
// shows how far it got. The view keeps its place at the top meanwhile.
// "Copy again" and saving always use the whole text.
class BackupExportedDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxTextHeight = 180;
    // Characters added to the view at a time; a turn adds slices until
    // about a frame's time has passed.
    static constexpr qsizetype kFillSlice = 64 * 1024;

    BackupExportedDialog(const QString &backupText, QWidget *parent = nullptr);

    QString backupText() const { return m_text; }
    void copyAgain();
    void showOutcome(const QString &line, bool failed);
    QString outcome() const;
    // True once the view holds the whole text.
    bool isTextShown() const { return m_shown == m_text.size(); }

Q_SIGNALS:
    void saveRequested();
    void textShown();

private:
    void showSlice();
    void fillTurn();

    QString m_text;
    qsizetype m_shown = 0;
    QPlainTextEdit *m_view;
    QProgressBar *m_fillProgress;
    QTimer *m_fillTimer;
    QLabel *m_outcome;
};

} // namespace tallowick
