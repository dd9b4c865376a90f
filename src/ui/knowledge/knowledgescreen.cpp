/*
 * Drives the knowledge tab: a tree of notes on one side and the selected note's workspace on the
 * other, rebuilt from the repository whenever the database revision moves. reload() reads every
 * note, groups children by parent uuid, sorts each list and hands roots and children to the tree
 * model; select() then makes a note current, storing the previous note's typed title and body
 * first. The shared TextController pair holds the edited text, and updateWorkspace() feeds it with
 * callbacks into a single KnowledgeNodePage inside a PageStack. m_syncingView marks view changes
 * made by this code, so the tree's signals don't echo them back into m_expanded or the selection.
 * Most entry points run through guarded(), so a thrown std::exception becomes a warning and a
 * snack-bar message.
 */
#include "knowledge/knowledgescreen.h"

#include "database/tallowickdatabase.h"
#include "import/knowledgeimporter.h"
#include "knowledge/faceregistry.h"
#include "knowledge/kindstyle.h"
#include "knowledge/knowledgedialogs.h"
#include "knowledge/knowledgeglyphs.h"
#include "knowledge/knowledgenodepage.h"
#include "knowledge/knowledgetreemodel.h"
#include "knowledge/knowledgetreeview.h"
#include "knowledge/noteops.h"
#include "knowledge/templatecatalog.h"
#include "knowledge/textcontroller.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "shared/assetpath.h"
#include "shared/destructiveaction.h"
#include "shared/dialogrunner.h"
#include "shared/pagestack.h"
#include "stickies/stickycontroller.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tallowick {

namespace {

// Child lists: sortOrder, then display title as plain (case-sensitive)
// strings. Each title is computed once per sort.
void sortChildren(QList<NotePtr> &list)
{
    // Lists of zero or one note are already in order.
    if (list.size() < 2)
        return;
    // Pairs each note with its order and, only when needed, its display title, so no title is
    // computed more than once per sort.
    struct Keyed
    {
        qint64 order;
        QString title;
        NotePtr note;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(list.size()));
    // Titles start empty; they are filled only if two notes share a sortOrder.
    for (const NotePtr &n : list)
        keyed.push_back({n->sortOrder, QString(), n});
    // First pass orders by sortOrder alone; a stable sort keeps repository order among equals
    // until the tie check below. Example: A(order 1, "Zeta"), B(order 0), C(order 1, "Alpha")
    // become B, A, C.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.order < b.order; });
    // Any two neighbours with the same order after sorting means a tie exists somewhere; the loop
    // stops at the first one found.
    bool tie = false;
    for (size_t i = 1; i < keyed.size() && !tie; ++i)
        tie = keyed[i].order == keyed[i - 1].order;
    if (tie) {
        // Titles only decide between equal sort orders.
        for (Keyed &k : keyed)
            k.title = k.note->displayTitle();
        // Second pass breaks ties by title: the example above becomes B, C ("Alpha"), A ("Zeta").
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            if (a.order != b.order)
                return a.order < b.order;
            return a.title < b.title;
        });
    }
    // The sorted notes are moved back into the caller's list, which keeps its size.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = std::move(keyed[size_t(i)].note);
}

// A tree-header tool button drawn as one icon-font glyph at size 20, with a tooltip and an object
// name for lookup and styling.
QToolButton *headerButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(kglyphs::text(glyph));
    button->setFont(TallowickTheme::iconFont(20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Wraps a title in curly quotes for messages and dialog text.
QString quoted(const QString &title)
{
    return QStringLiteral("“") + title + QStringLiteral("”");
}

} // namespace

// Runs fn and turns any std::exception into a warning log line plus a snack-bar message; other
// exception types are not caught here.
template<class F>
void KnowledgeScreen::guarded(F &&fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        qWarning("Tallowick knowledge: %s", e.what());
        showMessage(QString::fromUtf8(e.what()));
    }
}

// The repository and the database signal both come from the registry's database; the dialog
// runners start as the standard ones and can be swapped by the setters below.
KnowledgeScreen::KnowledgeScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_db(registry.database())
    , m_repo(registry.database())
    , m_stickies(registry.read(stickyControllerProvider))
    , m_dialogs(&DialogRunner::standard())
    , m_kdialogs(&KnowledgeDialogs::standard())
    , m_title(new TextController(this))
    , m_body(new TextController(this))
    , m_reloadTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("knowledgeScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    // A single-shot, zero-interval timer: each start() before it fires replaces the pending run,
    // so many revision changes in one turn lead to one reload.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(0);
    connect(m_reloadTimer, &QTimer::timeout, this, [this] { guarded([this] { reload(); }); });

    // Tree panel.
    m_treePanel = new QWidget(this);
    m_treePanel->setObjectName(QStringLiteral("knowledgeTreePanel"));
    auto *tv = new QVBoxLayout(m_treePanel);
    tv->setContentsMargins(10, 10, 6, 6);
    tv->setSpacing(4);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Knowledge"), m_treePanel);
    title->setObjectName(QStringLiteral("knowledgeTitle"));
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    m_countLabel = new QLabel(m_treePanel);
    m_countLabel->setObjectName(QStringLiteral("nodeCount"));
    // The tree menu is built fresh on each click and placed just below the button.
    auto *menuButton = headerButton(kglyphs::kMoreVert, QStringLiteral("Tree menu"),
                                    QStringLiteral("treeMenuButton"), m_treePanel);
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        QMenu *menu = makeTreeMenu(this);
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    auto *add = headerButton(kglyphs::kAdd, QStringLiteral("New atlas root"), QStringLiteral("newRootButton"),
                             m_treePanel);
    connect(add, &QToolButton::clicked, this, [this] { guarded([this] { addRoot(); }); });
    head->addWidget(title);
    head->addWidget(m_countLabel);
    head->addStretch(1);
    head->addWidget(menuButton);
    head->addWidget(add);
    tv->addLayout(head);
    auto *line =
        new QLabel(QStringLiteral("Atlas → flower → distill → section · tags · templates"), m_treePanel);
    line->setObjectName(QStringLiteral("treeSubtitle"));
    line->setWordWrap(true);
    tv->addWidget(line);

    // The tree body switches between the empty-state page and the tree view; refreshHeader() picks
    // which one shows.
    m_treeBody = new QStackedWidget(m_treePanel);
    m_emptyTree = new QWidget(m_treeBody);
    m_emptyTree->setObjectName(QStringLiteral("emptyTree"));
    auto *ev = new QVBoxLayout(m_emptyTree);
    ev->addStretch(1);
    auto *icon = new QLabel(kglyphs::text(kglyphs::kAccountTree), m_emptyTree);
    icon->setFont(TallowickTheme::iconFont(40));
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    auto *emptyText =
        new QLabel(QStringLiteral("No hierarchy yet.\nLoad the demo tree or create an atlas."), m_emptyTree);
    emptyText->setObjectName(QStringLiteral("emptyTreeText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    ev->addWidget(emptyText);
    auto *seed = new QPushButton(QStringLiteral("Load demo hierarchy"), m_emptyTree);
    seed->setObjectName(QStringLiteral("seedButton"));
    connect(seed, &QPushButton::clicked, this, [this] { seedDemoHierarchy(); });
    auto *emptyRoot = new QPushButton(QStringLiteral("Empty atlas root"), m_emptyTree);
    emptyRoot->setObjectName(QStringLiteral("emptyRootButton"));
    emptyRoot->setProperty("tallowickOutlined", true);
    connect(emptyRoot, &QPushButton::clicked, this, [this] { guarded([this] { addRoot(); }); });
    auto *import = new QPushButton(QStringLiteral("Import knowledge document…"), m_emptyTree);
    import->setObjectName(QStringLiteral("importButton"));
    import->setProperty("tallowickOutlined", true);
    connect(import, &QPushButton::clicked, this, &KnowledgeScreen::chooseImportDocument);
    // The three empty-state buttons share a cursor and are centred in the column between the
    // stretches.
    for (QPushButton *b : {seed, emptyRoot, import}) {
        b->setCursor(Qt::PointingHandCursor);
        ev->addWidget(b, 0, Qt::AlignHCenter);
    }
    ev->addStretch(2);
    m_treeBody->addWidget(m_emptyTree);

    // The model is owned by the screen, the view by the stacked body; both live as long as the
    // screen.
    m_model = new KnowledgeTreeModel(this);
    m_tree = new KnowledgeTreeView(m_treeBody);
    m_tree->setModel(m_model);
    m_treeBody->addWidget(m_tree);
    tv->addWidget(m_treeBody, 1);

    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("knowledgeDivider"));
    m_divider->setAutoFillBackground(true);

    m_workspace = new QWidget(this);
    m_workspace->setObjectName(QStringLiteral("knowledgeWorkspace"));
    auto *wl = new QVBoxLayout(m_workspace);
    wl->setContentsMargins(0, 0, 0, 0);
    m_noSelection = new QLabel(
        QStringLiteral("Select a node — body stays here.\nFields · Links · Meta open as nested pages."),
        m_workspace);
    m_noSelection->setObjectName(QStringLiteral("noSelection"));
    m_noSelection->setAlignment(Qt::AlignCenter);
    wl->addWidget(m_noSelection);

    // Covers the whole screen while m_loading is set; updateLayout() shows it only in the Loading
    // layout.
    m_loadingLabel = new QLabel(QStringLiteral("Loading…"), this);
    m_loadingLabel->setAlignment(Qt::AlignCenter);

    // The tree's gestures and keys.
    auto nodeAt = [this](const QModelIndex &index) { return m_model->noteAt(index); };
    // A tap on a row that has children also expands it before selecting; a leaf is only selected.
    connect(m_tree, &KnowledgeTreeView::rowTapped, this, [this, nodeAt](const QModelIndex &index) {
        const NotePtr node = nodeAt(index);
        if (!node)
            return;
        guarded([&] {
            if (!m_children.value(node->uuid).isEmpty()) {
                m_expanded.insert(node->uuid);
                expandInView(node->uuid);
            }
            select(node);
        });
    });
    // A held row only selects the node; the node menu comes from menuRequested instead.
    connect(m_tree, &KnowledgeTreeView::rowHeld, this, [this, nodeAt](const QModelIndex &index) {
        if (const NotePtr node = nodeAt(index))
            guarded([&] { select(node); });
    });
    // Toggles expansion for nodes with children. Collapsing is flagged as syncing so the collapsed
    // handler below does not remove the uuid a second time.
    connect(m_tree, &KnowledgeTreeView::expanderTapped, this, [this, nodeAt](const QModelIndex &index) {
        const NotePtr node = nodeAt(index);
        if (!node || m_children.value(node->uuid).isEmpty())
            return;
        if (m_expanded.contains(node->uuid)) {
            m_expanded.remove(node->uuid);
            m_syncingView = true;
            m_tree->collapse(index);
            m_syncingView = false;
        } else {
            m_expanded.insert(node->uuid);
            expandInView(node->uuid);
        }
    });
    // Expansions made by the view itself, outside this code, are recorded so reload() can restore
    // them.
    connect(m_tree, &QTreeView::expanded, this, [this, nodeAt](const QModelIndex &index) {
        if (!m_syncingView)
            if (const NotePtr node = nodeAt(index))
                m_expanded.insert(node->uuid);
    });
    connect(m_tree, &QTreeView::collapsed, this, [this, nodeAt](const QModelIndex &index) {
        if (!m_syncingView)
            if (const NotePtr node = nodeAt(index))
                m_expanded.remove(node->uuid);
    });
    // Ignores changes made by syncTreeCurrent(), and skips select() when the current row is
    // already the selected node, which avoids re-selecting the same note.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, nodeAt](const QModelIndex &current) {
                if (m_syncingView)
                    return;
                const NotePtr node = nodeAt(current);
                if (node && (!m_selected || m_selected->uuid != node->uuid))
                    guarded([&] { select(node); });
            });
    connect(m_tree, &KnowledgeTreeView::menuRequested, this,
            [this, nodeAt](const QModelIndex &index, const QPoint &pos) {
                if (const NotePtr node = nodeAt(index))
                    makeNodeMenu(node, this)->popup(pos);
            });
    // Selecting first makes sure the node page exists and shows this node before its title field
    // takes the focus.
    connect(m_tree, &KnowledgeTreeView::editTitleRequested, this, [this, nodeAt](const QModelIndex &index) {
        const NotePtr node = nodeAt(index);
        if (!node)
            return;
        guarded([&] {
            if (!m_selected || m_selected->uuid != node->uuid)
                select(node);
            if (m_page)
                m_page->focusTitle();
        });
    });
    connect(m_tree, &KnowledgeTreeView::moveRequested, this,
            [this, nodeAt](const QModelIndex &index, bool up) {
                if (const NotePtr node = nodeAt(index))
                    guarded([&] { moveNode(node, up); });
            });
    connect(m_tree, &KnowledgeTreeView::deleteRequested, this, [this, nodeAt](const QModelIndex &index) {
        if (const NotePtr node = nodeAt(index))
            deleteNode(node);
    });
    connect(m_tree, &KnowledgeTreeView::addChildRequested, this, [this, nodeAt](const QModelIndex &index) {
        if (const NotePtr node = nodeAt(index))
            guarded([&] { addChild(node, defaultChildKind(node)); });
    });

    // Every database revision change schedules a coalesced reload rather than reloading at once.
    connect(&m_db, &TallowickDatabase::revisionChanged, this, &KnowledgeScreen::scheduleReload);
    restyle();
    // The first load runs now, then the layout is placed for the initial size.
    guarded([this] { reload(); });
    updateLayout();
}

// Disconnects first so the closing save below cannot schedule a reload on a screen that is going
// away.
KnowledgeScreen::~KnowledgeScreen()
{
    disconnect(&m_db, nullptr, this, nullptr);
    try {
        saveIfChanged();
    } catch (const std::exception &e) {
        qWarning("Tallowick knowledge: closing save failed: %s", e.what());
    }
    // From here on, showMessage, scheduleReload, select and updateWorkspace do nothing or return
    // early.
    m_dying = true;
    // The page goes while this screen is whole: its fields may still ask to
    // save as they lose the focus.
    delete m_stack.data();
}

PageStack *KnowledgeScreen::workspaceStack() const
{
    return m_stack.data();
}

KnowledgeNodePage *KnowledgeScreen::nodePage() const
{
    return m_page.data();
}

// A null runner falls back to the standard one; the workspace is refreshed so the node page gets
// the new runner in its inputs.
void KnowledgeScreen::setDialogRunner(DialogRunner *runner)
{
    m_dialogs = runner ? runner : &DialogRunner::standard();
    updateWorkspace();
}

void KnowledgeScreen::setKnowledgeDialogs(KnowledgeDialogs *dialogs)
{
    m_kdialogs = dialogs ? dialogs : &KnowledgeDialogs::standard();
    updateWorkspace();
}

// No messages while the screen is being destroyed.
void KnowledgeScreen::showMessage(const QString &message)
{
    if (!m_dying)
        Q_EMIT snackBarRequested(message);
}

void KnowledgeScreen::scheduleReload()
{
    // A write of many notes moves the revision once per note; the tree is
    // rebuilt once, on the next turn, for all of them.
    if (!m_dying)
        m_reloadTimer->start();
}

// Runs a pending reload now, so code that reads m_children or m_roots right after a write sees the
// latest tree.
void KnowledgeScreen::flushReload()
{
    if (m_reloadTimer->isActive())
        reload();
}

// Stops the timer first so a reload already scheduled doesn't run again after this one.
void KnowledgeScreen::reload()
{
    m_reloadTimer->stop();
    QList<NotePtr> roots = m_repo.getKnowledgeRoots();
    const QList<NotePtr> all = m_repo.getAll();
    QHash<QString, QList<NotePtr>> children;
    // Children are grouped by parent uuid; notes without a parent appear only as roots.
    children.reserve(all.size() / 2 + 1);
    for (const NotePtr &n : all)
        if (n->parentNoteId)
            children[*n->parentNoteId].append(n);
    for (auto it = children.begin(); it != children.end(); ++it)
        sortChildren(*it);
    // Once the screen is dying, the model, fields and selection are left as they were.
    if (m_dying)
        return;
    // With no knowledge roots, up to kFallbackRoots parentless notes from getAll() stand in as
    // roots, in repository order.
    if (roots.isEmpty()) {
        for (const NotePtr &n : all) {
            if (roots.size() >= kFallbackRoots)
                break;
            if (!n->parentNoteId)
                roots.append(n);
        }
    }
    m_roots = std::move(roots);
    m_children = std::move(children);
    m_loading = false;
    // Resetting the model can fire view signals; they are flagged as syncing so m_expanded is not
    // altered by them.
    m_syncingView = true;
    m_model->setTree(m_roots, m_children);
    m_syncingView = false;
    applyExpansionToView();
    refreshHeader();
    // The selected note is replaced by its freshly loaded object with the same uuid. Passing false
    // keeps the typed text in the controllers, and since the uuid is unchanged select() stores
    // nothing.
    if (m_selected) {
        NotePtr fresh;
        for (const NotePtr &n : all) {
            if (n->uuid == m_selected->uuid) {
                fresh = n;
                break;
            }
        }
        if (fresh) {
            select(fresh, false);
            return;
        }
    }
    // When the selected note is gone, or nothing is selected, the tree, layout and workspace are
    // still brought up to date.
    syncTreeCurrent();
    updateLayout();
    updateWorkspace();
}

// Shows the node count and switches to the empty-state page when there are no roots.
void KnowledgeScreen::refreshHeader()
{
    m_countLabel->setText(QString::number(nodeCount()));
    m_treeBody->setCurrentWidget(m_roots.isEmpty() ? m_emptyTree : static_cast<QWidget *>(m_tree));
}

// Counts roots plus every child list entry. Example: 2 roots with child lists of 3 and 1 give 6.
int KnowledgeScreen::nodeCount() const
{
    qsizetype count = m_roots.size();
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
        count += it->size();
    return int(count);
}

// Copies the controllers' text into the note; returns false and leaves the note alone when both
// title and body already match.
bool KnowledgeScreen::copyFieldsInto(Note &note) const
{
    if (note.title == m_title->text() && note.body == m_body->text())
        return false;
    note.title = m_title->text();
    note.body = m_body->text();
    return true;
}

// Before switching to a different note, the previous note's typed text is stored, unless that note
// is tombstoned or nothing changed.
void KnowledgeScreen::select(const NotePtr &note, bool jumpControllers)
{
    if (!note)
        return;
    if (m_selected && m_selected->uuid != note->uuid && !m_selected->tombstone &&
        (m_title->text() != m_selected->title || m_body->text() != m_selected->body)) {
        copyFieldsInto(*m_selected);
        m_repo.upsert(m_selected);
    }
    if (m_dying)
        return;
    m_selected = note;
    // The node page lets go of the shared controllers when it shows another node, before their
    // text is replaced below.
    if (m_page && m_stackUuid != note->uuid)
        m_page->detachControllers();
    // With jumpControllers false the controllers keep the user's text, as reload() and toggleTag()
    // need.
    if (jumpControllers) {
        m_title->setText(note->title);
        m_body->setText(note->body);
    }
    syncTreeCurrent();
    updateLayout();
    updateWorkspace();
}

// Stores the selected note even when its text did not change; saveIfChanged() is the checking
// variant.
void KnowledgeScreen::saveSelected()
{
    if (!m_selected)
        return;
    copyFieldsInto(*m_selected);
    m_repo.upsert(m_selected);
}

void KnowledgeScreen::saveIfChanged()
{
    if (m_selected && !m_selected->tombstone &&
        (m_title->text() != m_selected->title || m_body->text() != m_selected->body))
        saveSelected();
}

// Expands one node in the view without letting the expanded handler treat it as a user action.
void KnowledgeScreen::expandInView(const QString &uuid)
{
    const QModelIndex index = m_model->indexOf(uuid);
    if (!index.isValid() || m_tree->isExpanded(index))
        return;
    m_syncingView = true;
    m_tree->expand(index);
    m_syncingView = false;
}

// Re-applies the remembered expansion set after the model was reset; uuids no longer in the model
// are skipped but stay in the set.
void KnowledgeScreen::applyExpansionToView()
{
    m_syncingView = true;
    for (const QString &uuid : std::as_const(m_expanded)) {
        const QModelIndex index = m_model->indexOf(uuid);
        if (index.isValid() && !m_tree->isExpanded(index))
            m_tree->expand(index);
    }
    m_syncingView = false;
}

// Points the view's current row at the selected note, scrolling to it, or clears the selection
// when no note is selected or it is not in the model.
void KnowledgeScreen::syncTreeCurrent()
{
    m_syncingView = true;
    const QModelIndex index = m_selected ? m_model->indexOf(m_selected->uuid) : QModelIndex();
    if (index != m_tree->currentIndex()) {
        if (index.isValid()) {
            m_tree->setCurrentIndex(index);
            m_tree->scrollTo(index);
        } else {
            m_tree->selectionModel()->clear();
        }
    }
    // Repaints the viewport even when the index is unchanged, so row highlighting follows the
    // selection.
    m_tree->viewport()->update();
    m_syncingView = false;
}

// The new atlas root is stored, the tree reloaded at once so the note is in the model, then it is
// expanded and selected.
void KnowledgeScreen::addRoot()
{
    flushReload();
    NoteCreateOptions options;
    options.kind = NoteKind::Atlas;
    auto note = std::make_shared<Note>(
        Note::create(QStringLiteral("New atlas"), kindstyle::starterBody(NoteKind::Atlas), options));
    m_repo.upsert(note);
    reload();
    m_expanded.insert(note->uuid);
    select(note);
}

// The new child goes after the existing children: sortOrder is the current child count.
void KnowledgeScreen::addChild(const NotePtr &parent, NoteKind kind)
{
    if (!parent)
        return;
    flushReload();
    const qsizetype n = m_children.value(parent->uuid).size();
    // Sections are numbered from that count, zero-padded to two digits: with 2 children the title
    // is "02"+1, i.e. "03 · Section". Other kinds get "New " plus the kind name.
    const QString title = kind == NoteKind::Section
                              ? QStringLiteral("%1 · Section").arg(n + 1, 2, 10, QLatin1Char('0'))
                              : QStringLiteral("New ") + notekind::name(kind);
    NoteCreateOptions options;
    options.parentNoteId = parent->uuid;
    options.sortOrder = n;
    options.kind = kind;
    // The face registry for the kind adds its starter fields to the options before the note is
    // created.
    FaceRegistry::forKind(kind).seedScaffold(options.fields);
    auto note = std::make_shared<Note>(Note::create(title, kindstyle::starterBody(kind), options));
    m_repo.upsert(note);
    // Reload before expanding and selecting, so the parent and the new note have indexes in the
    // model.
    reload();
    m_expanded.insert(parent->uuid);
    expandInView(parent->uuid);
    select(note);
}

void KnowledgeScreen::addSibling(const NotePtr &node, NoteKind kind)
{
    if (!node)
        return;
    flushReload();
    // A root's sibling becomes another root, appended after the current roots; it carries no
    // parent.
    if (!node->parentNoteId) {
        NoteCreateOptions options;
        options.sortOrder = m_roots.size();
        options.kind = kind;
        FaceRegistry::forKind(kind).seedScaffold(options.fields);
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("New ") + notekind::name(kind),
                                                        kindstyle::starterBody(kind), options));
        m_repo.upsert(note);
        reload();
        select(note);
        return;
    }
    // A child's sibling is added as the parent's last child, not right after the node; a parent
    // missing from the repository means nothing is added.
    if (const NotePtr parent = m_repo.getByUuid(*node->parentNoteId))
        addChild(parent, kind);
}

void KnowledgeScreen::deleteNode(const NotePtr &node)
{
    if (!node)
        return;
    flushReload();
    // The confirmation counts only direct children. Example: 3 children gives "Soft-delete “X” and
    // 3 direct child branch(es)."
    const qsizetype n = m_children.value(node->uuid).size();
    const QString title = node->displayTitle();
    const QString text = n > 0 ? QStringLiteral("Soft-delete ") + quoted(title) +
                                     QStringLiteral(" and %1 direct child branch(es).").arg(n)
                               : QStringLiteral("Soft-delete ") + quoted(title) + QStringLiteral(".");
    // The answer may come after the screen is gone, so the callback checks the pointer and m_dying
    // before touching it.
    QPointer<KnowledgeScreen> self(this);
    m_dialogs->confirm(
        this, QStringLiteral("Remove node?"), text, QStringLiteral("Cancel"), QStringLiteral("Remove"),
        [self, node](bool yes) {
            if (!yes || !self || self->m_dying)
                return;
            self->guarded([&] {
                KnowledgeScreen &s = *self;
                // After the soft delete the selected note may be tombstoned too when it sat under
                // the deleted node.
                s.m_repo.softDelete(node->uuid);
                // The selected node went, itself or with an ancestor.
                if (s.m_selected && (s.m_selected->uuid == node->uuid || s.m_selected->tombstone)) {
                    NotePtr parent;
                    if (node->parentNoteId)
                        parent = s.m_repo.getByUuid(*node->parentNoteId);
                    // Selection moves to the deleted node's parent when it still exists; otherwise
                    // it is cleared along with the shared text fields, so nothing stale is saved
                    // later.
                    if (parent && !parent->tombstone) {
                        s.select(parent);
                    } else {
                        s.m_selected = nullptr;
                        s.m_title->setText(QString());
                        s.m_body->setText(QString());
                    }
                }
                // Reloads once at the end so the tree and workspace reflect the deletion.
                s.reload();
            });
        },
        DialogRunner::Tone::Destructive);
}

// Reordering is left to the repository; the tree is reloaded right after.
void KnowledgeScreen::moveNode(const NotePtr &node, bool up)
{
    if (!node)
        return;
    m_repo.moveAmongSiblings(node->uuid, up);
    reload();
}

void KnowledgeScreen::applyTemplate(const NotePtr &node, const KnowledgeTemplate &tpl)
{
    if (!node)
        return;
    // The template instance is created as the node's last child, using the current child count as
    // its position.
    flushReload();
    const qsizetype n = m_children.value(node->uuid).size();
    auto note = std::make_shared<Note>(TemplateCatalog::instantiate(tpl, node->uuid, n));
    m_repo.upsert(note);
    reload();
    m_expanded.insert(node->uuid);
    expandInView(node->uuid);
    select(note);
}

// The node is marked as a template in place and stored, then the tree is reloaded.
void KnowledgeScreen::saveAsTemplate(const NotePtr &node)
{
    if (!node)
        return;
    TemplateCatalog::markAsTemplate(*node, QStringLiteral("Saved from ") + node->displayTitle());
    m_repo.upsert(node);
    showMessage(quoted(node->displayTitle()) + QStringLiteral(" saved as custom template"));
    reload();
}

void KnowledgeScreen::toggleTag(const NotePtr &node, const QString &text)
{
    if (!node)
        return;
    // Surrounding spaces are trimmed; an empty tag is ignored.
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return;
    // A tag already present is removed, all copies of it; otherwise it is appended.
    if (node->tagIds.contains(tag))
        node->tagIds.removeAll(tag);
    else
        node->tagIds.append(tag);
    m_repo.upsert(node);
    // Passing false refreshes the workspace without overwriting the typed text.
    select(node, false);
}

// Every note that has children is added to the expansion set, not only those reachable from the
// shown roots.
void KnowledgeScreen::expandAll()
{
    flushReload();
    for (const NotePtr &n : m_repo.getAll())
        if (!m_children.value(n->uuid).isEmpty())
            m_expanded.insert(n->uuid);
    applyExpansionToView();
}

// The set is cleared first; the view's own collapse runs as syncing so its signals don't touch the
// set.
void KnowledgeScreen::collapseAll()
{
    m_expanded.clear();
    m_syncingView = true;
    m_tree->collapseAll();
    m_syncingView = false;
}

// Conflict copies returned by the repository are only counted for the message.
void KnowledgeScreen::applyImportPlan(const KnowledgeImportPlan &plan, const QString &failurePrefix)
{
    const QList<NotePtr> conflicts = m_repo.applyImportPlan(plan);
    // Each imported node's parent is expanded, or the node itself when it has no parent, so the
    // imported branch is visible after reload.
    for (const KnowledgeImportNode &node : plan.nodes) {
        if (node.note.parentNoteId)
            m_expanded.insert(*node.note.parentNoteId);
        else
            m_expanded.insert(node.note.uuid);
    }
    reload();
    if (m_dying)
        return;
    // Example: 12 planned nodes and 2 conflicts give "Loaded 12 hierarchy nodes · 2 conflict
    // copies".
    QString message = QStringLiteral("Loaded %1 hierarchy nodes").arg(plan.nodes.size());
    if (!conflicts.isEmpty())
        message += QStringLiteral(" · %1 conflict copies").arg(conflicts.size());
    showMessage(message);
    // After import the first root is selected, which need not be an imported note.
    if (!m_roots.isEmpty())
        select(m_roots.first());
    // Planner warnings are shown in a list dialog after the message.
    if (!plan.warnings.isEmpty())
        m_kdialogs->showList(this, QStringLiteral("Import warnings"),
                             QStringLiteral("%1 planned node(s); the document had %2 warning(s):")
                                 .arg(plan.nodes.size())
                                 .arg(plan.warnings.size()),
                             plan.warnings);
    Q_UNUSED(failurePrefix);
}

// Errors are caught here rather than by guarded(), so the message carries the "Seed failed: "
// prefix.
void KnowledgeScreen::seedDemoHierarchy()
{
    try {
        flushReload();
        // m_demoPath, when set, replaces the bundled demo asset path.
        const QString path = m_demoPath.isEmpty() ? assetPath(kDemoAsset) : m_demoPath;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
        const QByteArray text = file.readAll();
        const KnowledgeImporter importer(KnowledgeImporter::kDemoSourceTag);
        const KnowledgeImportPlan plan =
            importer.planFromJson(std::string_view(text.constData(), size_t(text.size())));
        applyImportPlan(plan, QStringLiteral("Seed failed: "));
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("Seed failed: ") + QString::fromUtf8(e.what()));
    }
}

void KnowledgeScreen::importDocument(const QString &path)
{
    try {
        flushReload();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
        const QByteArray text = file.readAll();
        // Imported notes are tagged with "import:" plus the file name as their source.
        const KnowledgeImporter importer(QStringLiteral("import:") + QFileInfo(path).fileName());
        const KnowledgeImportPlan plan =
            importer.planFromJson(std::string_view(text.constData(), size_t(text.size())));
        applyImportPlan(plan, QStringLiteral("Import failed: "));
    } catch (const std::exception &e) {
        const QString message = QStringLiteral("Import failed: ") + QString::fromUtf8(e.what());
        showMessage(message);
        if (!m_dying)
            m_kdialogs->showList(this, QStringLiteral("Import failed"), QFileInfo(path).fileName(),
                                 {QString::fromUtf8(e.what())});
    }
}

// The file chooser answers later; the callback does nothing if the screen is gone, dying, or no
// file was chosen.
void KnowledgeScreen::chooseImportDocument()
{
    QPointer<KnowledgeScreen> self(this);
    m_kdialogs->chooseImportFile(this, [self](std::optional<QString> path) {
        if (self && path && !self->m_dying)
            self->importDocument(*path);
    });
}

NotePtr KnowledgeScreen::resolve(const QString &uuid) const
{
    return m_repo.getByUuid(uuid);
}

// The first kind suggested by the face registry for this tab and surface; Capture when none is
// suggested.
NoteKind KnowledgeScreen::defaultChildKind(const NotePtr &node) const
{
    const QList<NoteKind> kinds = FaceRegistry::suggestedChildrenFor(*node, faceContext());
    return kinds.isEmpty() ? NoteKind::Capture : kinds.first();
}

// Each action carries a value string that onTreeMenuAction() dispatches on; the menu deletes
// itself when closed.
QMenu *KnowledgeScreen::makeNodeMenu(const NotePtr &node, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("nodeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [this, menu, node](const QString &text, const QString &value) {
        QAction *a = menu->addAction(text);
        a->setData(value);
        connect(a, &QAction::triggered, this, [this, value, node] { onTreeMenuAction(value, node); });
    };
    add(QStringLiteral("Open"), QStringLiteral("open"));
    add(QStringLiteral("Add child · flower"), QStringLiteral("child_flower"));
    add(QStringLiteral("Add child · distill"), QStringLiteral("child_distill"));
    add(QStringLiteral("Add child · section"), QStringLiteral("child_section"));
    add(QStringLiteral("Add child · capture"), QStringLiteral("child_capture"));
    add(QStringLiteral("Add sibling"), QStringLiteral("sibling"));
    menu->addSeparator();
    add(QStringLiteral("Move up among siblings"), QStringLiteral("up"));
    add(QStringLiteral("Move down among siblings"), QStringLiteral("down"));
    add(QStringLiteral("Save as template"), QStringLiteral("template"));
    menu->addSeparator();
    add(QStringLiteral("Remove"), QStringLiteral("delete"));
    // Only the last action, Remove, is styled as destructive.
    markDestructive(menu, menu->actions().constLast());
    return menu;
}

// Tree-level actions are dispatched with a null node, so only the first group in
// onTreeMenuAction() can match them.
QMenu *KnowledgeScreen::makeTreeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("treeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [this, menu](const QString &text, const QString &value) {
        QAction *a = menu->addAction(text);
        a->setData(value);
        connect(a, &QAction::triggered, this, [this, value] { onTreeMenuAction(value, nullptr); });
    };
    add(QStringLiteral("New atlas root"), QStringLiteral("atlas"));
    add(QStringLiteral("Load demo hierarchy (Tuvo-Pipeline)"), QStringLiteral("seed"));
    add(QStringLiteral("Import knowledge document…"), QStringLiteral("import"));
    menu->addSeparator();
    add(QStringLiteral("Expand all"), QStringLiteral("expand"));
    add(QStringLiteral("Collapse all"), QStringLiteral("collapse"));
    return menu;
}

// The tree-level values are checked first; node values are checked only when a node is given.
void KnowledgeScreen::onTreeMenuAction(const QString &action, const NotePtr &node)
{
    guarded([&] {
        if (action == QLatin1String("atlas"))
            addRoot();
        else if (action == QLatin1String("seed"))
            seedDemoHierarchy();
        else if (action == QLatin1String("import"))
            chooseImportDocument();
        else if (action == QLatin1String("expand"))
            expandAll();
        else if (action == QLatin1String("collapse"))
            collapseAll();
        if (!node)
            return;
        if (action == QLatin1String("open"))
            select(node);
        else if (action == QLatin1String("child_flower"))
            addChild(node, NoteKind::Flower);
        else if (action == QLatin1String("child_distill"))
            addChild(node, NoteKind::Distill);
        else if (action == QLatin1String("child_section"))
            addChild(node, NoteKind::Section);
        else if (action == QLatin1String("child_capture"))
            addChild(node, NoteKind::Capture);
        else if (action == QLatin1String("sibling"))
            addSibling(node, node->noteKind());
        else if (action == QLatin1String("up"))
            moveNode(node, true);
        else if (action == QLatin1String("down"))
            moveNode(node, false);
        else if (action == QLatin1String("template"))
            saveAsTemplate(node);
        else if (action == QLatin1String("delete"))
            deleteNode(node);
    });
}

// Applies a face action to the selected note; the note is held locally because select() or
// reload() below may change m_selected.
void KnowledgeScreen::onFaceAction(const QString &id)
{
    if (!m_selected)
        return;
    const NotePtr note = m_selected;
    // The typed text goes into the note first, as every write of the
    // selected node does. An action that then stores nothing must not leave
    // that text as an unsaved change in the vault's live object (another
    // process's write would replace it, an unrelated write would store it):
    // it is taken back out and stays in the fields, still unsaved. Opening a
    // sticky stores it, since the sticky window shows the stored note.
    const QString oldTitle = note->title;
    const QString oldBody = note->body;
    const bool textCopied = copyFieldsInto(*note);
    bool stored = false;
    bool stop = false;
    QString message;
    // On a real promotion the note is stored and the fields take the promoted title and body;
    // otherwise only the message changes.
    if (id == QLatin1String("promote_distill")) {
        const bool changed = NoteOps::promote(*note);
        if (changed) {
            m_repo.upsert(note);
            stored = true;
        }
        if (changed) {
            m_title->setText(note->title);
            m_body->setText(note->body);
        }
        message = changed ? QStringLiteral("Promoted to distill (same uuid)")
                          : QStringLiteral("Already distill / nothing to promote");
    } else if (id == QLatin1String("sectionize")) {
        // Sectionizing numbers new sections after the existing children; the note and all new
        // child sections are stored inside one m_db.write call.
        const SectionizeResult result = NoteOps::sectionize(*note, m_children.value(note->uuid).size());
        if (!result.changed()) {
            message = QStringLiteral("No ## H2 headings to sectionize");
            // Nothing was stored, so no reload follows.
            stop = true;
        } else {
            m_db.write([&] {
                note->body = result.parentBody;
                m_repo.upsert(note);
                for (const Note &child : result.children)
                    m_repo.upsert(std::make_shared<Note>(child));
            });
            stored = true;
            m_body->setText(note->body);
            m_expanded.insert(note->uuid);
            message = QStringLiteral("Sectionized %1 child section(s)").arg(result.children.size());
        }
    } else if (id == QLatin1String("open_sticky")) {
        // Opening a sticky stores typed text first, so the sticky shows it.
        if (textCopied) {
            m_repo.upsert(note);
            stored = true;
        }
        m_stickies.open(note);
        message =
            QStringLiteral("Opened \"") + note->displayTitle() + QStringLiteral("\" as sticky (same uuid)");
    } else if (id == QLatin1String("show_in_knowledge")) {
        // select() on the already selected note stores nothing and refreshes the workspace.
        select(note);
        message = QStringLiteral("Showing in Knowledge");
    } else if (id == QLatin1String("restore_as_capture")) {
        const bool changed = NoteOps::restoreAsCapture(*note);
        if (changed) {
            m_repo.upsert(note);
            stored = true;
        }
        if (changed) {
            m_title->setText(note->title);
            m_body->setText(note->body);
        }
        message =
            changed ? QStringLiteral("Restored as capture (same uuid)") : QStringLiteral("Already a capture");
    } else {
        message = QStringLiteral("Unknown face action: ") + id;
        stop = true;
    }
    // Undoes the copy made above when nothing was stored, leaving the typed text only in the
    // fields.
    if (textCopied && !stored) {
        note->title = oldTitle;
        note->body = oldBody;
    }
    showMessage(message);
    // Skipped for actions that stored nothing and need no refresh.
    if (!stop)
        reload();
}

// Focus mode matters only on wide screens, where it hides the tree panel.
void KnowledgeScreen::toggleFocus()
{
    m_focusMode = !m_focusMode;
    updateLayout();
    updateWorkspace();
}

// Stores the selected note unconditionally, then clears the selection and focus mode; on a narrow
// screen the layout returns to the tree.
void KnowledgeScreen::back()
{
    saveSelected();
    if (m_dying)
        return;
    m_selected = nullptr;
    m_focusMode = false;
    syncTreeCurrent();
    updateLayout();
    updateWorkspace();
}

// Narrower than kWideMinWidth counts as the phone stack surface; otherwise the desktop split.
FaceContext KnowledgeScreen::faceContext() const
{
    return FaceContext{FaceTab::Knowledge,
                       width() < kWideMinWidth ? FaceSurface::PhoneStack : FaceSurface::DesktopSplit};
}

// Loading wins over everything. Narrow screens show either the tree or the workspace, depending on
// selection; wide screens show both unless focus mode is on.
KnowledgeScreen::Layout KnowledgeScreen::currentLayout() const
{
    if (m_loading)
        return Layout::Loading;
    if (width() < kWideMinWidth)
        return m_selected ? Layout::WorkspaceOnly : Layout::TreeOnly;
    return m_focusMode ? Layout::WorkspaceOnly : Layout::Split;
}

// Widgets are placed by hand rather than by a layout: each one is shown or hidden for the chosen
// layout, then given its rectangle.
void KnowledgeScreen::updateLayout()
{
    const Layout layout = currentLayout();
    const QRect r = rect();
    m_loadingLabel->setVisible(layout == Layout::Loading);
    m_loadingLabel->setGeometry(r);
    m_treePanel->setVisible(layout == Layout::TreeOnly || layout == Layout::Split);
    m_divider->setVisible(layout == Layout::Split);
    m_workspace->setVisible(layout == Layout::WorkspaceOnly || layout == Layout::Split);
    switch (layout) {
    case Layout::Loading:
        break;
    case Layout::TreeOnly:
        m_treePanel->setGeometry(r);
        break;
    case Layout::WorkspaceOnly:
        m_workspace->setGeometry(r);
        break;
    // The tree panel takes kTreePanelWidth, the divider one pixel, and the workspace the rest,
    // never less than zero wide.
    case Layout::Split:
        m_treePanel->setGeometry(0, 0, kTreePanelWidth, r.height());
        m_divider->setGeometry(kTreePanelWidth, 0, 1, r.height());
        m_workspace->setGeometry(kTreePanelWidth + 1, 0, std::max(0, r.width() - kTreePanelWidth - 1),
                                 r.height());
        break;
    }
}

// Requires a selected note: the note's children and siblings are read through it without a null
// check.
void KnowledgeScreen::fillInputs(KnowledgeNodeInputs &in)
{
    const NotePtr note = m_selected;
    in.note = note;
    in.title = m_title;
    in.body = m_body;
    QPointer<KnowledgeScreen> self(this);
    // Wraps each action so it runs only while the screen exists and isn't dying, and routes it
    // through guarded() so errors become messages.
    auto run = [self](auto fn) {
        return [self, fn](auto &&...args) {
            if (self && !self->m_dying)
                self->guarded([&] { fn(*self, args...); });
        };
    };
    in.save = run([](KnowledgeScreen &s) { s.saveSelected(); });
    in.addChild = run([](KnowledgeScreen &s, NoteKind kind) { s.addChild(s.m_selected, kind); });
    in.faceAction = run([](KnowledgeScreen &s, const QString &id) { s.onFaceAction(id); });
    // resolve returns null once the screen is gone instead of running.
    in.resolve = [self](const QString &uuid) { return self ? self->resolve(uuid) : nullptr; };
    in.select = run([](KnowledgeScreen &s, const NotePtr &n) { s.select(n); });
    in.back = run([](KnowledgeScreen &s) { s.back(); });
    in.toggleFocus = run([](KnowledgeScreen &s) { s.toggleFocus(); });
    in.addSibling = run([](KnowledgeScreen &s) {
        if (s.m_selected)
            s.addSibling(s.m_selected, s.m_selected->noteKind());
    });
    in.move = run([](KnowledgeScreen &s, const NotePtr &n, bool up) { s.moveNode(n, up); });
    in.applyTemplate =
        run([](KnowledgeScreen &s, const KnowledgeTemplate &t) { s.applyTemplate(s.m_selected, t); });
    in.saveAsTemplate = run([](KnowledgeScreen &s) { s.saveAsTemplate(s.m_selected); });
    in.toggleTag = run([](KnowledgeScreen &s, const QString &text) { s.toggleTag(s.m_selected, text); });
    in.message = [self](const QString &text) {
        if (self)
            self->showMessage(text);
    };
    const bool narrow = width() < kWideMinWidth;
    in.showBack = narrow;
    in.focusMode = m_focusMode;
    in.context = faceContext();
    in.children = m_children.value(note->uuid);
    // Siblings of a root are the root list; otherwise the parent's child list.
    in.siblings = note->parentNoteId ? m_children.value(*note->parentNoteId) : m_roots;
    // The template list is rebuilt only when the database revision has moved since the last build.
    if (m_templatesRevision != m_db.revision()) {
        m_templates = TemplateCatalog::all(m_db.allNotes());
        m_templatesRevision = m_db.revision();
    }
    in.templates = m_templates;
    in.dialogs = m_dialogs;
    in.knowledgeDialogs = m_kdialogs;
}

// Three cases: no selection removes the page stack; the same node updates the page's inputs;
// another node reuses the page but closes its nested pages.
void KnowledgeScreen::updateWorkspace()
{
    if (m_dying)
        return;
    if (!m_selected) {
        // The stack is hidden now and deleted later, as the current event may still come from one
        // of its widgets.
        if (m_stack) {
            m_stack->hide();
            m_stack->deleteLater();
            m_stack = nullptr;
            m_page = nullptr;
        }
        m_stackUuid.clear();
        m_noSelection->show();
        return;
    }
    KnowledgeNodeInputs in;
    fillInputs(in);
    m_noSelection->hide();
    if (m_stack && m_page && m_stackUuid == m_selected->uuid) {
        m_page->setInputs(std::move(in));
        return;
    }
    if (m_stack && m_page) {
        // Another node: its workspace starts fresh (every nested page of
        // the previous node closed, the stack named after the new node),
        // but the node page's widgets are reused, which keeps selecting in
        // a large tree quick.
        while (m_stack->count() > 1)
            m_stack->pop();
        m_stack->setObjectName(QStringLiteral("knowledge-ws-") + m_selected->uuid);
        m_stackUuid = m_selected->uuid;
        m_page->setInputs(std::move(in));
        return;
    }
    // Reached when a stack exists without a page; it is discarded and a new one built.
    if (m_stack) {
        m_stack->hide();
        m_stack->deleteLater();
    }
    m_stack = new PageStack(m_workspace);
    m_stack->setObjectName(QStringLiteral("knowledge-ws-") + m_selected->uuid);
    m_stackUuid = m_selected->uuid;
    // The node page is the stack's first page; nested pages go above it and are popped down to it
    // on a node change.
    m_page = new KnowledgeNodePage(std::move(in), m_stack);
    m_stack->addWidget(m_page);
    m_workspace->layout()->addWidget(m_stack);
    m_stack->show();
}

void KnowledgeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An old width below zero means there was no previous size, which counts as wide here.
    const bool narrowBefore = event->oldSize().width() >= 0 && event->oldSize().width() < kWideMinWidth;
    const bool narrowNow = width() < kWideMinWidth;
    updateLayout();
    // Crossing kWideMinWidth changes the back button and face context, so the page gets new
    // inputs.
    if (narrowBefore != narrowNow && m_selected)
        updateWorkspace();
}

void KnowledgeScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the tab keeps nothing unsaved.
    guarded([this] { saveIfChanged(); });
}

bool KnowledgeScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the top-level window stores the typed text too, since a close may not hide this
    // screen first.
    if (watched == window() && event->type() == QEvent::Close)
        guarded([this] { saveIfChanged(); });
    return QWidget::eventFilter(watched, event);
}

bool KnowledgeScreen::event(QEvent *event)
{
    // The filter is installed on the top-level window when shown or reparented, as the window may
    // change.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (QWidget *w = window(); w && w != this)
            w->installEventFilter(this);
    }
    // The theme change event restyles the palettes.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void KnowledgeScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, theme.text);
    QPalette muted = pal;
    muted.setColor(QPalette::WindowText, theme.mutedText);
    // The empty-state, loading and count labels, and the tree subtitle, use the muted text colour.
    for (QLabel *l : {m_noSelection, m_loadingLabel, m_countLabel})
        l->setPalette(muted);
    if (auto *line = findChild<QLabel *>(QStringLiteral("treeSubtitle")))
        line->setPalette(muted);
    QPalette div = m_divider->palette();
    div.setColor(QPalette::Window, theme.divider);
    m_divider->setPalette(div);
    m_tree->viewport()->update();
}

} // namespace tallowick
