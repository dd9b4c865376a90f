#pragma once

#include "home/tabmeta.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace tallowick {

class TallowickIconBadge;

// One tab in the left rail: icon badge, label and, when selected, a glowing
// gold dot on a violet gradient with a violet border (animated over 180 ms).
class RailRow : public QAbstractButton
{
    Q_OBJECT

public:
    RailRow(const TabMeta &meta, QWidget *parent = nullptr);

    static constexpr int kHeight = 46;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TabMeta m_meta;
    TallowickIconBadge *m_badge;
    bool m_selected = false;
    bool m_hover = false;
    qreal m_progress = 0.0;
    QVariantAnimation *m_animation;
};

} // namespace tallowick
