#pragma once

#include "database/noterepository.h"
#include "knowledge/facecontext.h"
#include "knowledge/knowledgetemplate.h"
#include "models/note.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tallowick {

class DialogRunner;
class KnowledgeDialogs;
class KnowledgeNodePage;
class KnowledgeTreeModel;
class KnowledgeTreeView;
class PageStack;
class ServiceRegistry;
class StickyController;
class TallowickDatabase;
class TextController;
struct KnowledgeImportPlan;
struct KnowledgeNodeInputs;

// The Knowledge tab: the knowledge tree in a panel on the left
// and, beside it, the workspace with the selected node's page on a page
// stack of its own. It owns the selected node's title and body as they are
// being edited, and creates, moves, deletes and templates nodes through a
// note repository of its own, which has no sync link (its writes travel with
// the next catch-up). It follows the vault revision, keeping expansion,
// selection and the text being typed.
class KnowledgeScreen : public QWidget
{
    Q_OBJECT

public:
    explicit KnowledgeScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~KnowledgeScreen() override;

    static constexpr int kWideMinWidth = 700;
    static constexpr int kTreePanelWidth = 280;
    static constexpr int kFallbackRoots = 40;
    static inline const QString kDemoAsset = QStringLiteral("assets/import/tuvo-pipeline-seed.json");

    enum class Layout { Loading, TreeOnly, WorkspaceOnly, Split };

    void setDialogRunner(DialogRunner *runner);
    void setKnowledgeDialogs(KnowledgeDialogs *dialogs);
    // Where the demo document is read from; the built-in asset by default.
    void setDemoPath(const QString &path) { m_demoPath = path; }

    // The tree and node operations.
    void reload();
    void select(const NotePtr &note, bool jumpControllers = true);
    void saveSelected();
    void addRoot();
    void addChild(const NotePtr &parent, NoteKind kind);
    void addSibling(const NotePtr &node, NoteKind kind);
    void deleteNode(const NotePtr &node);
    void moveNode(const NotePtr &node, bool up);
    void applyTemplate(const NotePtr &node, const KnowledgeTemplate &tpl);
    void saveAsTemplate(const NotePtr &node);
    void toggleTag(const NotePtr &node, const QString &text);
    void expandAll();
    void collapseAll();
    void seedDemoHierarchy();
    void importDocument(const QString &path);
    void chooseImportDocument();
    void onTreeMenuAction(const QString &action, const NotePtr &node);
    void onFaceAction(const QString &id);
    NotePtr resolve(const QString &uuid) const;
    void toggleFocus();
    void back();
    // Saves the selected node when its title or body text differs from the
    // stored one (tab switch, window close, disposal).
    void saveIfChanged();

    // State, for the shell, tests and benchmarks.
    const QList<NotePtr> &roots() const { return m_roots; }
    QList<NotePtr> childrenOf(const QString &uuid) const { return m_children.value(uuid); }
    const QSet<QString> &expanded() const { return m_expanded; }
    NotePtr selected() const { return m_selected; }
    TextController *titleController() const { return m_title; }
    TextController *bodyController() const { return m_body; }
    bool focusMode() const { return m_focusMode; }
    bool isLoading() const { return m_loading; }
    int nodeCount() const;
    Layout currentLayout() const;
    FaceContext faceContext() const;
    KnowledgeTreeModel *treeModel() const { return m_model; }
    KnowledgeTreeView *treeView() const { return m_tree; }
    PageStack *workspaceStack() const;
    KnowledgeNodePage *nodePage() const;
    NoteRepository &repository() { return m_repo; }
    // The node menu and the tree menu as built for the user.
    QMenu *makeNodeMenu(const NotePtr &node, QWidget *parent);
    QMenu *makeTreeMenu(QWidget *parent);

Q_SIGNALS:
    void snackBarRequested(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void scheduleReload();
    void applyImportPlan(const KnowledgeImportPlan &plan, const QString &failurePrefix);
    void applyExpansionToView();
    void syncTreeCurrent();
    void updateLayout();
    void updateWorkspace();
    void refreshHeader();
    void fillInputs(KnowledgeNodeInputs &in);
    void flushReload();
    void expandInView(const QString &uuid);
    template<class F>
    void guarded(F &&fn);
    void showMessage(const QString &message);
    bool copyFieldsInto(Note &note) const;
    NoteKind defaultChildKind(const NotePtr &node) const;
    void restyle();

    TallowickDatabase &m_db;
    NoteRepository m_repo;
    StickyController &m_stickies;
    DialogRunner *m_dialogs;
    KnowledgeDialogs *m_kdialogs;
    QString m_demoPath;

    QList<NotePtr> m_roots;
    QHash<QString, QList<NotePtr>> m_children;
    QSet<QString> m_expanded;
    // The template catalog as of vault revision m_templatesRevision: reading
    // it walks every note, so selecting a node reuses it until the vault moves.
    QList<KnowledgeTemplate> m_templates;
    int m_templatesRevision = -1;
    NotePtr m_selected;
    TextController *m_title;
    TextController *m_body;
    bool m_loading = true;
    bool m_focusMode = false;
    bool m_dying = false;
    bool m_syncingView = false;

    QTimer *m_reloadTimer;
    QWidget *m_treePanel;
    QLabel *m_countLabel;
    QStackedWidget *m_treeBody;
    QWidget *m_emptyTree;
    KnowledgeTreeModel *m_model;
    KnowledgeTreeView *m_tree;
    QWidget *m_divider;
    QWidget *m_workspace;
    QLabel *m_noSelection;
    QLabel *m_loadingLabel;
    QPointer<PageStack> m_stack;
    QPointer<KnowledgeNodePage> m_page;
    QString m_stackUuid;
};

} // namespace tallowick
