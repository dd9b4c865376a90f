#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

class QTimer;

namespace tallowick {

// Paints one knowledge tree row: the expander (or a dot for a leaf), the
// kind's icon in its colour, the title over "kind · tags", a child-count
// badge and the node menu button, on a bar coloured by kind.
class KnowledgeTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 46;
    static constexpr int kExpanderWidth = 22;
    static constexpr int kMenuWidth = 30;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The tree panel's view. A tap on a row selects it and expands it (never
// collapses); the expander toggles; the menu button (or a right click) asks
// for the node menu; holding a row selects it without expanding. Keys:
// arrows move and expand/collapse, Enter asks to edit the title, Ctrl+Up and
// Ctrl+Down move among siblings, Delete asks to remove, Insert or Ctrl+Enter
// adds a child.
class KnowledgeTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit KnowledgeTreeView(QWidget *parent = nullptr);

    static constexpr int kIndent = 12;
    static constexpr int kLongPressMs = 500;

    enum class Zone { None, Expander, Row, Menu };
    Zone zoneAt(const QPoint &viewportPos) const;

Q_SIGNALS:
    void rowTapped(const QModelIndex &index);
    void rowHeld(const QModelIndex &index);
    void expanderTapped(const QModelIndex &index);
    void menuRequested(const QModelIndex &index, const QPoint &globalPos);
    void editTitleRequested(const QModelIndex &index);
    void moveRequested(const QModelIndex &index, bool up);
    void deleteRequested(const QModelIndex &index);
    void addChildRequested(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}

private:
    QTimer *m_longPress;
    QPersistentModelIndex m_pressed;
    bool m_held = false;
};

} // namespace tallowick
