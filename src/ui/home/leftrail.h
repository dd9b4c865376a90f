#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tallowick {

class ExplanationCard;
class RailRow;

// The tri-pane layout's left column: the wordmark and subtitle, a divider,
// the scrollable list of the nine tabs and the explanation card of the
// current tab, rows and card in one column that scrolls when the window is
// too short for both. Tapping a row reports its index; the shell decides.
class LeftRail : public QWidget
{
    Q_OBJECT

public:
    explicit LeftRail(std::function<void(int)> onSelect, QWidget *parent = nullptr);

    static constexpr int kWidth = 268;

    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    ExplanationCard *explanation() const { return m_card; }
    RailRow *row(int index) const;
    // The visible part of the scrolling column.
    QWidget *listViewport() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void keepCurrentVisible();
    void fitColumn();

    static constexpr int kRowsLeft = 10;
    static constexpr int kRowsRight = 12;

    std::function<void(int)> m_onSelect;
    QLabel *m_wordmark;
    QLabel *m_subtitle;
    QScrollArea *m_list;
    QVBoxLayout *m_rowsLayout;
    std::vector<RailRow *> m_rows;
    ExplanationCard *m_card;
    int m_current = -1;
};

} // namespace tallowick
