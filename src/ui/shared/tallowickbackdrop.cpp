#include "shared/tallowickbackdrop.h"

#include "shared/assetpath.h"
#include "shared/backdropframerenderer.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMediaPlayer>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstring>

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

// Darkens `part` of an opaque RGB32 image by `dim`, as black at that opacity
// painted over it would. Done once when a frame is laid out, so painting the
// video is a plain copy instead of a blend over the changed area each time.
void veil(QImage &image, const QRect &part, qreal dim)
{
    const QRect area = part & image.rect();
    if (dim <= 0 || area.isEmpty())
        return;
    const quint32 keep = quint32(qRound((1.0 - qMin(dim, 1.0)) * 256));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const quint32 px = line[x];
            const quint32 rb = (((px & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
            const quint32 g = (((px & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
            line[x] = 0xFF000000u | rb | g;
        }
    }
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
    const bool mobile = path == kMobileStill;
    QPixmap &image = mobile ? m_mobile : m_wide;
    bool &read = mobile ? m_mobileRead : m_wideRead;
    if (!read) {
        read = true;
        image.load(assetPath(path));
    }
    return image;
}

void TallowickBackdrop::releaseStills()
{
    if (!m_wideRead && !m_mobileRead && m_stillScaled.isNull())
        return;
    m_wide = QPixmap();
    m_mobile = QPixmap();
    m_wideRead = false;
    m_mobileRead = false;
    m_stillScaled = QPixmap();
    m_stillScaledSource.clear();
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
    if (dark) {
        requestVideo();
    } else {
        releaseVideo();
        releaseStills();
    }
    update();
}

QSizeF TallowickBackdrop::loopLayoutSize(const QSize &frame)
{
    if (frame.isEmpty())
        return QSizeF(frame);
    return QSizeF(kLoopLayoutWidth, qreal(frame.height()) * kLoopLayoutWidth / frame.width());
}

QRectF TallowickBackdrop::layerRect(const QSizeF &source) const
{
    return isCompact() ? coverRect(source, rect()) : fitDownRect(source, rect());
}

bool TallowickBackdrop::shouldPlay() const
{
    const QWidget *top = window();
    return m_dark && m_appActive && isVisible() && !(top && top->isMinimized());
}

bool TallowickBackdrop::isVideoPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 TallowickBackdrop::videoPosition() const
{
    return m_player ? m_player->position() : -1;
}

void TallowickBackdrop::updatePlayback()
{
    if (!m_player) {
        requestVideo();
        return;
    }
    if (shouldPlay())
        m_player->play();
    else
        m_player->pause();
}

void TallowickBackdrop::requestVideo()
{
    if (!m_options.playVideo || m_player || m_videoFailed || m_videoPending || !shouldPlay())
        return;
    // The player's video thread needs the event loop free while it starts;
    // starting once the window has drawn keeps it clear of start-up work.
    m_videoPending = true;
    QTimer::singleShot(kVideoStartDelayMs, this, [this] {
        m_videoPending = false;
        if (!m_player && !m_videoFailed && shouldPlay())
            startVideo();
    });
}

void TallowickBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Minimising changes the window's state, not this view's visibility.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updatePlayback();
}

void TallowickBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePlayback();
}

bool TallowickBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &TallowickBackdrop::updatePlayback);
    return QWidget::eventFilter(watched, event);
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
        else if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            applyPlaybackRate();
    });
    m_player->setLoops(QMediaPlayer::Infinite);
    m_player->setSource(QUrl::fromLocalFile(m_videoFile->fileName()));
    m_player->play();
}

void TallowickBackdrop::applyPlaybackRate()
{
    // The GStreamer backend keeps a rate given before the stream is loaded
    // without applying it, and ignores the same rate given again, so the loop
    // ran at full speed (2.4 times the frames to decode and draw). The rate is
    // given once the stream is loaded, where every backend applies it.
    if (m_player && !qFuzzyCompare(m_player->playbackRate(), kPlaybackRate))
        m_player->setPlaybackRate(kPlaybackRate);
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
    m_lastFrame = QVideoFrame();
    m_frameImage = QImage();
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
    m_lastFrame = QVideoFrame();
    m_frameImage = QImage();
    m_shownLuma.clear();
    m_shownLumaSize = QSize();
    m_pendingArea = QRegion();
}

void TallowickBackdrop::onFrame(const QVideoFrame &frame)
{
    // The player's thread waits while this runs, so only keep the frame here;
    // its pixels are laid out when painted.
    if (!frame.isValid() || frame.size().width() <= 0 || frame.size().height() <= 0)
        return;
    const bool sameSize = m_lastFrame.isValid() && m_lastFrame.size() == frame.size();
    m_lastFrame = frame;
    m_videoReady = true;
    if (!m_dark)
        return;
    if (m_frameDirty || m_frameImage.isNull() || !sameSize) {
        m_frameDirty = true;
        update();
        return;
    }
    // Stars and motes move over a still night: only the tiles that changed
    // are laid out again and repainted, with the views over them.
    const QList<QRect> tiles = changedTiles(frame);
    if (tiles.isEmpty())
        return;
    const QRectF target = layerRect(loopLayoutSize(frame.size()));
    const qreal sx = target.width() / frame.size().width();
    const qreal sy = target.height() / frame.size().height();
    const qreal dpr = devicePixelRatioF();
    QRegion area;
    for (const QRect &tile : tiles) {
        const QRect shown = QRectF(target.left() + tile.left() * sx, target.top() + tile.top() * sy,
                                   tile.width() * sx, tile.height() * sy)
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1);
        area += shown;
        m_pendingArea +=
            QRect((QPointF(shown.topLeft()) * dpr).toPoint(), (QSizeF(shown.size()) * dpr).toSize());
    }
    update(area);
}

void TallowickBackdrop::rememberLuma(const QVideoFrame &source)
{
    m_shownLuma.clear();
    m_shownLumaSize = QSize();
    QVideoFrame frame(source);
    const auto format = frame.pixelFormat();
    if (format != QVideoFrameFormat::Format_YUV420P && format != QVideoFrameFormat::Format_YV12 &&
        format != QVideoFrameFormat::Format_NV12 && format != QVideoFrameFormat::Format_NV21)
        return;
    if (!frame.map(QVideoFrame::ReadOnly))
        return;
    const QSize size = frame.size();
    m_shownLuma.resize(qsizetype(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(m_shownLuma.data() + qsizetype(y) * size.width(),
                    frame.bits(0) + y * frame.bytesPerLine(0), std::size_t(size.width()));
    m_shownLumaSize = size;
    frame.unmap();
}

QList<QRect> TallowickBackdrop::changedTiles(const QVideoFrame &source)
{
    const QSize size = source.size();
    const QList<QRect> whole{QRect(QPoint(0, 0), size)};
    if (m_shownLumaSize != size) {
        rememberLuma(source);
        return whole;
    }
    QVideoFrame frame(source);
    if (!frame.map(QVideoFrame::ReadOnly)) {
        m_shownLuma.clear();
        m_shownLumaSize = QSize();
        return whole;
    }
    QList<QRect> tiles;
    const uchar *plane = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    auto *shown = reinterpret_cast<uchar *>(m_shownLuma.data());
    for (int ty = 0; ty < size.height(); ty += kTileHeight) {
        const int h = qMin(kTileHeight, size.height() - ty);
        for (int tx = 0; tx < size.width(); tx += kTileWidth) {
            const int w = qMin(kTileWidth, size.width() - tx);
            // Every other row is enough to see a change (every star and
            // mote is blurred over three rows or more), and a row is
            // compared whole, without an early exit, so the compiler can
            // compare many pixels at once.
            bool changed = false;
            for (int y = ty; y < ty + h && !changed; y += 2) {
                const uchar *now = plane + y * stride + tx;
                const uchar *was = shown + qsizetype(y) * size.width() + tx;
                int most = 0;
                for (int x = 0; x < w; ++x)
                    most = std::max(most, std::abs(int(now[x]) - int(was[x])));
                changed = most > kLumaThreshold;
            }
            if (!changed)
                continue;
            for (int y = ty; y < ty + h; ++y)
                std::memcpy(shown + qsizetype(y) * size.width() + tx, plane + y * stride + tx,
                            std::size_t(w));
            tiles.append(QRect(tx, ty, w, h));
        }
    }
    frame.unmap();
    return tiles;
}

void TallowickBackdrop::onApplicationState(Qt::ApplicationState state)
{
    m_appActive = state == Qt::ApplicationActive;
    updatePlayback();
}

void TallowickBackdrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_frameDirty = m_lastFrame.isValid();
    update();
}

void TallowickBackdrop::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_dark) {
        p.fillRect(event->rect(), TallowickColors::paper());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QRectF area = rect();

    // The video layer, laid out once per frame or size in device pixels.
    const bool videoOn = m_videoReady && !m_videoFailed && m_lastFrame.isValid();
    if (videoOn && (m_frameDirty || !m_pendingArea.isEmpty())) {
        const QRectF target = layerRect(loopLayoutSize(m_lastFrame.size()));
        const QRectF deviceTarget(target.topLeft() * dpr, target.size() * dpr);
        const QRect deviceArea(QPoint(0, 0), (area.size() * dpr).toSize());
        if (m_frameDirty) {
            m_frameImage = BackdropFrameRenderer::render(m_lastFrame, deviceTarget, deviceArea);
            veil(m_frameImage, m_frameImage.rect(), m_dim);
            m_frameImage.setDevicePixelRatio(dpr);
            m_frameRect = m_frameImage.isNull() ? QRect() : (deviceArea & deviceTarget.toAlignedRect());
            rememberLuma(m_lastFrame);
        } else {
            for (const QRect &part : m_pendingArea) {
                BackdropFrameRenderer::renderInto(m_frameImage, m_lastFrame, deviceTarget, deviceArea, part);
                veil(m_frameImage, (part & m_frameRect).translated(-m_frameRect.topLeft()), m_dim);
            }
        }
        m_frameDirty = false;
        m_pendingArea = QRegion();
    }
    const QRectF frameRect = videoOn && !m_frameImage.isNull() ? QRectF(QPointF(m_frameRect.topLeft()) / dpr,
                                                                        QSizeF(m_frameRect.size()) / dpr)
                                                               : QRectF();

    // The loop is laid out at the still's own size (or, compact, covers the
    // window as the still does), so while a frame shows, the still lies wholly
    // under it: it is neither drawn nor kept (some 20 MB of pixels), and is
    // read again if the video stops showing.
    if (!frameRect.isEmpty())
        releaseStills();

    // Black and the still show only where the video does not cover.
    const QRegion uncovered = QRegion(event->rect()) - frameRect.toAlignedRect().adjusted(1, 1, -1, -1);
    if (!uncovered.isEmpty()) {
        p.save();
        p.setClipRegion(uncovered);
        p.fillRect(event->rect(), Qt::black);
        const QString source = frameRect.isEmpty() ? stillSource() : QString();
        if (!source.isEmpty()) {
            const QPixmap &image = still(source);
            const QRectF target =
                isCompact() ? coverRect(image.size(), area) : fitDownRect(image.size(), area);
            if (m_stillScaledSource != source || m_stillScaledTarget != target ||
                m_stillScaled.devicePixelRatio() != dpr) {
                // Scaled once per size, smoothed; later paints copy it.
                m_stillScaled = image.scaled((target.size() * dpr).toSize(), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
                m_stillScaled.setDevicePixelRatio(dpr);
                m_stillScaledSource = source;
                m_stillScaledTarget = target;
            }
            p.drawPixmap(target.topLeft(), m_stillScaled);
        }
        p.fillRect(event->rect(), TallowickColors::withOpacity(Qt::black, m_dim));
        p.restore();
    }
    // The frame image carries its veil already.
    if (!frameRect.isEmpty())
        p.drawImage(frameRect.topLeft(), m_frameImage);
}

} // namespace tallowick
