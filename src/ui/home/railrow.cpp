/*
 * Draws one selectable rail tab as a button, with an icon badge child at the left and the label
 * after it. setSelected updates the badge's state and icon, then animates m_progress toward 1 or 0
 * over 180 ms. Each animation step stores the value and repaints. paintEvent scales the violet
 * fill, border and gold dot by m_progress and adds a faint tint on hover, so hover, selection and
 * fading blend instead of switching.
 */
#include "home/railrow.h"

#include "shared/assetpath.h"
#include "shared/tallowickiconbadge.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace tallowick {

namespace {
constexpr int kBadgeInset = 6;
// Left margin where the badge's visible area begins; the label's left edge is also measured from
// it.
constexpr int kSidePadding = 10;
} // namespace

RailRow::RailRow(const TabMeta &meta, QWidget *parent)
    : QAbstractButton(parent)
    , m_meta(meta)
    , m_animation(new QVariantAnimation(this))
{
    // The object name carries the tab id, so a tab with id "home" is named "railTab_home" and each
    // row can be found by name.
    setObjectName(QStringLiteral("railTab_") + meta.id);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click never moves focus here, so the dotted focus ring in paintEvent
    // appears only through keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    setText(meta.label);
    setToolTip(meta.kicker);
    // An empty pixelIcon gives the badge an empty path instead of resolving an empty asset name.
    m_badge =
        new TallowickIconBadge(meta.icon, meta.pixelIcon.isEmpty() ? QString() : assetPath(meta.pixelIcon),
                               TallowickColors::violet(), kBadgeInset, false, this);
    // Shifted left by the badge's glow room so its visible part starts at kSidePadding, and
    // centred vertically in the fixed height.
    m_badge->move(kSidePadding - TallowickIconBadge::kGlowRoom, (kHeight - m_badge->height()) / 2);
    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // paintEvent reads only m_progress, so each step stores the interpolated value and schedules a
    // repaint.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    setFixedHeight(kHeight);
}

QSize RailRow::sizeHint() const
{
    // Only the width of 200 is a preference; the height is already fixed to kHeight in the
    // constructor.
    return QSize(200, kHeight);
}

void RailRow::setSelected(bool selected)
{
    // Repeating the current state returns early, so a running animation is not restarted.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_badge->setSelected(selected);
    m_badge->setIcon(selected ? m_meta.selectedIcon : m_meta.icon);
    // Stopping first lets a reversal start from where the look currently is: deselecting halfway
    // through animates from about 0.5 back to 0, not from 1.
    m_animation->stop();
    if (!isVisible()) {
        // Nothing to watch: take the end state at once.
        m_progress = selected ? 1.0 : 0.0;
        update();
        return;
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void RailRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RailRow::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    const bool dark = theme.isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 2 px at the sides and 3 px at top and bottom, so the rounded box and the focus ring
    // sit inside the widget.
    const QRectF box = QRectF(rect()).adjusted(2, 3, -2, -3);
    const qreal t = m_progress;
    const QColor violet = TallowickColors::violet();
    // A fully faded, unhovered row draws no box; the 0.01 threshold ignores the last tiny steps of
    // a fade-out.
    if (t > 0.01 || m_hover) {
        QLinearGradient fill(box.topLeft(), box.topRight());
        // Opacity is the selection share plus a hover bonus. In a dark theme a selected, hovered
        // row gets 0.26 + 0.06 = 0.32 at the left. Hover alone gives 0.06, and the border stays
        // invisible because its opacity is 0.45 * t = 0.
        fill.setColorAt(
            0.0, TallowickColors::withOpacity(violet, (dark ? 0.26 : 0.22) * t + (m_hover ? 0.06 : 0)));
        fill.setColorAt(
            1.0, TallowickColors::withOpacity(violet, (dark ? 0.06 : 0.05) * t + (m_hover ? 0.02 : 0)));
        p.setBrush(fill);
        p.setPen(QPen(TallowickColors::withOpacity(violet, 0.45 * t), 1.0));
        // The half-pixel inset puts the 1 px stroke on pixel centres so it stays crisp.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // Label.
    QFont f = tallowickFont(QStringLiteral("Inter"), 14, m_selected ? 600 : 500);
    p.setFont(f);
    QColor textColour = theme.text;
    if (!m_selected)
        textColour = TallowickColors::withOpacity(textColour, dark ? 0.78 : 0.80);
    p.setPen(textColour);
    // kSidePadding plus the badge width minus twice kGlowRoom is where the label may start; the
    // label is then placed 12 px further right.
    const int textLeft = kSidePadding + m_badge->width() - 2 * TallowickIconBadge::kGlowRoom + 12;
    // 28 px are kept free on the right for the gold dot, whose centre is 20 px from the edge.
    const QRectF textRect(textLeft, 0, width() - textLeft - 28, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    // The gold dot with its glow.
    if (t > 0.01) {
        // The dot and its glow fade with t, like the box, so they appear and disappear with the
        // animation.
        const QPointF c(width() - 20, height() / 2.0);
        // Dark themes use the theme gold; light themes use a fixed colour instead.
        const QColor gold = dark ? TallowickColors::gold() : QColor(0xC9, 0xA2, 0x4E);
        QRadialGradient glow(c, 9);
        glow.setColorAt(0.0, TallowickColors::withOpacity(gold, 0.55 * t));
        glow.setColorAt(1.0, TallowickColors::withOpacity(gold, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 9, 9);
        p.setBrush(TallowickColors::withOpacity(gold, t));
        p.drawEllipse(c, 3, 3);
    }
    // The focus ring is drawn over everything, whether or not the row is selected.
    if (hasFocus()) {
        p.setPen(QPen(TallowickColors::withOpacity(violet, 0.8), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 12, 12);
    }
}

} // namespace tallowick
