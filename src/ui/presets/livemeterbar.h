#pragma once

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tallowick {

// The strip over the presets: the live pointer position inside the screen
// body, the body's size, and the Shift+click size anchor with the distance
// to it. The anchor and distance only inform; nothing is stored.
class LiveMeterBar : public QWidget
{
    Q_OBJECT

public:
    explicit LiveMeterBar(QWidget *parent = nullptr);

    void setState(const std::optional<QPointF> &pointer, const QSizeF &body,
                  const std::optional<QPointF> &anchor);

    QString pointerText() const;
    QString windowText() const;
    QPushButton *clearAnchorButton() const { return m_clear; }

Q_SIGNALS:
    void measureRequested();
    void clearAnchorRequested();

private:
    QLabel *m_pointer;
    QLabel *m_window;
    QPushButton *m_clear;
};

} // namespace tallowick
