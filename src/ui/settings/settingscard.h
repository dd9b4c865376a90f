#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

namespace tallowick {

// A rounded panel in the theme's card colour holding one group of the
// settings page. Its border is the theme's hairline unless given a colour
// (the sync status card's border follows the sync state).
class SettingsCard : public QFrame
{
    Q_OBJECT

public:
    explicit SettingsCard(QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_body;
    QColor m_border;
};

} // namespace tallowick
