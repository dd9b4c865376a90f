#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QVideoFrame>
#include <QWidget>

#include <memory>

class QMediaPlayer;
class QTemporaryFile;
class QVideoSink;

namespace tallowick {

// What lies behind every page. Light theme: the paper colour. Dark theme: a
// black base, a still picked by window size, the slowed muted video loop once
// it plays, and a black veil of `dim` opacity; the child sits on top. Video
// trouble of any kind (no backend, no codec, no display) leaves the still.
//
// A window at rest costs little: the loop decodes only while the window is
// shown, not minimised and the application active, and not at all in the
// light theme. Each decoded frame is turned once into exactly the pixels the
// window shows; the still is kept scaled to the window, so a repaint that the
// video did not cause copies pixels and scales nothing.
class TallowickBackdrop : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        // Off in tests that only look at layout: no media player is made.
        bool playVideo = true;
    };

    TallowickBackdrop(QWidget *child, qreal dim, Options options, QWidget *parent = nullptr);
    TallowickBackdrop(QWidget *child, qreal dim, QWidget *parent = nullptr)
        : TallowickBackdrop(child, dim, Options{}, parent)
    {}
    ~TallowickBackdrop() override;

    static constexpr qreal kPlaybackRate = 0.42;
    static constexpr int kCompactBelow = 720;
    static constexpr int kVideoStartDelayMs = 300;
    // Between frames only tiles whose brightness moved by more than this
    // are redrawn; drift below it builds up until it shows.
    static constexpr int kTileWidth = 32;
    static constexpr int kTileHeight = 24;
    static constexpr int kLumaThreshold = 2;
    // The loop is stored smaller than it is meant to be seen (cheaper to
    // decode and to hold) and laid out as if it were this wide, the width of
    // the desktop still it moves over.
    static constexpr int kLoopLayoutWidth = 1920;

    // The size the loop is laid out at for frames of `frame` size.
    static QSizeF loopLayoutSize(const QSize &frame);

    QWidget *child() const { return m_child; }
    qreal dim() const { return m_dim; }

    // Shorter side below 720: the still and the video cover the window.
    bool isCompact() const;
    // The resource shown as the still in the current size, empty when none
    // loads or in the light theme.
    QString stillSource() const;
    bool isDark() const { return m_dark; }
    // A media player exists (only in the dark theme, only until it fails).
    bool hasVideoPlayer() const { return m_player != nullptr; }
    // A frame with a positive size has arrived and nothing failed.
    bool isVideoShowing() const { return m_videoReady && !m_videoFailed; }
    // The player is decoding: it exists and is not paused.
    bool isVideoPlaying() const;
    // Where the loop's own clock stands, in milliseconds; -1 without a player.
    qint64 videoPosition() const;
    bool videoFailed() const { return m_videoFailed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followTheme();
    void requestVideo();
    void startVideo();
    void releaseVideo();
    void applyPlaybackRate();
    void failVideo();
    void onFrame(const QVideoFrame &frame);
    // The source rectangle of every tile whose brightness moved visibly
    // since it was last shown (the whole frame when that cannot be told),
    // remembering the new brightness of those tiles.
    QList<QRect> changedTiles(const QVideoFrame &frame);
    void rememberLuma(const QVideoFrame &frame);
    void onApplicationState(Qt::ApplicationState state);
    // Plays or pauses the loop after anything that decides whether it is seen.
    void updatePlayback();
    bool shouldPlay() const;
    const QPixmap &still(const QString &path);
    void releaseStills();
    QRectF layerRect(const QSizeF &source) const;

    QWidget *m_child;
    qreal m_dim;
    Options m_options;
    bool m_dark = true;
    // Each still is read when first needed and let go while the video covers
    // it; `m_*Read` says a read was tried since, so a missing one is not
    // read again on every paint.
    QPixmap m_wide;
    QPixmap m_mobile;
    bool m_wideRead = false;
    bool m_mobileRead = false;
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
    std::unique_ptr<QTemporaryFile> m_videoFile;
    // The newest frame, kept so a resize can redraw it, and its pixels as
    // last laid out (`m_frameRect` in device pixels, `m_frameDirty` once a new
    // frame or a new size needs them redone).
    QVideoFrame m_lastFrame;
    QImage m_frameImage;
    QRect m_frameRect;
    bool m_frameDirty = false;
    // Brightness of the frame as shown, one byte per source pixel, and the
    // device-pixel area still to redraw from the newest frame.
    QByteArray m_shownLuma;
    QSize m_shownLumaSize;
    QRegion m_pendingArea;
    // The still as drawn at the current size.
    QPixmap m_stillScaled;
    QString m_stillScaledSource;
    QRectF m_stillScaledTarget;
    QPointer<QWidget> m_watchedWindow;
    bool m_appActive = true;
    bool m_videoReady = false;
    bool m_videoFailed = false;
    bool m_videoPending = false;
};

} // namespace tallowick
