#pragma once

#include <QWidget>

#include <functional>

class QLabel;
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

    // A small upper-case label above the title (hidden while empty).
    void setKicker(const QString &kicker);

protected:
    bool event(QEvent *event) override;

private:
    void restyle();

    QLabel *m_kicker;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_hintBox;
    QLabel *m_hintIcon;
    QLabel *m_hint;
    QPushButton *m_action = nullptr;
};

} // namespace tallowick
