#include "shared/tallowickbackdrop.h"

#include "shared/assetpath.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace tallowick {

namespace {

const QString kWideStill = QStringLiteral("assets/images/tallowick_backdrop.jpg");
const QString kMobileStill = QStringLiteral("assets/images/tallowick_mobile_backdrop.jpg");
const QString kVideo = QStringLiteral("assets/videos/tallowick_backdrop_loop.mp4");

// `source` scaled to cover `area` (cropped, aspect kept), centred.
QRectF coverRect(const QSizeF &source, const QRectF &area)
{
    const qreal scale = qMax(area.width() / source.width(), area.height() / source.height());
    const QSizeF s = source * scale;
    return QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(),
                  s.height());
}

// `source` centred at its natural size, scaled down uniformly only when larger.
QRectF fitDownRect(const QSizeF &source, const QRectF &area)
{
    const qreal scale = qMin(1.0, qMin(area.width() / source.width(), area.height() / source.height()));
    const QSizeF s = source * scale;
    return QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(),
                  s.height());
}

} // namespace

TallowickBackdrop::TallowickBackdrop(QWidget *child, qreal dim, Options options, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_dim(dim)
    , m_options(options)
{
    setObjectName(QStringLiteral("tallowickBackdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TallowickBackdrop::onApplicationState);
    followTheme();
}

TallowickBackdrop::~TallowickBackdrop()
{
    releaseVideo();
}

bool TallowickBackdrop::isCompact() const
{
    return qMin(width(), height()) < kCompactBelow;
}

const QPixmap &TallowickBackdrop::still(const QString &path)
{
    if (!m_stillsLoaded) {
        m_stillsLoaded = true;
        m_wide.load(assetPath(kWideStill));
        m_mobile.load(assetPath(kMobileStill));
    }
    return path == kMobileStill ? m_mobile : m_wide;
}

QString TallowickBackdrop::stillSource() const
{
    if (!m_dark)
        return QString();
    auto *self = const_cast<TallowickBackdrop *>(this);
    if (isCompact() && !self->still(kMobileStill).isNull())
        return kMobileStill;
    return self->still(kWideStill).isNull() ? QString() : kWideStill;
}

void TallowickBackdrop::followTheme()
{
    const bool dark = TallowickTheme::current().isDark();
    m_dark = dark;
    if (dark)
        requestVideo();
    else
        releaseVideo();
    update();
}

void TallowickBackdrop::requestVideo()
{
    if (!m_dark || !m_options.playVideo || m_player || m_videoFailed || m_videoPending || !isVisible())
        return;
    // The player's video thread needs the event loop free while it starts;
    // starting once the window has drawn keeps it clear of start-up work.
    m_videoPending = true;
    QTimer::singleShot(kVideoStartDelayMs, this, [this] {
        m_videoPending = false;
        if (m_dark && !m_player && !m_videoFailed && isVisible())
            startVideo();
    });
}

void TallowickBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestVideo();
}

bool TallowickBackdrop::event(QEvent *event)
{
    if (event->type() == TallowickTheme::changedEventType())
        followTheme();
    return QWidget::event(event);
}

void TallowickBackdrop::startVideo()
{
    // The player reads a file more reliably than a resource stream, so the
    // loop is copied out once per backdrop.
    QFile source(assetPath(kVideo));
    m_videoFile =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tallowick-backdrop-XXXXXX.mp4"));
    if (!source.open(QIODevice::ReadOnly) || !m_videoFile->open() ||
        m_videoFile->write(source.readAll()) != source.size() || !m_videoFile->flush()) {
        failVideo();
        return;
    }
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    // No audio output is attached, so the loop is silent whatever its track
    // holds; it also keeps machines without an audio device out of trouble.
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &TallowickBackdrop::onFrame);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &) {
        if (error != QMediaPlayer::NoError)
            failVideo();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            failVideo();
    });
    m_player->setLoops(QMediaPlayer::Infinite);
    m_player->setSource(QUrl::fromLocalFile(m_videoFile->fileName()));
    m_player->setPlaybackRate(kPlaybackRate);
    m_player->play();
}

void TallowickBackdrop::failVideo()
{
    m_videoFailed = true;
    // Released later: this may run inside one of the player's own signals.
    if (m_player) {
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
    }
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_videoReady = false;
    m_pendingFrame = QVideoFrame();
    m_frame = QImage();
    update();
}

void TallowickBackdrop::releaseVideo()
{
    if (m_player) {
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    delete m_sink;
    m_sink = nullptr;
    m_videoFile.reset();
    m_videoReady = false;
    m_pendingFrame = QVideoFrame();
    m_frame = QImage();
}

void TallowickBackdrop::onFrame(const QVideoFrame &frame)
{
    // The player's thread waits while this runs, so only keep the frame here;
    // it is turned into an image when painted.
    if (!frame.isValid() || frame.size().width() <= 0 || frame.size().height() <= 0)
        return;
    m_pendingFrame = frame;
    m_videoReady = true;
    update();
}

void TallowickBackdrop::onApplicationState(Qt::ApplicationState state)
{
    if (!m_player || !m_videoReady)
        return;
    if (state == Qt::ApplicationActive)
        m_player->play();
    else
        m_player->pause();
}

void TallowickBackdrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void TallowickBackdrop::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_dark) {
        p.fillRect(event->rect(), TallowickColors::paper());
        return;
    }
    p.fillRect(event->rect(), Qt::black);
    const QRectF area = rect();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, devicePixelRatioF() > 1.5);
    const bool compact = isCompact();
    const QString source = stillSource();
    if (!source.isEmpty()) {
        const QPixmap &image = still(source);
        const QRectF target = compact ? coverRect(image.size(), area) : fitDownRect(image.size(), area);
        p.drawPixmap(target, image, QRectF(image.rect()));
    }
    if (m_pendingFrame.isValid()) {
        QImage image = m_pendingFrame.toImage();
        m_pendingFrame = QVideoFrame();
        if (!image.isNull())
            m_frame = std::move(image);
    }
    if (m_videoReady && !m_videoFailed && !m_frame.isNull()) {
        const QRectF target = compact ? coverRect(m_frame.size(), area) : fitDownRect(m_frame.size(), area);
        p.drawImage(target, m_frame);
    }
    p.fillRect(event->rect(), TallowickColors::withOpacity(Qt::black, m_dim));
}

} // namespace tallowick
