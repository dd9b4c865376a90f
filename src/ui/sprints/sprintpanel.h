#pragma once

#include <QColor>
#include <QWidget>

namespace tallowick {

// A rounded card of the sprint screens: the theme's card fill with a
// hairline edge, drawn in the accent colour when one is set.
class SprintPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SprintPanel(QWidget *parent = nullptr);

    void setAccent(const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

} // namespace tallowick
