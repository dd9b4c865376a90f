#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLayout;
class QPushButton;

namespace tallowick {

// The calm "nothing here yet" view: an optional logo, a title, a muted
// message, a hint box with a gold sparkle and, when an action is given, a
// violet button with a plus. A centred column at most 420 wide that scrolls
// when the room is short.
class FlowEmptyState : public QWidget
{
    Q_OBJECT

public:
    FlowEmptyState(const QString &title, const QString &message, const QString &hint,
                   const QString &actionLabel = QString(), std::function<void()> onAction = {},
                   bool showLogo = false, QWidget *parent = nullptr);

    static constexpr int kMaxWidth = 420;
    static constexpr int kPagePadding = 24;
    // The narrowest column set beside a floating button rather than above it.
    static constexpr int kMinBesideWidth = 200;

    // A small upper-case label above the title (hidden while empty).
    void setKicker(const QString &kicker);
    // Keeps the column clear of a button floating over this view's lower
    // right (a screen's add button): where the two would overlap, the column
    // moves left of the button, or where that leaves it too narrow, ends above
    // the button and scrolls to get clear of it.
    void keepClearOf(QWidget *floating);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void updateClearance();

    QLabel *m_kicker;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_hintBox;
    QLabel *m_hintIcon;
    QLabel *m_hint;
    QPushButton *m_action = nullptr;
    QLayout *m_pageLayout = nullptr;
    QPointer<QWidget> m_floating;
};

} // namespace tallowick
