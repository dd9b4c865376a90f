#pragma once

#include "models/schedule.h"
#include "routines/createroutinescreen.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace tallowick {

class DialogRunner;
class NoteRepository;
class RoutineListModel;
class ScheduleRepository;
class ServiceRegistry;

// The Routines tab: every routine with its time, note and duration, a switch
// to turn it on and off, and delete. It loads when made and after each of
// its own actions; "New Routine" pushes the editor.
class RoutinesScreen : public QWidget
{
    Q_OBJECT

public:
    explicit RoutinesScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~RoutinesScreen() override;

    void setDialogRunner(DialogRunner *runner);

    void load();
    void toggleEnabled(const SchedulePtr &schedule);
    void deleteSchedule(const SchedulePtr &schedule);
    void create();
    // The right-click menu of the routine in `row`: turn on/off and delete.
    QMenu *makeRowMenu(int row, QWidget *parent);

    const QList<SchedulePtr> &schedules() const { return m_schedules; }
    RoutineListModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }
    bool isEmptyShown() const;
    CreateRoutineScreen *editor() const { return m_editor; }

Q_SIGNALS:
    void snackBarRequested(const QString &message, int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ServiceRegistry &m_registry;
    ScheduleRepository &m_schedulesRepo;
    NoteRepository &m_notes;
    DialogRunner *m_dialogs;
    QList<SchedulePtr> m_schedules;
    QHash<QString, QString> m_noteTitles;

    QStackedWidget *m_body;
    QListView *m_list;
    RoutineListModel *m_model;
    QPushButton *m_fab;
    QPointer<CreateRoutineScreen> m_editor;
};

} // namespace tallowick
