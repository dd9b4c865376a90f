#pragma once

#include <QDateTime>
#include <QStyledItemDelegate>

#include <functional>

namespace tallowick {

// Draws one feed row: the colour square with a pin or sticky icon, the title
// and time label, up to three body lines, and the action row (Pin/Unpin,
// Open as Sticky, chevron). Clicks on the two actions are reported and
// consumed; a click anywhere else on the row opens the note.
class NoteFeedDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Hit { None, Row, Pin, Sticky };

    explicit NoteFeedDelegate(QObject *parent = nullptr);

    // The clock the time labels are measured against; the system's when unset.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    static constexpr int kMaxBodyLines = 3;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    Hit hitAt(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const;
    QRect pinRect(const QRect &rowRect, const QModelIndex &index) const;
    QRect stickyRect(const QRect &rowRect, const QModelIndex &index) const;

Q_SIGNALS:
    void openRequested(const QModelIndex &index);
    void pinRequested(const QModelIndex &index);
    void stickyRequested(const QModelIndex &index);

private:
    static QStringList bodyLines(const QModelIndex &index);
    QDateTime now() const;

    std::function<QDateTime()> m_now;
};

} // namespace tallowick
