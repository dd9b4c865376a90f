#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tallowick {

// Where a measured sticky box goes: its name and frame, unrounded.
struct MeasureResult
{
    QString name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The full-window placer: a dark veil with a crosshair that follows the
// pointer; a click sets the box's top-left, a drag sizes it (never below
// 40 × 40). It asks for full-screen after its first frame and gives it back
// when it closes, with a result or with nothing.
class MeasureOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kMinSide = 40;

    MeasureOverlay(const QString &name, double width, double height, std::optional<double> x,
                   std::optional<double> y, QWidget *parent = nullptr);
    ~MeasureOverlay() override;

    double boxX() const { return m_x; }
    double boxY() const { return m_y; }
    double boxWidth() const { return m_width; }
    double boxHeight() const { return m_height; }
    QLineEdit *nameField() const { return m_name; }
    QString infoText() const;
    QLabel *pointerLabel() const { return m_pointer; }

    // Pointer handling in overlay coordinates (also what the mouse events do).
    void pointerHover(const QPointF &pos);
    void pointerPress(const QPointF &pos);
    void pointerDrag(const QPointF &pos);
    void pointerRelease();

    void save();
    void cancel();

Q_SIGNALS:
    void finished(const std::optional<tallowick::MeasureResult> &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void finish(const std::optional<MeasureResult> &result);

    double m_x = 0;
    double m_y = 0;
    double m_width;
    double m_height;
    std::optional<QPointF> m_anchor;
    std::optional<QRectF> m_drag;
    bool m_wasFullScreen = false;
    bool m_askedFullScreen = false;
    bool m_done = false;

    QWidget *m_panel;
    QLabel *m_info;
    QLineEdit *m_name;
    QLabel *m_pointer;
};

} // namespace tallowick
