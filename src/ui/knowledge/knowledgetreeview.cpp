/*
 * Draws and drives the knowledge tree. The delegate paints each row from the model's kind, depth,
 * child-count, title and subtitle roles, and the view turns presses, holds, releases and keys into
 * request signals without changing the tree itself. A left press remembers its row and, on the row
 * body, starts the long-press timer; the release then emits a signal for the zone under the
 * pointer, unless a hold already fired or the pointer left the row. zoneAt splits a row with the
 * same widths the delegate paints with, so the two must change together.
 */
#include "knowledge/knowledgetreeview.h"

#include "knowledge/knowledgeglyphs.h"
#include "knowledge/knowledgetreemodel.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tallowick {

namespace {

// The current index, not the selection state, decides the highlight; when the option's widget is
// not an item view, no row paints as selected.
bool isSelectedRow(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view && view->currentIndex() == index;
}

} // namespace

// Every row gets the same height, as setUniformRowHeights in the view expects; a zero-width option
// rect falls back to a width of 200.
QSize KnowledgeTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, kRowHeight);
}

void KnowledgeTreeDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const TallowickTheme &theme = TallowickTheme::current();
    const QRect r = option.rect.adjusted(0, 1, -4, -1);
    const auto kind = NoteKind(index.data(KnowledgeTreeModel::KindRole).toInt());
    const QColor kindColor = kglyphs::kindColor(kind);
    const int depth = index.data(KnowledgeTreeModel::DepthRole).toInt();
    const int childCount = index.data(KnowledgeTreeModel::ChildCountRole).toInt();
    const bool selected = isSelectedRow(option, index);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const auto *view = qobject_cast<const QTreeView *>(option.widget);
    // Expansion comes from the view, not the model; outside a QTreeView every parent row paints
    // collapsed.
    const bool expanded = view && view->isExpanded(index);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 8, 8);
    if (selected)
        p->fillPath(shape, TallowickColors::withOpacity(TallowickColors::violet(), theme.isDark() ? 0.26 : 0.18));
    else if (hovered)
        p->fillPath(shape, TallowickColors::withOpacity(TallowickColors::violet(), 0.08));
    // The kind bar on the left edge, stronger for roots.
    p->fillRect(QRect(r.left(), r.top() + 6, depth == 0 ? 3 : 2, r.height() - 12),
                TallowickColors::withOpacity(kindColor, depth == 0 ? 0.95 : 0.45));

    int x = r.left() + 4;
    const QColor muted = theme.mutedText;
    // Expander or leaf dot.
    p->setFont(TallowickTheme::iconFont(childCount > 0 ? 20 : 8));
    p->setPen(childCount > 0 ? theme.text : muted);
    p->drawText(QRect(x, r.top(), kExpanderWidth, r.height()), Qt::AlignCenter,
                kglyphs::text(childCount > 0 ? (expanded ? kglyphs::kExpandMore : kglyphs::kChevronRight)
                                             : kglyphs::kDot));
    x += kExpanderWidth;
    // Kind icon.
    p->setFont(TallowickTheme::iconFont(18));
    p->setPen(kindColor);
    p->drawText(QRect(x, r.top(), 24, r.height()), Qt::AlignCenter, kglyphs::kindGlyph(kind));
    x += 28;

    int right = r.right() - kMenuWidth;
    // Menu button.
    p->setFont(TallowickTheme::iconFont(18));
    p->setPen(hovered || selected ? theme.text : muted);
    p->drawText(QRect(right, r.top(), kMenuWidth, r.height()), Qt::AlignCenter, kglyphs::text(kglyphs::kMoreVert));
    // Child-count badge.
    if (childCount > 0) {
        QFont f = theme.font(TallowickTheme::TextStyle::BodySmall);
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        const QString count = QString::number(childCount);
        const int w = std::max(20, QFontMetrics(f).horizontalAdvance(count) + 10);
        const QRect badge(right - w - 4, r.center().y() - 9, w, 18);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badge), 9, 9);
        p->fillPath(pill, TallowickColors::withOpacity(kindColor, 0.22));
        p->setPen(theme.text);
        p->drawText(badge, Qt::AlignCenter, count);
        right = badge.left() - 4;
    }
    // Title over subtitle.
    QFont titleFont = theme.font(TallowickTheme::TextStyle::BodyMedium);
    titleFont.setWeight(selected ? QFont::Bold : QFont::Medium);
    QFont subFont = theme.font(TallowickTheme::TextStyle::BodySmall);
    subFont.setPixelSize(11);
    // For a 300 px rect at x 0 with a 20 px badge: r.right() is 295, the menu starts at 265, the
    // badge at 241, right becomes 237, and the text gets 237 − 54 − 4 = 179 px, where 54 is the
    // inset, expander and icon; the floor of 10 keeps very narrow rows from a negative width.
    const int textWidth = std::max(10, right - x - 4);
    const QString title = QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                             Qt::ElideRight, textWidth);
    const QString subtitle = QFontMetrics(subFont).elidedText(
        index.data(KnowledgeTreeModel::SubtitleRole).toString(), Qt::ElideRight, textWidth);
    p->setFont(titleFont);
    p->setPen(theme.text);
    p->drawText(QRect(x, r.top() + 5, textWidth, r.height() / 2 - 2), Qt::AlignLeft | Qt::AlignVCenter, title);
    p->setFont(subFont);
    p->setPen(muted);
    p->drawText(QRect(x, r.top() + r.height() / 2, textWidth, r.height() / 2 - 5),
                Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    p->restore();
}

KnowledgeTreeView::KnowledgeTreeView(QWidget *parent)
    : QTreeView(parent)
    , m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("knowledgeTree"));
    setHeaderHidden(true);
    setIndentation(kIndent);
    // Root decoration, branch drawing and double-click expansion are off because the delegate
    // draws its own expander and the signals decide what a click does.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setAnimated(false);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new KnowledgeTreeDelegate(this));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // A release, or removal of the pressed row, empties m_pressed, so a late timeout emits
        // nothing.
        if (!m_pressed.isValid())
            return;
        // m_held makes the following release emit no tap, so a hold never also counts as a tap.
        m_held = true;
        Q_EMIT rowHeld(m_pressed);
    });
}

// With kMenuWidth 30, the menu zone starts 34 px left of the row's right edge; with kExpanderWidth
// 22, the expander zone ends 26 px from its left edge, matching paint. A point off every row is
// None.
KnowledgeTreeView::Zone KnowledgeTreeView::zoneAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return Zone::None;
    const QRect r = visualRect(index);
    if (pos.x() >= r.right() - 4 - KnowledgeTreeDelegate::kMenuWidth)
        return Zone::Menu;
    if (pos.x() < r.left() + 4 + KnowledgeTreeDelegate::kExpanderWidth)
        return Zone::Expander;
    return Zone::Row;
}

void KnowledgeTreeView::mousePressEvent(QMouseEvent *event)
{
    m_held = false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The row's own gestures decide; the view's default press (which would
    // move the current row at once) is not used.
    m_pressed = index;
    // Only the row body starts a hold; the expander and the menu act on release alone.
    if (zoneAt(pos) == Zone::Row)
        m_longPress->start();
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void KnowledgeTreeView::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is down, the base view never sees the move, so no drag or rubber band starts;
    // leaving the pressed row cancels the pending hold, and coming back does not restart it.
    if (event->buttons() != Qt::NoButton) {
        if (m_pressed.isValid() && indexAt(event->position().toPoint()) != m_pressed)
            m_longPress->stop();
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void KnowledgeTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    const QPoint pos = event->position().toPoint();
    const QPersistentModelIndex pressed = m_pressed;
    // The press is cleared before any signal, so a handler that reaches back into the view sees no
    // stale press.
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !pressed.isValid()) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A tap needs the release on the pressed row and no hold; otherwise the release is accepted
    // and dropped.
    if (m_held || indexAt(pos) != pressed)
        return;
    // The zone comes from the release point, so pressing the expander and releasing on the row
    // body is a row tap.
    switch (zoneAt(pos)) {
    case Zone::Expander:
        Q_EMIT expanderTapped(pressed);
        break;
    case Zone::Menu:
        Q_EMIT menuRequested(pressed, viewport()->mapToGlobal(pos));
        break;
    case Zone::Row:
        Q_EMIT rowTapped(pressed);
        break;
    case Zone::None:
        break;
    }
}

// Sending the second press of a double click through mousePressEvent also restarts the long-press
// timer, and its release emits a second tap.
void KnowledgeTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two taps; nothing more.
    mousePressEvent(event);
}

void KnowledgeTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
}

void KnowledgeTreeView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (current.isValid()) {
        // Ctrl+Enter is tested before plain Enter; in the other order it would ask to edit the
        // title instead of adding a child.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
            Q_EMIT addChildRequested(current);
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT editTitleRequested(current);
            return;
        }
        if (ctrl && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            Q_EMIT moveRequested(current, key == Qt::Key_Up);
            return;
        }
        if (key == Qt::Key_Delete) {
            Q_EMIT deleteRequested(current);
            return;
        }
        if (key == Qt::Key_Insert) {
            Q_EMIT addChildRequested(current);
            return;
        }
    }
    // Other keys, and every key when there is no current row, go to QTreeView for arrow movement
    // and expand/collapse.
    QTreeView::keyPressEvent(event);
}

} // namespace tallowick
