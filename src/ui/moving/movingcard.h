#pragma once

#include <QColor>
#include <QFrame>

namespace tallowick {

// A rounded panel in the theme's card colour with a hairline edge; the
// moving screens group their controls on it.
class MovingCard : public QFrame
{
    Q_OBJECT

public:
    explicit MovingCard(QWidget *parent = nullptr);

    // An edge colour instead of the theme's divider (invalid resets it).
    void setEdge(const QColor &edge);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_edge;
};

} // namespace tallowick
