#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace tallowick {

// An 18-pixel glyph in a rounded square: the pixel-art image at `assetPath`
// drawn without smoothing, or the Material Icons glyph in `color` when there
// is no image. Selection tints, borders and lights the square; the change
// animates over 180 ms.
class TallowickIconBadge : public QWidget
{
    Q_OBJECT

public:
    TallowickIconBadge(char16_t icon, const QString &assetPath, const QColor &color, int inset, bool selected,
                       QWidget *parent = nullptr);

    static constexpr int kGlyph = 18;
    static constexpr int kGlowRoom = 6;
    static constexpr int kAnimationMs = 180;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setIcon(char16_t icon);
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    QPixmap m_image;
    QColor m_color;
    int m_inset;
    bool m_selected;
    qreal m_progress;
    QVariantAnimation *m_animation;
};

} // namespace tallowick
