/*
 * Shows the logo image at a fixed height, or the product name in gold text when no image loads.
 * The constructor tries the chosen image and then the mark, records which path loaded, and fixes
 * the widget's size to sizeHint, which keeps the image's aspect ratio. paintEvent clips JPEG
 * sources to rounded corners before drawing them.
 */
#include "shared/tallowicklogo.h"

#include "shared/assetpath.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QPainterPath>

namespace tallowick {

TallowickLogo::TallowickLogo(int size, bool useAppIcon, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    const QString first = assetPath(useAppIcon ? QStringLiteral("assets/images/app_icon.png")
                                               : QStringLiteral("assets/images/tallowick_logo.jpg"));
    const QString second = assetPath(QStringLiteral("assets/images/tallowick_mark.jpg"));
    // The first path that loads wins; if both fail, m_image stays null and m_source empty, which
    // selects the text form in sizeHint and paintEvent.
    for (const QString &candidate : {first, second}) {
        if (m_image.load(candidate)) {
            m_source = candidate;
            break;
        }
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    // Mouse events go to whatever lies beneath the logo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TallowickLogo::sizeHint() const
{
    // Width follows the image's aspect ratio: size 40 with a 200×100 image gives 80×40.
    if (!m_image.isNull())
        return QSize(qRound(m_size * qreal(m_image.width()) / m_image.height()), m_size);
    const QFontMetrics fm(tallowickFont(QStringLiteral("Inter"), m_size * 0.45, 600, 1.2));
    return QSize(fm.horizontalAdvance(QStringLiteral("Tallowick")) + 4, m_size);
}

void TallowickLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        // The JPEG logo and mark are opaque tiles; rounding their corners lets
        // them sit on any backdrop. The app icon carries its own shape.
        const QRectF r = rect();
        if (m_source.endsWith(QLatin1String(".jpg"))) {
            QPainterPath clip;
            // The corner radius is 12% of the shorter side, e.g. 4.8 px for a 40 px tall logo.
            const qreal radius = qMin(r.width(), r.height()) * 0.12;
            clip.addRoundedRect(r, radius, radius);
            p.setClipPath(clip);
        }
        p.drawPixmap(r, m_image, QRectF(m_image.rect()));
        return;
    }
    p.setFont(tallowickFont(QStringLiteral("Inter"), m_size * 0.45, 600, 1.2));
    p.setPen(TallowickColors::gold());
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Tallowick"));
}

} // namespace tallowick
