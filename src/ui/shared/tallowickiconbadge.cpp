/*
 * Paints a rounded square badge around either one icon-font glyph or a loaded image, with a glow
 * and a brighter fill that grow with selection. A single progress value from 0 to 1 drives every
 * selection-dependent colour. setSelected animates that value with an eased animation while the
 * badge is visible, or jumps straight to the end value when it is not.
 */
#include "shared/tallowickiconbadge.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace tallowick {

TallowickIconBadge::TallowickIconBadge(char16_t icon, const QString &assetPath, const QColor &color,
                                       int inset, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_inset(inset)
    , m_selected(selected)
    , m_progress(selected ? 1.0 : 0.0)
    , m_animation(new QVariantAnimation(this))
{
    if (!assetPath.isEmpty())
        m_image.load(assetPath);
    setFixedSize(sizeHint());
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

QSize TallowickIconBadge::sizeHint() const
{
    // Leaves room for the glyph, the inset on both sides and the glow drawn outside the box on
    // both sides.
    const int side = kGlyph + 2 * m_inset + 2 * kGlowRoom;
    return QSize(side, side);
}

void TallowickIconBadge::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    if (!isVisible()) {
        // Nothing to watch: take the end state at once.
        m_progress = selected ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from the current progress lets a reversal mid-animation turn back smoothly instead
    // of jumping.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void TallowickIconBadge::setIcon(char16_t icon)
{
    m_icon = icon;
    update();
}

void TallowickIconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kGlowRoom, kGlowRoom, -kGlowRoom, -kGlowRoom);
    const qreal t = m_progress;
    // Linear blend by progress: at t = 0.5, mix(0.08, 0.32) gives 0.20.
    auto mix = [t](qreal off, qreal on) { return off + (on - off) * t; };

    // Glow: a few widening translucent squares fading out, strongest when selected.
    if (t > 0.01) {
        p.setPen(Qt::NoPen);
        // Outermost square first: at t = 1, i = 4 grows 6 px at opacity 0.044, and i = 1 grows 1.5
        // px at 0.11.
        for (int i = 4; i >= 1; --i) {
            const qreal grow = i * 1.5;
            p.setBrush(TallowickColors::withOpacity(m_color, 0.22 * t / (i + 1)));
            p.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), 10 + grow, 10 + grow);
        }
    }
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0.0, TallowickColors::withOpacity(m_color, mix(0.08, 0.32)));
    fill.setColorAt(1.0, TallowickColors::withOpacity(m_color, mix(0.08, 0.12)));
    p.setBrush(fill);
    p.setPen(QPen(TallowickColors::withOpacity(m_color, mix(0.22, 0.55)), 1.0));
    // The half-pixel inset centres the 1 px pen on pixel rows, keeping the border crisp and inside
    // box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QRectF glyph(box.center().x() - kGlyph / 2.0, box.center().y() - kGlyph / 2.0, kGlyph, kGlyph);
    // A loaded image replaces the glyph and is drawn unsmoothed to keep its hard edges.
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawPixmap(glyph.toRect(), m_image);
    } else {
        p.setFont(TallowickTheme::iconFont(kGlyph));
        p.setPen(m_color);
        p.drawText(glyph, Qt::AlignCenter, QString(QChar(m_icon)));
    }
}

} // namespace tallowick
