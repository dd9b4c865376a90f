#pragma once

#include "models/note.h"
#include "models/sprint.h"
#include "shared/stackpage.h"

#include <QHash>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tallowick {

class DialogRunner;
class NoteRepository;
class ServiceRegistry;
class SprintItemDelegate;
class SprintPanel;
class SprintRunner;
class SprintSequenceModel;
class TallowickAppBar;

// One sprint: the editor of its sequence and the runner that keeps its
// clock. The clock itself lives in the sprint record (see SprintRunner), so
// leaving this page or the program never stops a run; this page only shows
// it, ticks while it is on screen, and advances when an item's time is up.
class SprintDetailScreen : public StackPage
{
    Q_OBJECT

public:
    SprintDetailScreen(ServiceRegistry &registry, SprintPtr sprint, QWidget *parent = nullptr);
    ~SprintDetailScreen() override;

    static inline const QString kEmptyStart = QStringLiteral("Add notes to the sprint first");
    static inline const QString kNoNotes = QStringLiteral("Create some notes first");

    void setDialogRunner(DialogRunner *runner);
    SprintRunner &runner() const { return *m_runner; }
    SprintPtr sprint() const;
    SprintSequenceModel *sequenceModel() const { return m_model; }

    void startSprint();
    void pauseSprint();
    void resumeSprint();
    void stopSprint();
    void advanceToNext();

    void addNote();
    void removeItem(int index);
    void moveItem(int from, int to);
    void editDuration(int index);
    void renameSprint();

    // Loads the vault's ordinary notes for the titles, then redraws.
    void loadNoteTitles();
    bool titlesLoaded() const { return m_titlesLoaded; }
    QString titleFor(const QString &noteUuid) const;

    void goBack();
    void closePage() override;

Q_SIGNALS:
    void snackBarRequested(const QString &message);
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    void updateShown();
    void showSequenceMenu(const QPoint &pos);

    ServiceRegistry &m_registry;
    NoteRepository &m_notes;
    DialogRunner *m_dialogs;
    SprintRunner *m_runner;
    SprintSequenceModel *m_model;
    SprintItemDelegate *m_delegate;
    QHash<QString, NotePtr> m_noteTitles;
    bool m_titlesLoaded = false;
    bool m_closed = false;
    bool m_removed = false;
    QObject *m_watchedWindow = nullptr;

    TallowickAppBar *m_bar;
    QLabel *m_barTitle = nullptr;
    QToolButton *m_rename;
    SprintPanel *m_statusCard;
    QLabel *m_statusDot;
    QLabel *m_statusLabel;
    QLabel *m_totals;
    QLabel *m_time;
    QLabel *m_currentTitle;
    QProgressBar *m_progress;
    QLabel *m_position;
    QLabel *m_hint;
    SprintPanel *m_focusCard;
    QLabel *m_focusGlyph;
    QLabel *m_focusHeading;
    QLabel *m_focusTitle;
    QLabel *m_focusTime;
    QPushButton *m_add;
    QStackedWidget *m_sequence;
    QListView *m_list;
    QWidget *m_emptySequence;
    QPushButton *m_start;
    QPushButton *m_pauseResume;
    QPushButton *m_next;
    QPushButton *m_stop;
};

} // namespace tallowick
