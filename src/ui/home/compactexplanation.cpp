/*
 * Paints a fixed-height strip with the tab's kicker in upper case above its blurb, which is cut to
 * two lines with the second one elided. setTab stores both texts and repaints. The height is fixed
 * from sizeHint at construction, and shownBlurbLines computes the lines for painting and for
 * callers alike.
 */
#include "home/compactexplanation.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QTextLayout>

namespace tallowick {

namespace {
constexpr int kPadX = 18;
constexpr int kPadTop = 12;
constexpr int kGap = 5;
constexpr int kPadBottom = 12;

QFont blurbFont()
{
    return tallowickFont(QStringLiteral("Inter"), 13, 400);
}
} // namespace

CompactExplanation::CompactExplanation(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactExplanation"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height is set once: top padding, one kicker line, the gap, two blurb lines and bottom
    // padding, whatever the blurb's length.
    setFixedHeight(sizeHint().height());
}

void CompactExplanation::setTab(const TabMeta &meta)
{
    m_kicker = meta.kicker;
    m_blurb = meta.blurb;
    update();
}

QSize CompactExplanation::sizeHint() const
{
    const QFontMetrics kicker(TallowickTheme::sectionLabel());
    const QFontMetrics blurb(blurbFont());
    // 320 is only the preferred width; the height does not depend on the width.
    return QSize(320, kPadTop + kicker.height() + kGap + 2 * blurb.lineSpacing() + kPadBottom);
}

QStringList CompactExplanation::shownBlurbLines() const
{
    const QFont font = blurbFont();
    const QFontMetrics fm(font);
    // The floor of 40 keeps line breaking working when the widget is narrower than its padding: a
    // 60-pixel widget leaves 24, which is raised to 40.
    const qreal width = qMax(40, this->width() - 2 * kPadX);
    QTextLayout layout(m_blurb, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // At the second line, all remaining text from that line's start is elided to one width, so
        // no third line ever appears; a blurb that fits on one line yields one entry.
        if (lines.size() == 1) {
            // The second line takes the rest of the text, elided to fit.
            lines << fm.elidedText(m_blurb.mid(line.textStart()).trimmed(), Qt::ElideRight, int(width));
            break;
        }
        lines << m_blurb.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void CompactExplanation::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    p.fillRect(rect(), theme.isDark() ? TallowickColors::withOpacity(QColor(0x0A, 0x04, 0x14), 0.72)
                                      : TallowickColors::withOpacity(Qt::white, 0.78));
    p.fillRect(QRectF(0, height() - 1, width(), 1), theme.divider);
    const QFont kickerFont = TallowickTheme::sectionLabel();
    const QFontMetrics km(kickerFont);
    p.setFont(kickerFont);
    p.setPen(theme.goldAccent);
    p.drawText(QPointF(kPadX, kPadTop + km.ascent()), m_kicker.toUpper());
    const QFont font = blurbFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(TallowickColors::withOpacity(theme.text, 0.88));
    // The first blurb baseline sits below the full kicker line plus the gap.
    qreal y = kPadTop + km.height() + kGap + fm.ascent();
    for (const QString &line : shownBlurbLines()) {
        p.drawText(QPointF(kPadX, y), line);
        y += fm.lineSpacing();
    }
}

} // namespace tallowick
