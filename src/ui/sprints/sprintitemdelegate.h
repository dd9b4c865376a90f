#pragma once

#include <QStyledItemDelegate>

namespace tallowick {

// Draws one row of a sprint's sequence: its number, the note's title, the
// minutes (with "  ·  tap to edit" while the sprint is not running) and at
// the end the run glyph of the current item or, when not running, a close
// button. Clicks on the minutes and on the close button are reported.
class SprintItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 60;

    explicit SprintItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    static QString minutesText(const QModelIndex &index);
    QRect durationRect(const QRect &row, const QModelIndex &index) const;
    static QRect trailingRect(const QRect &row);

Q_SIGNALS:
    void durationRequested(int row);
    void removeRequested(int row);
};

} // namespace tallowick
