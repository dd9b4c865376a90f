#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QTimer;
class QWidget;

namespace tallowick {

// Shows short floating messages at the bottom centre of one window (or of
// one view that fills it). A new message replaces the one on screen, and the
// bar follows the view's size. Owned by the view it shows in.
class SnackBarHost : public QObject
{
    Q_OBJECT

public:
    explicit SnackBarHost(QWidget *window);

    void showSnackBar(const QString &message, int milliseconds = 3000);
    // The message on screen, empty when none.
    QString currentMessage() const;
    void reposition();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<QLabel> m_bar;
    QTimer *m_timer;
};

} // namespace tallowick
