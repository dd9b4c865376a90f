#pragma once

#include "models/sprint.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tallowick {

class DialogRunner;
class ServiceRegistry;
class SprintCardDelegate;
class SprintDetailScreen;
class SprintListModel;
class SprintRepository;
class TallowickDatabase;

// The Sprints tab: every sprint, most recently changed first, following the
// vault as it changes (a sprint started or renamed elsewhere shows its new
// state). Opening one pushes its runner page; deleting asks first.
class SprintsListScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SprintsListScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~SprintsListScreen() override;

    static inline const QString kNewSprintName = QStringLiteral("New Sprint");

    void setDialogRunner(DialogRunner *runner);

    void load();
    void createSprint();
    SprintDetailScreen *openSprint(const SprintPtr &sprint);
    void deleteSprint(const SprintPtr &sprint);

    bool isLoading() const { return m_loading; }
    const QList<SprintPtr> &sprints() const;
    SprintListModel *model() const { return m_model; }
    bool isEmptyShown() const;

Q_SIGNALS:
    void snackBarRequested(const QString &message);
    void sprintOpened(tallowick::SprintDetailScreen *screen);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void onRevision();
    void showMenu(const QPoint &pos);
    void placeFloatingButton();
    void restyle();

    ServiceRegistry &m_registry;
    SprintRepository &m_sprints;
    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    SprintListModel *m_model;
    SprintCardDelegate *m_delegate;
    bool m_loading = true;

    QStackedWidget *m_body;
    QLabel *m_spinner;
    QWidget *m_empty;
    QLabel *m_emptyBadge;
    QListView *m_list;
    QPushButton *m_newSprint;
};

} // namespace tallowick
