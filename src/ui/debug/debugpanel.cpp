/*
 * Builds a fixed-size panel of command buttons above a read-only output box. Clicking a button
 * sends its command and arguments to the command bus and shows the JSON answer indented. runChip
 * starts the request and hands its future to the watcher; the watcher's finished signal calls
 * answerArrived, which clears the running state and prints the result. While a request runs, every
 * button is disabled and runChip refuses another, so only one answer is awaited at a time. The
 * panel paints and styles itself from the dark theme in either look and restyles when the
 * theme-changed event arrives.
 */
#include "debug/debugpanel.h"

#include "shared/flowlayout.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "util/json.h"

#include <QFutureWatcher>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Formats a colour for style sheets with alpha as a fraction to three decimals: opaque red gives
// rgba(255, 0, 0, 1.000), where a plain name would lose the alpha.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QColor op(const QColor &c, qreal opacity)
{
    return TallowickColors::withOpacity(c, opacity);
}

// The family list gives fallbacks in order, and the style hint and fixed pitch let font matching
// still choose a monospaced face when none of the named families exists.
QFont monospace(qreal pixelSize)
{
    QFont f = tallowickFont(QStringLiteral("DejaVu Sans Mono"), pixelSize, 400);
    f.setFamilies(
        {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

} // namespace

DebugPanel::DebugPanel(DebugCommandBus *bus, QWidget *parent)
    : QWidget(parent)
    , m_bus(bus)
    , m_watcher(new QFutureWatcher<boost::json::object>(this))
{
    setObjectName(QStringLiteral("debugPanel"));
    connect(m_watcher, &QFutureWatcherBase::finished, this, &DebugPanel::answerArrived);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(0);

    m_title = new QLabel(QStringLiteral("PROGRAMMER API"), this);
    m_title->setObjectName(QStringLiteral("debugPanelTitle"));
    m_title->setFont(TallowickTheme::sectionLabel());
    col->addWidget(m_title);
    col->addSpacing(4);
    m_subtitle = new QLabel(QStringLiteral("tallowick.programmer.v1 · curl :8799/api/v1"), this);
    m_subtitle->setObjectName(QStringLiteral("debugPanelSubtitle"));
    m_subtitle->setFont(monospace(10.5));
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_subtitle);
    col->addSpacing(12);

    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("debugPanelChips"));
    auto *flow = new FlowLayout(chips, 5, 5);
    // Buttons are created in chipCommands order and appended to m_chips in the same order; chip
    // relies on this to map a command's index to its button.
    for (const QString &command : chipCommands()) {
        auto *chip = new QPushButton(command, chips);
        // The object name carries the command so a button can be found by name, while the dynamic
        // property is what the style sheet selects on.
        chip->setObjectName(QStringLiteral("debugChip_") + command);
        chip->setProperty("debugChip", true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(tallowickFont(QStringLiteral("Inter"), 11.5, 500));
        // command is captured by value, so each button's lambda keeps its own command text.
        connect(chip, &QPushButton::clicked, this, [this, command] { runChip(command); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    col->addWidget(chips);
    col->addSpacing(12);

    m_outputView = new QPlainTextEdit(this);
    m_outputView->setObjectName(QStringLiteral("debugPanelOutput"));
    m_outputView->setReadOnly(true);
    m_outputView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long values wrap rather than scroll sideways in so narrow a pane.
    m_outputView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_outputView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_outputView->setPlaceholderText(QStringLiteral("Tap a command…"));
    m_outputView->setFont(monospace(11));
    col->addWidget(m_outputView, 1);

    resize(kWidth, kHeight);
    // restyle runs last because it sets the output view's palette, so m_outputView must already
    // exist.
    restyle();
}

DebugPanel::~DebugPanel() = default;

const QStringList &DebugPanel::chipCommands()
{
    // Built once on first use; its order is both the on-screen order and the index space that chip
    // and m_chips share.
    static const QStringList commands{
        QStringLiteral("health"),
        QStringLiteral("workflow.smoke"),
        QStringLiteral("workflow.moving_pack"),
        QStringLiteral("tab"),
        QStringLiteral("moving.seed"),
        QStringLiteral("moving.list"),
        QStringLiteral("sync.status"),
        QStringLiteral("sync.easy_lan"),
        QStringLiteral("vault.stats"),
    };
    return commands;
}

DebugCommandBus::Args DebugPanel::chipArguments(const QString &command)
{
    // Only tab takes an argument: the tab button sends {id: moving}, and every other command sends
    // empty arguments.
    if (command == QLatin1String("tab"))
        return {{"id", "moving"}};
    return {};
}

QAbstractButton *DebugPanel::chip(const QString &command) const
{
    const qsizetype i = chipCommands().indexOf(command);
    // An unknown command gives -1 from indexOf and so returns nullptr.
    return i >= 0 ? m_chips.at(i) : nullptr;
}

bool DebugPanel::runChip(const QString &command)
{
    // A click while an answer is outstanding, or on a panel without a bus, returns false and sends
    // nothing.
    if (m_running || !m_bus)
        return false;
    // Entering the running state before setFuture keeps the order right when the future is already
    // finished: answerArrived's setRunning(false) then comes after this call, not before it.
    setRunning(true);
    // The answer is taken from the watcher, which belongs to this panel: an
    // answer that arrives after the panel is gone reaches nobody.
    m_watcher->setFuture(m_bus->run(command, chipArguments(command)));
    return true;
}

void DebugPanel::answerArrived()
{
    const QFuture<boost::json::object> future = m_watcher->future();
    setRunning(false);
    // A future that finished without a result, as a cancelled one does, only re-enables the
    // buttons; the previous output stays on screen.
    if (future.resultCount() == 0)
        return;
    // The text is kept in m_output as well as shown, so listeners receive the same string through
    // outputChanged.
    m_output = QString::fromStdString(json::indented(future.result()));
    m_outputView->setPlainText(m_output);
    Q_EMIT outputChanged(m_output);
}

void DebugPanel::setRunning(bool running)
{
    // An unchanged state returns early, so runningChanged fires only on real transitions and the
    // buttons are not toggled needlessly.
    if (m_running == running)
        return;
    m_running = running;
    for (QAbstractButton *chip : std::as_const(m_chips))
        chip->setEnabled(!running);
    Q_EMIT runningChanged(running);
}

void DebugPanel::paintEvent(QPaintEvent *)
{
    // Dark in both looks: the panel is a tool laid over the product, not part of it.
    const TallowickTheme &dark = TallowickTheme::dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1 px border on whole pixels, so it is neither blurred nor
    // clipped at the widget's edge.
    const QRectF pane = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(pane, kRadius, kRadius);
    // The gradient runs diagonally from the dark surface colour to onSecondary, both at 0.97
    // opacity, so whatever lies behind shows through faintly.
    QLinearGradient fill(pane.topLeft(), pane.bottomRight());
    fill.setColorAt(0.0, op(dark.surface, 0.97));
    fill.setColorAt(1.0, op(dark.onSecondary, 0.97));
    p.fillPath(shape, fill);
    p.setPen(QPen(op(TallowickColors::violet(), 0.40), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

bool DebugPanel::event(QEvent *event)
{
    // The restyle happens before the base handler runs, and the event is still passed on
    // afterwards.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void DebugPanel::restyle()
{
    const TallowickTheme &dark = TallowickTheme::dark();
    const QColor violet = TallowickColors::violet();
    const QColor cream = dark.text;
    const QColor muted = dark.mutedText;
    // The panel's own sheet wins over the application's for its children, so
    // the pane looks the same whichever look the window has.
    setStyleSheet(
        QStringLiteral("QLabel#debugPanelTitle { color: %1; background: transparent; }\n"
                       "QLabel#debugPanelSubtitle { color: %2; background: transparent; }\n"
                       "QWidget#debugPanelChips { background: transparent; }\n"
                       "QPushButton[debugChip=\"true\"] { background: %3; color: %4; border: 1px solid %5;"
                       " border-radius: 12px; padding: 3px 10px; min-height: 16px; font-weight: 500; }\n"
                       "QPushButton[debugChip=\"true\"]:hover { background: %6; border: 1px solid %7; }\n"
                       "QPushButton[debugChip=\"true\"]:pressed { background: %7; }\n"
                       "QPushButton[debugChip=\"true\"]:disabled { background: %8; color: %9; border: 1px "
                       "solid %10; }\n")
            .arg(rgba(TallowickTheme::sectionLabelColor()), rgba(muted), rgba(op(violet, 0.16)), rgba(cream),
                 rgba(op(violet, 0.38)), rgba(op(violet, 0.28)), rgba(op(violet, 0.60)),
                 rgba(op(violet, 0.06)), rgba(op(muted, 0.55)), rgba(op(violet, 0.14))) +
        QStringLiteral(
            "QPlainTextEdit#debugPanelOutput, QPlainTextEdit#debugPanelOutput:focus { background: %1;"
            " color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px 4px;"
            " selection-background-color: %4; selection-color: white; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar:vertical { background: transparent; width: 9px;"
            " margin: 2px; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar:horizontal { background: transparent; height: 8px;"
            " margin: 2px; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar::handle { background: %5; border-radius: 2px;"
            " min-height: 24px; min-width: 24px; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar::handle:hover { background: %6; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar::add-line, QPlainTextEdit#debugPanelOutput"
            " QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }\n"
            "QPlainTextEdit#debugPanelOutput QScrollBar::add-page, QPlainTextEdit#debugPanelOutput"
            " QScrollBar::sub-page { background: none; }\n")
            .arg(rgba(op(dark.onSecondary, 0.75)), rgba(cream), rgba(op(violet, 0.20)), rgba(op(violet, 0.6)),
                 rgba(op(violet, 0.40)), rgba(op(violet, 0.70))));
    // The hint shows in the dark pane's muted colour, not the window's.
    QPalette palette = m_outputView->palette();
    palette.setColor(QPalette::PlaceholderText, muted);
    m_outputView->setPalette(palette);

    // The shadow is created once and reused on later restyles, so a theme change updates it
    // instead of building a new effect.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    // Only the shadow follows the window's look, since the pane itself stays dark: it is black at
    // 0.55 on a dark window and ink at 0.28 on a light one.
    const bool darkWindow = TallowickTheme::current().isDark();
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 8);
    shadow->setColor(darkWindow ? op(Qt::black, 0.55) : op(TallowickColors::ink(), 0.28));
}

} // namespace tallowick
