/*
 * Builds the meter strip as two wrapping text rows and two buttons, and rewrites both rows from
 * scratch on every setState call. The buttons only re-emit their clicks as measureRequested and
 * clearAnchorRequested, so the owner keeps the pointer and anchor and pushes them back through
 * setState.
 */
#include "presets/livemeterbar.h"

#include "theme/tallowicktheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tallowick {

namespace {

// A code point drawn with the theme's icon font next to the pointer reading.
constexpr char16_t kMouseGlyph = 0xe323;

// llround rounds halves away from zero, so 2.5 shows as 3 and -2.5 as -3.
QString rounded(double v)
{
    return QString::number(std::llround(v));
}

} // namespace

LiveMeterBar::LiveMeterBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("liveMeterBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(QString(QChar(kMouseGlyph)), this);
    icon->setFont(TallowickTheme::iconFont(18));
    top->addWidget(icon);
    m_pointer = new QLabel(this);
    m_pointer->setObjectName(QStringLiteral("meterPointer"));
    QFont f = m_pointer->font();
    f.setWeight(QFont::DemiBold);
    m_pointer->setFont(f);
    // Narrow panels wrap the readings rather than run them under the button.
    m_pointer->setWordWrap(true);
    top->addWidget(m_pointer, 1);
    auto *measure = new QPushButton(QStringLiteral("Fullscreen measure"), this);
    measure->setObjectName(QStringLiteral("meterMeasure"));
    measure->setCursor(Qt::PointingHandCursor);
    connect(measure, &QPushButton::clicked, this, &LiveMeterBar::measureRequested);
    top->addWidget(measure);
    column->addLayout(top);
    m_window = new QLabel(this);
    m_window->setObjectName(QStringLiteral("meterWindow"));
    m_window->setWordWrap(true);
    column->addWidget(m_window);
    m_clear = new QPushButton(QStringLiteral("Clear anchor"), this);
    m_clear->setObjectName(QStringLiteral("meterClearAnchor"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    connect(m_clear, &QPushButton::clicked, this, &LiveMeterBar::clearAnchorRequested);
    column->addWidget(m_clear, 0, Qt::AlignLeft);
    // Fills both labels and hides the clear button before the first pointer event arrives.
    setState(std::nullopt, QSizeF(), std::nullopt);
}

void LiveMeterBar::setState(const std::optional<QPointF> &pointer, const QSizeF &body,
                            const std::optional<QPointF> &anchor)
{
    // Example: pointer (10.4, 20.6) with anchor (5, 5) reads "Pointer  X 10   Y 21 · Δ 5×16",
    // since |10.4−5| = 5.4 rounds to 5 and |20.6−5| = 15.6 rounds to 16.
    if (pointer) {
        QString text = QStringLiteral("Pointer  X ") + rounded(pointer->x()) + QStringLiteral("   Y ") +
                       rounded(pointer->y());
        // The distance is shown only when an anchor exists, and as absolute values, so the
        // anchor's side does not change the sign.
        if (anchor)
            text += QStringLiteral(" · Δ ") + rounded(std::abs(pointer->x() - anchor->x())) + u'×' +
                    rounded(std::abs(pointer->y() - anchor->y()));
        m_pointer->setText(text);
    } else {
        m_pointer->setText(QStringLiteral("Pointer  — move mouse in this panel"));
    }
    // The window row always shows the body size, even before any pointer reading.
    QString window = QStringLiteral("Window  ") + rounded(body.width()) + u'×' + rounded(body.height()) +
                     QStringLiteral(" px");
    if (anchor)
        window += QStringLiteral(" · anchor (") + rounded(anchor->x()) + QStringLiteral(", ") +
                  rounded(anchor->y()) + QStringLiteral(") — Shift+click to set");
    else
        window += QStringLiteral(" · Shift+click sets size anchor");
    m_window->setText(window);
    // Clearing is offered only while there is an anchor to clear.
    m_clear->setVisible(anchor.has_value());
}

QString LiveMeterBar::pointerText() const
{
    return m_pointer->text();
}

QString LiveMeterBar::windowText() const
{
    return m_window->text();
}

} // namespace tallowick
