#pragma once

#include "models/note.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace tallowick {

// The knowledge tree as an item model: the roots at the top level and, under
// each node, its child list, both in the order the screen gives them.
//
// setTree() is the quiet reload: it compares the new tree with the one shown
// and reports only the difference (rows removed, moved, inserted, changed),
// so a view keeps the expansion, the current row and the scroll position of
// everything that stayed. A node whose parent changed is removed from its old
// place and inserted at its new one.
class KnowledgeTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using ChildMap = QHash<QString, QList<NotePtr>>;

    enum Role {
        UuidRole = Qt::UserRole + 1,
        KindRole,         // NoteKind as int
        SubtitleRole,     // kind name · first two tags
        ChildCountRole,   // int
        DepthRole,        // 0 for roots
    };

    explicit KnowledgeTreeModel(QObject *parent = nullptr);
    ~KnowledgeTreeModel() override;

    void setTree(const QList<NotePtr> &roots, const ChildMap &children);
    void clear();

    QModelIndex indexOf(const QString &uuid) const;
    NotePtr noteAt(const QModelIndex &index) const;
    bool contains(const QString &uuid) const { return m_byUuid.contains(uuid); }
    // Nodes in the model (roots and every descendant reachable from them).
    qsizetype nodeCount() const { return m_byUuid.size(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Node
    {
        NotePtr note;
        QString uuid;
        // What a row shows, kept to tell a changed row from a quiet one.
        QString title;
        QString subtitle;
        int kind = 0;
        // The note's own values the row was made from, to skip unchanged
        // rows cheaply on a reload.
        QString rawTitle;
        QString rawKind;
        QStringList rawTags;
        QString rawBody; // only kept while the title is blank
        Node *parent = nullptr;
        int row = 0;
        int depth = -1;
        std::vector<std::unique_ptr<Node>> children;
    };

    static void describe(Node &node);
    // Describes the node again when its note's values moved; true when so.
    static bool refresh(Node &node);
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOfNode(const Node *node) const;
    std::unique_ptr<Node> build(const NotePtr &note, Node *parent, const ChildMap &children);
    void forget(Node *node);
    void renumber(Node *parent, int from = 0);
    void syncChildren(Node *parent, const QList<NotePtr> &list, const ChildMap &children);
    void removeNode(Node *node);

    Node m_root;
    QHash<QString, Node *> m_byUuid;
};

} // namespace tallowick
