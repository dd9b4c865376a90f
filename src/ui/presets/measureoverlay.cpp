/*
 * Runs the full-window placer. Mouse handlers update the point (m_x, m_y), the kept size and an
 * optional drag rectangle, and each change goes through changed(), which refreshes the labels and
 * repaints with CrosshairPainter. save() builds a MeasureResult and cancel() builds nothing; both
 * go through finish(), which emits finished only once. On first show the overlay asks its top
 * window to go full screen, and restores it on finish or destruction when it was not full screen
 * before.
 */
#include "presets/measureoverlay.h"

#include "presets/crosshairpainter.h"
#include "theme/tallowickcolors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tallowick {

namespace {

QString rounded(double v)
{
    return QString::number(std::llround(v));
}

const QColor kAccent(0x8B, 0x7C, 0xF6);

} // namespace

// Without a given position the point starts at (0, 0).
MeasureOverlay::MeasureOverlay(const QString &name, double width, double height, std::optional<double> x,
                               std::optional<double> y, QWidget *parent)
    : QWidget(parent)
    , m_x(x.value_or(0))
    , m_y(y.value_or(0))
    , m_width(width)
    , m_height(height)
{
    setObjectName(QStringLiteral("measureOverlay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("measurePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QWidget#measurePanel { background: rgba(20,18,32,230);"
                                          " border: 1px solid rgba(139,124,246,120); border-radius: 12px; }"
                                          "QLabel { color: #F2F0FF; background: transparent; }"));
    m_panel->setMaximumWidth(520);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 12);
    m_info = new QLabel(m_panel);
    m_info->setObjectName(QStringLiteral("measureInfo"));
    QFont mono = m_info->font();
    mono.setWeight(QFont::DemiBold);
    m_info->setFont(mono);
    column->addWidget(m_info);
    auto *help = new QLabel(QStringLiteral("Click = set top-left · drag = size sticky box."), m_panel);
    help->setStyleSheet(QStringLiteral("color: #B8B4D8;"));
    column->addWidget(help);
    m_name = new QLineEdit(name, m_panel);
    m_name->setObjectName(QStringLiteral("presetNameField"));
    m_name->setPlaceholderText(QStringLiteral("Preset name"));
    connect(m_name, &QLineEdit::returnPressed, this, &MeasureOverlay::save);
    column->addWidget(m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), m_panel);
    cancelButton->setObjectName(QStringLiteral("measureCancel"));
    connect(cancelButton, &QPushButton::clicked, this, &MeasureOverlay::cancel);
    auto *saveButton = new QPushButton(QStringLiteral("Save preset"), m_panel);
    saveButton->setObjectName(QStringLiteral("measureSave"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &MeasureOverlay::save);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    m_pointer = new QLabel(this);
    m_pointer->setObjectName(QStringLiteral("measurePointer"));
    // The label follows the pointer, so it ignores the mouse and cannot swallow the moves that
    // drive it.
    m_pointer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pointer->setStyleSheet(QStringLiteral("color: #FFFFFF; background: rgba(0,0,0,150); border-radius: 4px;"
                                            " padding: 2px 6px;"));
    // Fills the labels before the first show.
    changed();
}

MeasureOverlay::~MeasureOverlay()
{
    // Covers an overlay destroyed without finish(): the window still leaves full screen if this
    // overlay put it there.
    if (!m_done && m_askedFullScreen && !m_wasFullScreen && window() && window() != this)
        window()->showNormal();
}

QString MeasureOverlay::infoText() const
{
    // Includes the overlay's own size, which reflects the window once it is full screen.
    return QStringLiteral("X ") + rounded(m_x) + QStringLiteral("   Y ") + rounded(m_y) +
           QStringLiteral("   ·   ") + rounded(m_width) + u'×' + rounded(m_height) +
           QStringLiteral("   ·   window ") + rounded(double(width())) + u'×' + rounded(double(height()));
}

void MeasureOverlay::changed()
{
    m_info->setText(infoText());
    m_pointer->setText(rounded(m_x) + QStringLiteral(", ") + rounded(m_y));
    m_pointer->adjustSize();
    // The pointer label sits 16 px below-right of the point, kept within 8 px of the top-left and
    // at least 120 px from the right and 40 px from the bottom; example: width 1000 and m_x 950
    // give left 880.
    const double left = std::max(8.0, std::min(m_x + 16, double(width()) - 120));
    const double top = std::max(8.0, std::min(m_y + 16, double(height()) - 40));
    m_pointer->move(int(left), int(top));
    update();
}

void MeasureOverlay::pointerHover(const QPointF &pos)
{
    // The max with 0 keeps the clamp range valid when the overlay has no size yet.
    m_x = std::clamp(pos.x(), 0.0, std::max(0.0, double(width())));
    m_y = std::clamp(pos.y(), 0.0, std::max(0.0, double(height())));
    changed();
}

void MeasureOverlay::pointerPress(const QPointF &pos)
{
    // Starts a drag with a zero-size rectangle, so a plain click only moves the top-left.
    m_anchor = pos;
    m_x = pos.x();
    m_y = pos.y();
    m_drag = QRectF(pos, QSizeF(0, 0));
    changed();
}

void MeasureOverlay::pointerDrag(const QPointF &pos)
{
    if (!m_anchor)
        return;
    // Normalizing lets a drag go in any direction; example: anchor (200, 200) to (150, 100) gives
    // the rectangle (150, 100, 50×100).
    const QRectF r = QRectF(*m_anchor, pos).normalized();
    m_drag = r;
    m_x = r.left();
    m_y = r.top();
    // Each side stays at least kMinSide and at most the overlay's extent.
    m_width = std::clamp(r.width(), kMinSide, std::max(kMinSide, double(width())));
    m_height = std::clamp(r.height(), kMinSide, std::max(kMinSide, double(height())));
    changed();
}

void MeasureOverlay::pointerRelease()
{
    m_anchor.reset();
    // Only a drag of at least kMinSide on both sides commits its rectangle; a smaller one leaves
    // what press and drag already set.
    if (m_drag && m_drag->width() >= kMinSide && m_drag->height() >= kMinSide) {
        m_width = m_drag->width();
        m_height = m_drag->height();
        m_x = m_drag->left();
        m_y = m_drag->top();
    }
    m_drag.reset();
    changed();
}

void MeasureOverlay::save()
{
    const QString trimmed = m_name->text().trimmed();
    MeasureResult r;
    // An empty name becomes one built from the rounded point, such as "Preset (120, 48)".
    r.name = trimmed.isEmpty()
                 ? QStringLiteral("Preset (") + rounded(m_x) + QStringLiteral(", ") + rounded(m_y) + u')'
                 : trimmed;
    r.x = m_x;
    r.y = m_y;
    r.width = m_width;
    r.height = m_height;
    finish(r);
}

void MeasureOverlay::cancel()
{
    finish(std::nullopt);
}

void MeasureOverlay::finish(const std::optional<MeasureResult> &result)
{
    // Guards against a second emission, for example Escape after Save.
    if (m_done)
        return;
    m_done = true;
    // Restores the window before emitting, so the receiver sees it in its normal state.
    if (m_askedFullScreen && !m_wasFullScreen && window() && window() != this)
        window()->showNormal();
    Q_EMIT finished(result);
}

void MeasureOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Dims everything under the crosshair.
    p.fillRect(rect(), QColor(8, 6, 18, 200));
    CrosshairPainter::State s;
    s.overlay = QSizeF(size());
    s.x = m_x;
    s.y = m_y;
    s.width = m_width;
    s.height = m_height;
    s.drag = m_drag;
    CrosshairPainter::paint(p, s, kAccent);
}

void MeasureOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_panel->adjustSize();
    // The panel is 360 to 520 px wide by its size hint, but never wider than the overlay less 16;
    // it is centred 16 px from the top.
    const int w = std::min(520, std::max(m_panel->sizeHint().width(), 360));
    m_panel->resize(std::min(w, width() - 16), m_panel->sizeHint().height());
    m_panel->move((width() - m_panel->width()) / 2, 16);
    changed();
}

void MeasureOverlay::mouseMoveEvent(QMouseEvent *event)
{
    // Moving with the left button held drags; pointerDrag ignores it when the press did not start
    // here.
    if (event->buttons() & Qt::LeftButton)
        pointerDrag(event->position());
    else
        pointerHover(event->position());
}

void MeasureOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerPress(event->position());
}

void MeasureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerRelease();
}

void MeasureOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels the placer; other keys go to the base class.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeasureOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asks for full screen only on the first show.
    if (m_askedFullScreen)
        return;
    m_askedFullScreen = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        QWidget *top = window();
        if (!top || top == this || m_done)
            return;
        // Remembers whether the window was already full screen, so only a change made here is
        // undone later.
        m_wasFullScreen = top->isFullScreen();
        if (!m_wasFullScreen)
            top->showFullScreen();
    });
}

} // namespace tallowick
