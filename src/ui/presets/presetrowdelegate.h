#pragma once

#include <QStyledItemDelegate>

namespace tallowick {

// One preset row: a picture-in-picture icon, the name, the position line,
// and the "Re-measure" and delete buttons, whose clicks it reports.
class PresetRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Hit { None, Row, Remeasure, Delete };
    static constexpr int kRowHeight = 64;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    static QRect remeasureRect(const QRect &row);
    static QRect deleteRect(const QRect &row);
    static Hit hitAt(const QRect &row, const QPoint &pos);

Q_SIGNALS:
    void remeasureRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);
};

} // namespace tallowick
