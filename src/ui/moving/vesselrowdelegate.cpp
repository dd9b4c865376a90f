/*
 * Paints VesselListModel rows as section headers, rounded cards, item rows and an empty card with
 * a seed button, and turns mouse and key input into activated, longPressed and menuRequested
 * signals. attach installs the delegate on a view and also as that view's event filter. A left
 * press arms a single-shot timer; if a move or release doesn't stop it first, longPressed fires
 * and the next release is swallowed. Row heights, menuRect and seedButtonRect are used by both
 * paint and editorEvent, so what is hit is what was drawn.
 */
#include "moving/vesselrowdelegate.h"

#include "moving/vessellistmodel.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tallowick {

namespace {

// Icon-font code point drawn in menuRect on rows whose MenuRole is true.
constexpr char16_t kMoreVert = 0xe5d4;
// Pixels of left indent per depth level: depth 2 shifts the card 20 px right.
constexpr int kIndent = 10;

VesselListModel::Kind kindOf(const QModelIndex &index)
{
    // An index whose KindRole holds no data reads as 0, which is Kind::Header.
    return VesselListModel::Kind(index.data(VesselListModel::KindRole).toInt());
}

QRect cardRect(const QRect &rowRect, const QModelIndex &index)
{
    const int indent = index.data(VesselListModel::DepthRole).toInt() * kIndent;
    // For a 300 px row at depth 2 the card starts 24 px in and is 272 px wide, 3 px inside the row
    // at top and bottom.
    return rowRect.adjusted(4 + indent, 3, -4, -3);
}

} // namespace

VesselRowDelegate::VesselRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_longPress(new QTimer(this))
{
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    // Only a press that nothing cancelled reaches here. Both a drag and a release stop the timer.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // m_pressed is set only by a left press, so with no such press there is nothing to report.
        if (!m_pressed.isValid())
            return;
        // The release that ends this press does nothing more.
        m_swallowRelease = true;
        Q_EMIT longPressed(m_pressed);
    });
}

void VesselRowDelegate::attach(QAbstractItemView *view)
{
    m_view = view;
    view->setItemDelegate(this);
    // Mouse tracking keeps State_MouseOver current, so hovered cards repaint lighter.
    view->setMouseTracking(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->installEventFilter(this);
    // A right click opens a menu only on rows with MenuRole. The position is turned from viewport
    // to global coordinates.
    connect(view, &QAbstractItemView::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        const QModelIndex index = view->indexAt(pos);
        if (index.isValid() && index.data(VesselListModel::MenuRole).toBool())
            Q_EMIT menuRequested(index, view->viewport()->mapToGlobal(pos));
    });
}

int VesselRowDelegate::rowHeight(const QModelIndex &index)
{
    // Header 34, item 42, empty card 104. A vessel is 56 as a two-line tree tile, even with a
    // subtitle; otherwise it is 44, or 62 with a subtitle.
    switch (kindOf(index)) {
    case VesselListModel::Kind::Header:
        return 34;
    case VesselListModel::Kind::Item:
        return 42;
    case VesselListModel::Kind::Empty:
        return 104;
    case VesselListModel::Kind::Vessel:
        break;
    }
    if (index.data(VesselListModel::TwoLinesRole).toBool())
        return 56;
    return index.data(VesselListModel::SubtitleRole).toString().isEmpty() ? 44 : 62;
}

QSize VesselRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view gives each row its full width; a narrow hint keeps the rows
    // from ever asking for a horizontal scroll bar.
    return QSize(1, rowHeight(index));
}

QRect VesselRowDelegate::menuRect(const QRect &rowRect)
{
    // A 32×32 square centred vertically, 8 px in from the row's right edge. For a 44 px row at top
    // 0 it spans y 6 to 37.
    return QRect(rowRect.right() - 40, rowRect.top() + (rowRect.height() - 32) / 2, 32, 32);
}

QRect VesselRowDelegate::seedButtonRect(const QRect &rowRect)
{
    // For a 104 px empty row at top 0, bottom() is 103, so the 200×34 button starts at x 20 and y
    // 57.
    return QRect(rowRect.left() + 20, rowRect.bottom() - 46, 200, 34);
}

void VesselRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const TallowickTheme &theme = TallowickTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const VesselListModel::Kind kind = kindOf(index);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(VesselListModel::SubtitleRole).toString();
    const QString trailing = index.data(VesselListModel::TrailingRole).toString();

    // A header draws no card: the upper-cased title on the left and the trailing count on the
    // right, both on the bottom line.
    if (kind == VesselListModel::Kind::Header) {
        QFont f = TallowickTheme::sectionLabel();
        painter->setFont(f);
        painter->setPen(TallowickTheme::sectionLabelColor());
        const QRect text = rect.adjusted(8, 0, -12, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, title.toUpper());
        painter->setFont(theme.font(TallowickTheme::TextStyle::BodySmall));
        painter->setPen(theme.mutedText);
        painter->drawText(text, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, trailing);
        painter->restore();
        return;
    }

    const QRect card = cardRect(rect, index);
    const bool highlighted = index.data(VesselListModel::HighlightRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = theme.card;
    // lighter() with a factor under 100 darkens. So hover brightens in the dark theme and slightly
    // darkens in the light one.
    if (hovered)
        fill = fill.lighter(theme.isDark() ? 125 : 97);
    painter->fillPath(path, fill);
    QColor edge = theme.divider;
    qreal edgeWidth = 1;
    // A highlighted row gets a 2 px edge in the done colour.
    if (highlighted) {
        edge = TallowickColors::done();
        edgeWidth = 2;
    }
    // Selection takes over with the primary colour. The exception is a highlighted row without
    // focus, which keeps its done edge.
    if (selected && (option.state & QStyle::State_HasFocus || !highlighted)) {
        edge = theme.primary;
        edgeWidth = 2;
    }
    painter->setPen(QPen(edge, edgeWidth));
    painter->drawPath(path);

    // Text space shrinks from both sides: left moves past the glyph (32) and badge (36), and right
    // moves past the menu glyph and the trailing text.
    int left = card.left() + 14;
    const char16_t glyph = char16_t(index.data(VesselListModel::GlyphRole).toInt());
    if (glyph) {
        painter->setFont(TallowickTheme::iconFont(20));
        painter->setPen(highlighted ? TallowickColors::done() : theme.primary);
        painter->drawText(QRect(left, card.top(), 24, card.height()), Qt::AlignCenter, QString(QChar(glyph)));
        left += 32;
    }
    const QString badge = index.data(VesselListModel::BadgeRole).toString();
    if (!badge.isEmpty()) {
        const QRect b(left, card.center().y() - 11, 26, 22);
        painter->setPen(Qt::NoPen);
        painter->setBrush(TallowickColors::withOpacity(theme.primary, 0.22));
        painter->drawRoundedRect(b, 11, 11);
        painter->setPen(theme.text);
        painter->setFont(theme.font(TallowickTheme::TextStyle::BodySmall));
        painter->drawText(b, Qt::AlignCenter, badge);
        left += 36;
    }
    int right = card.right() - 12;
    if (index.data(VesselListModel::MenuRole).toBool()) {
        const QRect m = menuRect(rect);
        painter->setFont(TallowickTheme::iconFont(20));
        painter->setPen(theme.mutedText);
        painter->drawText(m, Qt::AlignCenter, QString(QChar(kMoreVert)));
        right = m.left() - 4;
    }
    if (!trailing.isEmpty()) {
        painter->setFont(theme.font(TallowickTheme::TextStyle::BodySmall));
        painter->setPen(theme.mutedText);
        // Trailing text is measured plus 4 px, and the title area stops 8 px before it.
        const int w = painter->fontMetrics().horizontalAdvance(trailing) + 4;
        painter->drawText(QRect(right - w, card.top(), w, card.height()), Qt::AlignVCenter | Qt::AlignRight,
                          trailing);
        right -= w + 8;
    }

    // The empty card ignores the left and right bounds. Its title sits at fixed insets, and its
    // button uses the same seedButtonRect that editorEvent tests.
    if (kind == VesselListModel::Kind::Empty) {
        QFont f = theme.font(TallowickTheme::TextStyle::TitleMedium);
        painter->setFont(f);
        painter->setPen(theme.text);
        painter->drawText(QRect(card.left() + 16, card.top() + 12, card.width() - 32, 26),
                          Qt::AlignLeft | Qt::AlignVCenter, title);
        const QRect button = seedButtonRect(rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.primary);
        painter->drawRoundedRect(button, 17, 17);
        painter->setPen(theme.onPrimary);
        painter->setFont(theme.font(TallowickTheme::TextStyle::LabelLarge));
        painter->drawText(button, Qt::AlignCenter, kSeedLabel);
        painter->restore();
        return;
    }

    // Clamped at zero, so a crowded row never gets a negative text width.
    const QRect textRect(left, card.top(), std::max(0, right - left), card.height());
    QFont titleFont =
        theme.font(kind == VesselListModel::Kind::Item ? TallowickTheme::TextStyle::BodyMedium
                                                       : TallowickTheme::TextStyle::TitleMedium);
    if (highlighted)
        titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(theme.text);
    if (index.data(VesselListModel::TwoLinesRole).toBool()) {
        // A tree tile: the path over up to two lines, cut after that.
        titleFont = theme.font(TallowickTheme::TextStyle::BodyMedium);
        titleFont.setBold(highlighted);
        painter->setFont(titleFont);
        const QFontMetrics fm = painter->fontMetrics();
        QString rest = title;
        QStringList lines;
        // Each pass takes as many characters as fit, dropping one at a time. At least one
        // character is kept, so every pass shortens rest and the loop ends after two lines.
        while (!rest.isEmpty() && lines.size() < 2) {
            int fit = int(rest.size());
            while (fit > 1 && fm.horizontalAdvance(rest.left(fit)) > textRect.width())
                --fit;
            // Break after a hyphen where one falls on the line.
            const int hyphen = int(rest.left(fit).lastIndexOf(QLatin1Char('-')));
            // The break moves back only when the line doesn't hold all the rest and a hyphen falls
            // after its first character. "kitchen-box-3" fitting 10 characters splits as
            // "kitchen-" and "box-3".
            if (fit < rest.size() && hyphen > 0)
                fit = hyphen + 1;
            lines.append(rest.left(fit));
            rest = rest.mid(fit);
        }
        // Text left over after two lines is joined to the second line and elided to the width.
        if (!rest.isEmpty())
            lines.last() = fm.elidedText(lines.last() + rest, Qt::ElideRight, textRect.width());
        const int lineHeight = fm.height();
        // The one or two lines are centred together in the card.
        const int top = card.top() + (card.height() - lineHeight * int(lines.size())) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(textRect.left(), top + i * lineHeight, textRect.width(), lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.at(i));
    } else if (subtitle.isEmpty()) {
        const QString shown = painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    } else {
        // With a subtitle, the title takes 22 px starting 9 px below the card top, and the
        // subtitle takes 18 px just under it.
        const QRect top(textRect.left(), card.top() + 9, textRect.width(), 22);
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(title, Qt::ElideRight, top.width()));
        painter->setFont(theme.font(TallowickTheme::TextStyle::BodySmall));
        painter->setPen(theme.mutedText);
        const QRect bottom(textRect.left(), top.bottom() + 2, textRect.width(), 18);
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(subtitle, Qt::ElideRight, bottom.width()));
    }
    painter->restore();
}

bool VesselRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Headers take no part: false lets the view handle the event as usual.
    if (kindOf(index) == VesselListModel::Kind::Header)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Each press clears any leftover swallow flag, so only a long press in this press can eat
        // its release.
        m_swallowRelease = false;
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = index;
            m_longPress->start();
        }
        // Returning false lets the view still select and focus the pressed row.
        return false;
    }
    case QEvent::MouseMove:
        // Moves with no button held are just hover under mouse tracking and don't cancel the long
        // press; a drag does.
        if (!static_cast<QMouseEvent *>(event)->buttons())
            return false;
        m_longPress->stop();
        return false;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_longPress->stop();
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The release that follows a long press, or lands on a row other than the pressed one, is
        // consumed without activating anything.
        if (m_swallowRelease || m_pressed != index) {
            m_swallowRelease = false;
            return true;
        }
        const QPoint pos = mouse->position().toPoint();
        // menuRect is built from the row rect here, as in paint, so the hit area matches the drawn
        // glyph.
        if (index.data(VesselListModel::MenuRole).toBool() && menuRect(option.rect).contains(pos)) {
            Q_EMIT menuRequested(index, mouse->globalPosition().toPoint());
            return true;
        }
        // On the empty card only the seed button activates; the rest of the card swallows the
        // click.
        if (kindOf(index) == VesselListModel::Kind::Empty && !seedButtonRect(option.rect).contains(pos))
            return true;
        Q_EMIT activated(index);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Double clicks are consumed, so the view does nothing more with them.
        return true;
    default:
        return false;
    }
}

bool VesselRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_view->currentIndex();
        // Return or Enter on the current row activates it, like a click.
        if (current.isValid() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            Q_EMIT activated(current);
            return true;
        }
        // The Menu key, or Shift+F10, opens the row's menu at the bottom-left of its menuRect, in
        // global coordinates.
        if (current.isValid() && current.data(VesselListModel::MenuRole).toBool() &&
            (key->key() == Qt::Key_Menu ||
             (key->key() == Qt::Key_F10 && key->modifiers() & Qt::ShiftModifier))) {
            const QRect r = m_view->visualRect(current);
            Q_EMIT menuRequested(current, m_view->viewport()->mapToGlobal(menuRect(r).bottomLeft()));
            return true;
        }
    }
    // The view is not an editor: the base class would commit "its" data.
    if (watched == m_view)
        return false;
    // Events for any object other than the attached view go to the base class.
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace tallowick
