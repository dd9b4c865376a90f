#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

class QLocalSocket;

namespace tallowick {

// A window instance's end of the control channel to the main window: it
// introduces itself with its id and one-time token, then turns the main
// window's requests into signals and reports its first frame. When the
// channel closes (or cannot be opened) it emits lost(): the instance must
// then save and exit.
class WindowChannel : public QObject
{
    Q_OBJECT

public:
    explicit WindowChannel(QObject *parent = nullptr);
    ~WindowChannel() override;

    // From the environment the facility set; false when this instance was
    // not started by a facility (then no signal is ever emitted).
    bool connectFromEnvironment();
    void connectTo(const QString &serverName, int windowId, const QByteArray &token);
    // Sent once the channel is up (at once when it is).
    void reportShown();

Q_SIGNALS:
    void frameRequested(const QRectF &frame);
    void titleRequested(const QString &title);
    void showRequested();
    void closeRequested();
    void lost();

private:
    void readRequests();

    QLocalSocket *m_socket;
    bool m_lost = false;
    bool m_connected = false;
    bool m_shown = false;
};

} // namespace tallowick
