#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace tallowick {

class ExplanationCard;
class RailRow;

// The tri-pane layout's left column: the wordmark and subtitle, a divider,
// the scrollable list of the nine tabs and the explanation card of the
// current tab. Tapping a row reports its index; the shell decides.
class LeftRail : public QWidget
{
    Q_OBJECT

public:
    explicit LeftRail(std::function<void(int)> onSelect, QWidget *parent = nullptr);

    static constexpr int kWidth = 268;

    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    ExplanationCard *explanation() const { return m_card; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void restyle();

    std::function<void(int)> m_onSelect;
    QLabel *m_wordmark;
    QLabel *m_subtitle;
    QScrollArea *m_list;
    std::vector<RailRow *> m_rows;
    ExplanationCard *m_card;
    int m_current = -1;
};

} // namespace tallowick
