#pragma once

#include "models/folder.h"
#include "models/note.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tallowick {

class DialogRunner;
class FlowEmptyState;
class FolderRepository;
class NoteFeedDelegate;
class NoteRepository;
class NotesFeedModel;
class ServiceRegistry;
class StickyController;
class TallowickDatabase;

// The Notes tab: the vault's notes newest first, a search field and folder
// chips over them, and the actions to compose, open, pin, open as sticky and
// delete. It follows the vault revision, so notes written elsewhere (the
// programmer API, sync, another process) show without a refresh.
class NotesListScreen : public QWidget
{
    Q_OBJECT

public:
    enum class Body { Loading, List, NoMatch, Empty };

    explicit NotesListScreen(ServiceRegistry &registry, QWidget *parent = nullptr);

    // Holding a row this long asks to delete it, as right-click → Delete does.
    static constexpr int kLongPressMs = 600;
    ~NotesListScreen() override;

    void setDialogRunner(DialogRunner *runner);
    // The clock behind the rows' time labels; the system's when unset.
    void setClock(std::function<QDateTime()> now);

    void load();
    void onDbChanged();
    void applyFilter();
    void createNote();
    void togglePin(const NotePtr &note);
    void openAsSticky(const NotePtr &note);
    void deleteNote(const NotePtr &note);
    void openNote(const NotePtr &note);
    // The "Delete note?" question; only "Delete" deletes.
    void askDelete(const NotePtr &note);
    QString timeLabel(const QDateTime &time) const;

    // None selects "All".
    void selectFolder(const std::optional<QString> &folderUuid);
    std::optional<QString> selectedFolder() const { return m_selectedFolder; }
    const QList<NotePtr> &shownNotes() const { return m_shown; }
    Body body() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    NotesFeedModel *model() const { return m_model; }

Q_SIGNALS:
    void snackBarRequested(const QString &message);
    void noteOpened(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void readAll();
    void rebuildChips();
    void showBody(Body body);
    void showRowMenu(const QPoint &pos);
    NotePtr currentNote() const;
    void restyle();

    NoteRepository &m_notes;
    FolderRepository &m_folders;
    StickyController &m_stickies;
    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    std::function<QDateTime()> m_now;

    struct LowerText
    {
        QString title, body, lowerTitle, lowerBody;
    };

    QList<NotePtr> m_loaded;
    QHash<QString, LowerText> m_lowerText;
    QList<NotePtr> m_shown;
    QList<FolderPtr> m_folderList;
    std::optional<QString> m_selectedFolder;
    bool m_loading = true;

    QLineEdit *m_search;
    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    QStackedWidget *m_body;
    QLabel *m_loadingLabel;
    QListView *m_list;
    QLabel *m_noMatch;
    FlowEmptyState *m_empty;
    QPushButton *m_compose;
    NotesFeedModel *m_model;
    NoteFeedDelegate *m_delegate;
    QTimer *m_longPress;
    int m_pressedRow = -1;
    bool m_swallowRelease = false;
};

} // namespace tallowick
