/*
 * Mirrors a forest of notes as a one-column Qt item model whose index internal pointers are the
 * tree's own nodes, each owning its children and caching the title, subtitle and kind it shows.
 * Every node is also registered by uuid in m_byUuid, which lookups, loop protection and
 * cross-parent moves all depend on. setTree builds the whole tree under one reset when it is
 * empty; otherwise syncChildren reconciles it level by level, removing, moving and inserting rows
 * to match the new order, then refreshing and recursing into each kept node. dataChanged is
 * emitted only for nodes whose shown text, kind or child count changed.
 */
#include "knowledge/knowledgetreemodel.h"

#include <QSet>

namespace tallowick {

KnowledgeTreeModel::KnowledgeTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

KnowledgeTreeModel::~KnowledgeTreeModel() = default;

// Compares against the raw fields describe cached, so an unchanged note costs no string building.
// The body is only compared when the title is blank, because describe caches it only then. Tags
// beyond the second are ignored: going from [a,b,c] to [a,b,d] returns false at once. Returns true
// only when a shown value actually differs.
bool KnowledgeTreeModel::refresh(Node &node)
{
    const Note &n = *node.note;
    const bool blankTitle = n.title.trimmed().isEmpty();
    if (n.title == node.rawTitle && n.kind == node.rawKind && n.tagIds.mid(0, 2) == node.rawTags &&
        (!blankTitle || n.body == node.rawBody))
        return false;
    const QString title = node.title, subtitle = node.subtitle;
    const int kind = node.kind;
    describe(node);
    return node.title != title || node.subtitle != subtitle || node.kind != kind;
}

// Caches the raw inputs that refresh checks, then derives the shown values. A note with tags
// [x,y,z] gets the subtitle "<kind name> · x · y"; one without tags shows just the kind name.
void KnowledgeTreeModel::describe(Node &node)
{
    const Note &n = *node.note;
    node.rawTitle = n.title;
    node.rawKind = n.kind;
    node.rawTags = n.tagIds.mid(0, 2);
    node.rawBody = n.title.trimmed().isEmpty() ? n.body : QString();
    node.title = n.displayTitle();
    const NoteKind kind = n.noteKind();
    node.kind = int(kind);
    QString subtitle = notekind::name(kind);
    if (!n.tagIds.isEmpty()) {
        subtitle += QStringLiteral(" · ");
        subtitle += n.tagIds.mid(0, 2).join(QStringLiteral(" · "));
    }
    node.subtitle = subtitle;
}

// An invalid index stands for the invisible root, so top-level rows are the root's children.
KnowledgeTreeModel::Node *KnowledgeTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return const_cast<Node *>(&m_root);
    return static_cast<Node *>(index.internalPointer());
}

// The root and null both map to the invalid index, which Qt treats as the top level.
QModelIndex KnowledgeTreeModel::indexOfNode(const Node *node) const
{
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row, 0, const_cast<Node *>(node));
}

// The node is registered in m_byUuid before its children are built, so a child that repeats an
// ancestor's or an earlier node's uuid is skipped rather than recursing forever. The caller sets
// the returned node's row.
std::unique_ptr<KnowledgeTreeModel::Node> KnowledgeTreeModel::build(const NotePtr &note, Node *parent,
                                                                    const ChildMap &children)
{
    auto node = std::make_unique<Node>();
    node->note = note;
    node->uuid = note->uuid;
    node->parent = parent;
    node->depth = parent->depth + 1;
    describe(*node);
    m_byUuid.insert(node->uuid, node.get());
    const auto it = children.constFind(node->uuid);
    if (it != children.constEnd()) {
        node->children.reserve(size_t(it->size()));
        for (const NotePtr &child : *it) {
            // A uuid shows once: a broken vault must not make the tree loop.
            if (m_byUuid.contains(child->uuid))
                continue;
            node->children.push_back(build(child, node.get(), children));
            node->children.back()->row = int(node->children.size()) - 1;
        }
    }
    return node;
}

// The map entry is only dropped when it still points at this node, so an entry already taken over
// by another node with the same uuid survives.
void KnowledgeTreeModel::forget(Node *node)
{
    for (auto &child : node->children)
        forget(child.get());
    if (m_byUuid.value(node->uuid) == node)
        m_byUuid.remove(node->uuid);
}

// A negative start is clamped to 0.
void KnowledgeTreeModel::renumber(Node *parent, int from)
{
    for (size_t i = size_t(std::max(0, from)); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
}

// Used when a node is wanted under a different parent, so each uuid stays in the tree once.
void KnowledgeTreeModel::removeNode(Node *node)
{
    Node *parent = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOfNode(parent), row, row);
    forget(node);
    parent->children.erase(parent->children.begin() + row);
    renumber(parent, row);
    endRemoveRows();
}

void KnowledgeTreeModel::clear()
{
    beginResetModel();
    m_root.children.clear();
    m_byUuid.clear();
    endResetModel();
}

// Depth -1 on the root makes top-level nodes depth 0.
void KnowledgeTreeModel::setTree(const QList<NotePtr> &roots, const ChildMap &children)
{
    m_root.depth = -1;
    if (m_root.children.empty()) {
        // The first build (or a rebuild of an empty tree) is one reset.
        beginResetModel();
        m_byUuid.clear();
        m_byUuid.reserve(roots.size() + children.size() * 2);
        for (const NotePtr &root : roots) {
            if (m_byUuid.contains(root->uuid))
                continue;
            m_root.children.push_back(build(root, &m_root, children));
            m_root.children.back()->row = int(m_root.children.size()) - 1;
        }
        endResetModel();
        return;
    }
    syncChildren(&m_root, roots, children);
}

// When the uuids already match in order, the structural pass is skipped and only the per-node
// refresh and recursion run.
void KnowledgeTreeModel::syncChildren(Node *parent, const QList<NotePtr> &list, const ChildMap &children)
{
    auto &kids = parent->children;
    bool same = kids.size() == size_t(list.size());
    for (size_t i = 0; same && i < kids.size(); ++i)
        same = kids[i]->uuid == list[qsizetype(i)]->uuid;
    if (!same) {
        const QModelIndex parentIndex = indexOfNode(parent);
        QSet<QString> wanted;
        wanted.reserve(list.size());
        for (const NotePtr &n : list)
            wanted.insert(n->uuid);
        // Rows no longer wanted here go, a run at a time from the end.
        int i = int(kids.size()) - 1;
        while (i >= 0) {
            if (wanted.contains(kids[size_t(i)]->uuid)) {
                --i;
                continue;
            }
            const int last = i;
            while (i - 1 >= 0 && !wanted.contains(kids[size_t(i - 1)]->uuid))
                --i;
            beginRemoveRows(parentIndex, i, last);
            for (int k = i; k <= last; ++k)
                forget(kids[size_t(k)].get());
            kids.erase(kids.begin() + i, kids.begin() + last + 1);
            renumber(parent, i);
            endRemoveRows();
            --i;
        }
        // Then each place is filled in order: by moving a row that is here
        // further down, or by inserting the node (taken from elsewhere).
        for (int t = 0; t < list.size(); ++t) {
            const QString &uuid = list[t]->uuid;
            if (size_t(t) < kids.size() && kids[size_t(t)]->uuid == uuid)
                continue;
            int j = -1;
            for (size_t k = size_t(t) + 1; k < kids.size(); ++k) {
                if (kids[k]->uuid == uuid) {
                    j = int(k);
                    break;
                }
            }
            if (j >= 0) {
                beginMoveRows(parentIndex, j, j, parentIndex, t);
                auto moved = std::move(kids[size_t(j)]);
                kids.erase(kids.begin() + j);
                kids.insert(kids.begin() + t, std::move(moved));
                renumber(parent, t);
                endMoveRows();
                continue;
            }
            // A node found under another parent is removed there first, so build can register the
            // uuid afresh.
            if (Node *elsewhere = m_byUuid.value(uuid))
                removeNode(elsewhere);
            beginInsertRows(parentIndex, t, t);
            kids.insert(kids.begin() + t, build(list[t], parent, children));
            renumber(parent, t);
            endInsertRows();
        }
        // Duplicates in the list (never from the screen) leave extra rows.
        if (kids.size() > size_t(list.size())) {
            beginRemoveRows(parentIndex, int(list.size()), int(kids.size()) - 1);
            for (size_t k = size_t(list.size()); k < kids.size(); ++k)
                forget(kids[k].get());
            kids.erase(kids.begin() + list.size(), kids.end());
            endRemoveRows();
        }
    }
    // A node with no entry in the child map is synced against this empty list, which removes all
    // its rows.
    static const QList<NotePtr> kNone;
    for (size_t i = 0; i < kids.size(); ++i) {
        Node *kid = kids[i].get();
        const NotePtr &fresh = list[qsizetype(i)];
        const size_t oldCount = kid->children.size();
        // The node adopts the fresh note pointer before refresh compares against it.
        kid->note = fresh;
        const bool changed = refresh(*kid);
        const auto it = children.constFind(kid->uuid);
        syncChildren(kid, it == children.constEnd() ? kNone : *it, children);
        // A change in child count also counts, since ChildCountRole reports it.
        if (changed || kid->children.size() != oldCount) {
            const QModelIndex index = indexOfNode(kid);
            Q_EMIT dataChanged(index, index);
        }
    }
}

QModelIndex KnowledgeTreeModel::indexOf(const QString &uuid) const
{
    return indexOfNode(m_byUuid.value(uuid));
}

// Indexes from another model are rejected, since their internal pointer is not one of these nodes.
NotePtr KnowledgeTreeModel::noteAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return nodeOf(index)->note;
}

// Only column 0 exists; rows past the parent's child count give an invalid index.
QModelIndex KnowledgeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    Node *p = nodeOf(parent);
    if (size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex KnowledgeTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->parent);
}

int KnowledgeTreeModel::rowCount(const QModelIndex &parent) const
{
    // Cells in other columns have no children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int KnowledgeTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool KnowledgeTreeModel::hasChildren(const QModelIndex &parent) const
{
    return !nodeOf(parent)->children.empty();
}

QVariant KnowledgeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip shows the same text as the display title.
    case Qt::ToolTipRole:
        return node->title;
    case UuidRole:
        return node->uuid;
    case KindRole:
        return node->kind;
    case SubtitleRole:
        return node->subtitle;
    case ChildCountRole:
        return int(node->children.size());
    case DepthRole:
        return node->depth;
    default:
        return {};
    }
}

} // namespace tallowick
