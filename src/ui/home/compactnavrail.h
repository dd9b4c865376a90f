#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace tallowick {

class TallowickIconBadge;

// The compact layout's 72-wide rail: a sparkle at the top and a scrollable
// column of the nine icon badges, each with its tab's label as tooltip.
class CompactNavRail : public QWidget
{
    Q_OBJECT

public:
    explicit CompactNavRail(std::function<void(int)> onSelect, QWidget *parent = nullptr);

    static constexpr int kWidth = 72;

    void setCurrentIndex(int index);
    QWidget *tabButton(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::function<void(int)> m_onSelect;
    QLabel *m_sparkle;
    std::vector<QWidget *> m_buttons;
    std::vector<TallowickIconBadge *> m_badges;
    int m_current = -1;
};

} // namespace tallowick
