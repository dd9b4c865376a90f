#pragma once

#include <QStyledItemDelegate>

namespace tallowick {

// One routine row: the schedule glyph (violet when on), the name in bold,
// the subtitle over at most two lines, the on/off switch and the delete
// button, whose clicks it reports.
class RoutineRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Hit { None, Row, Switch, Delete };
    static constexpr int kRowHeight = 76;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    static QRect switchRect(const QRect &row);
    static QRect deleteRect(const QRect &row);
    static Hit hitAt(const QRect &row, const QPoint &pos);

Q_SIGNALS:
    void toggleRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);
};

} // namespace tallowick
