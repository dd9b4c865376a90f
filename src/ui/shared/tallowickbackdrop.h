#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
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
    bool videoFailed() const { return m_videoFailed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followTheme();
    void requestVideo();
    void startVideo();
    void releaseVideo();
    void failVideo();
    void onFrame(const QVideoFrame &frame);
    void onApplicationState(Qt::ApplicationState state);
    const QPixmap &still(const QString &path);

    QWidget *m_child;
    qreal m_dim;
    Options m_options;
    bool m_dark = true;
    QPixmap m_wide;
    QPixmap m_mobile;
    bool m_stillsLoaded = false;
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
    std::unique_ptr<QTemporaryFile> m_videoFile;
    QVideoFrame m_pendingFrame;
    QImage m_frame;
    bool m_videoReady = false;
    bool m_videoFailed = false;
    bool m_videoPending = false;
};

} // namespace tallowick
