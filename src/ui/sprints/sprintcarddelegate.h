#pragma once

#include <QStyledItemDelegate>

namespace tallowick {

// Draws one sprint as a card: a round status badge (pause in gold, play in
// green, timer in violet), the name, the subtitle and a chevron. A running
// sprint's card has a stronger violet edge.
class SprintCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kCardHeight = 76;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tallowick
