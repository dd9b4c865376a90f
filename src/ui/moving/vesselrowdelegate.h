#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QTimer;

namespace tallowick {

// Draws the rows of a VesselListModel: section headers, vessel cards (icon,
// path, summary, count, menu button, indented by depth, outlined when
// highlighted), numbered item rows and the no-packages card with its seed
// button. Turns the ways of using a row into three signals: a tap or Enter
// activates it, the menu button, right-click or the menu key ask for its
// menu, holding it down asks for its long-press action.
class VesselRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kLongPressMs = 600;
    static inline const QString kSeedLabel = QStringLiteral("Seed Bin/Tote 1–12");

    explicit VesselRowDelegate(QObject *parent = nullptr);

    // Routes the view's keys and right-clicks through this delegate.
    void attach(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    static QRect menuRect(const QRect &rowRect);
    static QRect seedButtonRect(const QRect &rowRect);
    static int rowHeight(const QModelIndex &index);

Q_SIGNALS:
    void activated(const QModelIndex &index);
    void menuRequested(const QModelIndex &index, const QPoint &globalPos);
    void longPressed(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view = nullptr;
    QTimer *m_longPress;
    QPersistentModelIndex m_pressed;
    bool m_swallowRelease = false;
};

} // namespace tallowick
