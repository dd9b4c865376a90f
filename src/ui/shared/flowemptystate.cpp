/*
 * Builds the empty-state view as a centred column inside a vertical-only scroll area, and keeps
 * its fonts and colours in step with the current theme through restyle(). restyle() runs at
 * construction, on the theme's change event and on the first Show. keepClearOf() watches one
 * floating widget. Each move, resize, show or hide of that widget, and each resize of this view,
 * calls updateClearance(), which widens the page layout's right or bottom margin so the column
 * does not sit under the widget.
 */
#include "shared/flowemptystate.h"

#include "shared/tallowicklogo.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tallowick {

namespace {

constexpr char16_t kSparkle = 0xE65F; // auto_awesome
constexpr char16_t kPlus = 0xE145;    // add

// The rounded box around the hint; paints itself from the current theme.
class HintBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Dark themes draw a gold border at 22% opacity over night at 70%; light themes draw a violet
    // border at 35% over white at 85%.
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = TallowickTheme::current().isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TallowickColors::withOpacity(dark ? TallowickColors::gold() : TallowickColors::violet(),
                                                   dark ? 0.22 : 0.35),
                      1.0));
        p.setBrush(dark ? TallowickColors::withOpacity(TallowickColors::night(), 0.70)
                        : TallowickColors::withOpacity(Qt::white, 0.85));
        // The half-pixel inset puts the 1-pixel pen on pixel centres inside the widget, so the
        // border is not cut off at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

QPixmap plusIcon(const QColor &colour)
{
    // 36 by 36 device pixels at ratio 2 give an 18 by 18 logical icon, which is why the text
    // rectangle is 18 wide.
    QPixmap pm(QSize(36, 36));
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(TallowickTheme::iconFont(18));
    p.setPen(colour);
    p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, QString(QChar(kPlus)));
    return pm;
}

} // namespace

FlowEmptyState::FlowEmptyState(const QString &title, const QString &message, const QString &hint,
                               const QString &actionLabel, std::function<void()> onAction, bool showLogo,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("flowEmptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("flowEmptyStateScroll"));
    // A resizable widget follows the viewport's width, and with the horizontal bar off, the
    // content can only scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    // Kept so updateClearance() can change the right and bottom margins later.
    m_pageLayout = pageLayout;
    auto *column = new QWidget(page);
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With stretches of 1, 100 and 1, the column takes nearly all of the width up to kMaxWidth.
    // After that, the two stretches share what is left equally, which centres the column.
    pageLayout->addStretch(1);
    pageLayout->addWidget(column, 100);
    pageLayout->addStretch(1);

    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The stretches above and below the content centre it vertically when there is spare height.
    col->addStretch(1);
    if (showLogo) {
        auto *logo = new TallowickLogo(120, false, column);
        logo->setObjectName(QStringLiteral("emptyStateLogo"));
        col->addWidget(logo, 0, Qt::AlignHCenter);
        col->addSpacing(20);
    }
    m_kicker = new QLabel(column);
    m_kicker->setObjectName(QStringLiteral("emptyStateKicker"));
    m_kicker->setAlignment(Qt::AlignHCenter);
    // Stays hidden until setKicker() is given non-empty text.
    m_kicker->setVisible(false);
    col->addWidget(m_kicker);
    m_title = new QLabel(title, column);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    col->addSpacing(10);

    m_message = new QLabel(message, column);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    col->addWidget(m_message);
    col->addSpacing(20);

    m_hintBox = new HintBox(column);
    auto *hintRow = new QHBoxLayout(m_hintBox);
    hintRow->setContentsMargins(14, 12, 14, 12);
    hintRow->setSpacing(10);
    m_hintIcon = new QLabel(QString(QChar(kSparkle)), m_hintBox);
    m_hintIcon->setFont(TallowickTheme::iconFont(18));
    m_hintIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    hintRow->addWidget(m_hintIcon, 0, Qt::AlignTop);
    m_hint = new QLabel(hint, m_hintBox);
    m_hint->setObjectName(QStringLiteral("emptyStateHint"));
    m_hint->setWordWrap(true);
    hintRow->addWidget(m_hint, 1);
    // An empty hint hides the whole box, icon included.
    m_hintBox->setVisible(!hint.isEmpty());
    col->addWidget(m_hintBox);

    // Without a label there is no button, and m_action stays null. A label with an empty onAction
    // shows a button that does nothing when clicked.
    if (!actionLabel.isEmpty()) {
        col->addSpacing(20);
        // Button texts take "&" as a keyboard mnemonic; labels are shown as written.
        m_action = new QPushButton(QString(actionLabel).replace(u'&', QStringLiteral("&&")), column);
        m_action->setObjectName(QStringLiteral("emptyStateAction"));
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setIcon(QIcon(plusIcon(Qt::white)));
        m_action->setIconSize(QSize(18, 18));
        if (onAction)
            connect(m_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        col->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    scroll->setWidget(page);
    // Runs after every label exists, because restyle() touches each of them.
    restyle();
}

void FlowEmptyState::setKicker(const QString &kicker)
{
    m_kicker->setText(kicker.toUpper());
    // Clearing the kicker hides it again, so it takes no room above the title.
    m_kicker->setVisible(!kicker.isEmpty());
}

void FlowEmptyState::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    m_kicker->setFont(TallowickTheme::sectionLabel());
    m_kicker->setContentsMargins(0, 0, 0, 8);
    m_kicker->setStyleSheet(TallowickTheme::textColorRule(TallowickTheme::sectionLabelColor()));
    QFont titleFont = theme.font(TallowickTheme::TextStyle::TitleLarge);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(
        TallowickTheme::textColorRule(theme.isDark() ? TallowickColors::cream() : TallowickColors::ink()));

    m_message->setFont(tallowickFont(QStringLiteral("Inter"), 15, 400));
    m_message->setStyleSheet(TallowickTheme::textColorRule(theme.mutedText));

    m_hint->setFont(tallowickFont(QStringLiteral("Inter"), 13, 400));
    m_hint->setStyleSheet(
        TallowickTheme::textColorRule(theme.isDark() ? TallowickColors::cream() : TallowickColors::ink()));
    m_hintIcon->setStyleSheet(TallowickTheme::textColorRule(theme.goldAccent));
    m_hintBox->update();
}

void FlowEmptyState::keepClearOf(QWidget *floating)
{
    // Only one widget is watched at a time. m_floating is a QPointer, so a deleted widget reads as
    // null here. Passing null stops watching and restores the plain padding.
    if (m_floating)
        m_floating->removeEventFilter(this);
    m_floating = floating;
    if (floating)
        floating->installEventFilter(this);
    updateClearance();
}

bool FlowEmptyState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_floating && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                  event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateClearance();
    // The watched widget's events are never consumed, only observed.
    return QWidget::eventFilter(watched, event);
}

void FlowEmptyState::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateClearance();
}

void FlowEmptyState::updateClearance()
{
    // Without an overlap, both margins keep the plain padding of 24.
    int right = kPagePadding;
    int bottom = kPagePadding;
    // A hidden widget, or one in another window, needs no clearance. Both rectangles are mapped
    // into window coordinates so they can be compared.
    if (m_floating && m_floating->isVisible() && m_floating->window() == window()) {
        const QRect button(m_floating->mapTo(window(), QPoint(0, 0)), m_floating->size());
        const QRect own(mapTo(window(), QPoint(0, 0)), size());
        const int columnWidth = qMin(kMaxWidth, own.width() - 2 * kPagePadding);
        // This is the right edge of the centred column. For example, with own.left 0 and width
        // 600, columnWidth = min(420, 552) = 420, so columnRight = (600 + 420) / 2 = 510.
        const int columnRight = own.left() + (own.width() + columnWidth) / 2;
        if (button.left() < columnRight && button.top() < own.bottom() && button.bottom() > own.top()) {
            // Beside the button where the column stays readable, else above it.
            const int besideRight = own.right() - button.left() + kPagePadding / 2;
            // For example, at width 300 with button.left 230: besideRight = 299 − 230 + 12 = 81,
            // and 300 − 24 − 81 = 195, which is below 200. The bottom margin grows instead, so the
            // scroll area can scroll the column's end above the button.
            if (own.width() - kPagePadding - besideRight >= kMinBesideWidth)
                right = besideRight;
            else
                bottom = own.bottom() - button.top() + kPagePadding / 2;
        }
    }
    const QMargins margins = m_pageLayout->contentsMargins();
    // Margins are only set when they change, which avoids a relayout on every event that reaches
    // this code.
    if (margins.right() != right || margins.bottom() != bottom)
        m_pageLayout->setContentsMargins(margins.left(), margins.top(), right, bottom);
}

bool FlowEmptyState::event(QEvent *event)
{
    // The style sheet style polishes a subtree when it is first shown and can
    // drop fonts given before; restyling on show keeps the theme's choices.
    if (event->type() == TallowickTheme::changedEventType() ||
        (event->type() == QEvent::Show && !property("tallowickStyled").toBool())) {
        // Marks the first restyle on show, so later shows leave the fonts alone. Theme changes
        // still restyle every time.
        setProperty("tallowickStyled", true);
        restyle();
    }
    return QWidget::event(event);
}

} // namespace tallowick
