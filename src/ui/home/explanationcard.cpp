/*
 * Shows one tab's metadata as a glyph and an uppercased kicker over a wrapped blurb and a
 * sparkle-led workflow line, painted on glass. setTab only swaps label texts. Fonts and colours
 * come from restyle(), which the constructor runs and event() runs again on each theme-change
 * event and on the first show. Every layout margin includes kShadowRoom, so the glass, painted
 * inset by the same amount, has room for its shadow inside the widget.
 */
#include "home/explanationcard.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowickglass.h"
#include "theme/tallowicktheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tallowick {

namespace {
constexpr char16_t kSparkle = 0xE65F; // auto_awesome
// These pixels are kept clear on every side: they are added to the layout margins and taken off
// the painted rectangle.
constexpr int kShadowRoom = 10;

// Colours a label through its palette's WindowText role, the role a QLabel draws its text with.
void setColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}
} // namespace

ExplanationCard::ExplanationCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("explanationCard"));
    auto *col = new QVBoxLayout(this);
    // Example: the left margin is 16 + 10 = 26, of which 10 lies outside the painted glass.
    col->setContentsMargins(16 + kShadowRoom, 14 + kShadowRoom, 16 + kShadowRoom, 14 + kShadowRoom);
    col->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFont(TallowickTheme::iconFont(16));
    header->addWidget(m_icon);
    m_kicker = new QLabel(this);
    m_kicker->setObjectName(QStringLiteral("explanationKicker"));
    header->addWidget(m_kicker, 1);
    col->addLayout(header);
    m_blurb = new QLabel(this);
    m_blurb->setObjectName(QStringLiteral("explanationBlurb"));
    m_blurb->setWordWrap(true);
    col->addWidget(m_blurb);
    auto *loopRow = new QHBoxLayout;
    loopRow->setSpacing(6);
    // The sparkle glyph is set once here; restyle only changes its font colour.
    m_sparkle = new QLabel(QString(QChar(kSparkle)), this);
    m_sparkle->setFont(TallowickTheme::iconFont(14));
    loopRow->addWidget(m_sparkle, 0, Qt::AlignTop);
    m_loop = new QLabel(this);
    m_loop->setObjectName(QStringLiteral("explanationLoop"));
    m_loop->setWordWrap(true);
    loopRow->addWidget(m_loop, 1);
    col->addLayout(loopRow);
    restyle();
}

void ExplanationCard::setTab(const TabMeta &meta)
{
    // Shows the tab's selected icon. The kicker is uppercased here, so kickerText() returns the
    // uppercased form.
    m_icon->setText(QString(QChar(meta.selectedIcon)));
    m_kicker->setText(meta.kicker.toUpper());
    m_blurb->setText(meta.blurb);
    m_loop->setText(meta.loop);
}

QString ExplanationCard::kickerText() const
{
    return m_kicker->text();
}

QString ExplanationCard::blurbText() const
{
    return m_blurb->text();
}

QString ExplanationCard::loopText() const
{
    return m_loop->text();
}

void ExplanationCard::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    const QColor gold = theme.goldAccent;
    m_kicker->setFont(TallowickTheme::sectionLabel());
    setColour(m_kicker, gold);
    setColour(m_icon, gold);
    setColour(m_sparkle, gold);
    m_blurb->setFont(tallowickFont(QStringLiteral("Inter"), 13, 400));
    setColour(m_blurb, TallowickColors::withOpacity(theme.text, 0.92));
    m_loop->setFont(tallowickFont(QStringLiteral("Inter"), 12, 500));
    setColour(m_loop, theme.mutedText);
    update();
}

bool ExplanationCard::event(QEvent *event)
{
    // The style sheet style polishes a subtree when it is first shown and can
    // drop fonts given before; restyling on show keeps the theme's choices.
    if (event->type() == TallowickTheme::changedEventType() ||
        (event->type() == QEvent::Show && !property("tallowickStyled").toBool())) {
        // The property marks the first show as handled, so later shows skip the restyle, while
        // theme changes always trigger it.
        setProperty("tallowickStyled", true);
        restyle();
    }
    return QWidget::event(event);
}

void ExplanationCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The glass is painted 10 pixels in from each edge, the same room that the margins reserve.
    tallowickGlass(14, true).paint(
        p, QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom));
}

} // namespace tallowick
