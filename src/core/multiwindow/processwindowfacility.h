#pragma once

#include "multiwindow/multiwindowfacility.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QPointer>
#include <QProcessEnvironment>

class QLocalSocket;
class QTimer;

namespace tallowick {

// Window instances as processes of their own: `program multi_window <id>
// <arguments>` with the data directory and the control channel in the
// environment. The channel is a local socket under a per-run random name
// that only this user can open; a connection counts only once it names a
// window this facility started together with that window's one-time token,
// so nothing else can drive the main window's side.
//
// A child exits when its channel closes, so destroying the facility (the main
// window going away, however it goes) ends every child after it has saved.
// Calls made before a child has connected are queued and sent on connect.
class ProcessWindowFacility : public MultiWindowFacility
{
    Q_OBJECT

public:
    static inline const QString kChannelVariable = QStringLiteral("TALLOWICK_WINDOW_CHANNEL");
    static inline const QString kTokenVariable = QStringLiteral("TALLOWICK_WINDOW_TOKEN");
    static inline const QString kWindowIdVariable = QStringLiteral("TALLOWICK_WINDOW_ID");
    static inline const QString kDataDirVariable = QStringLiteral("TALLOWICK_DATA_DIR");
    // A child that has not connected by then counts as gone.
    static constexpr int kConnectTimeoutMs = 60000;
    // Longest control line accepted from a child.
    static constexpr int kMaxLineBytes = 4096;

    ProcessWindowFacility(QString program, QString dataDir, QObject *parent = nullptr);
    ~ProcessWindowFacility() override;

    int createWindow(const QString &argumentsText) override;
    void setFrame(int id, const QRectF &frame) override;
    void setTitle(int id, const QString &title) override;
    void show(int id) override;
    void close(int id) override;
    bool hasWindow(int id) const override { return m_windows.contains(id); }

    qint64 processId(int id) const;
    QString serverName() const { return m_server.fullServerName(); }

private:
    struct Window
    {
        QByteArray token;
        qint64 pid = 0;
        QPointer<QLocalSocket> socket;
        QList<QByteArray> queued;
        QTimer *connectTimer = nullptr;
    };

    void listen();
    void send(int id, const QByteArray &line);
    void accept();
    void readHello(QLocalSocket *socket);
    void readEvents(int id);
    void forget(int id);
    Window &window(int id);

    QString m_program;
    QString m_dataDir;
    QLocalServer m_server;
    QHash<int, Window> m_windows;
    int m_nextId = 1;
};

} // namespace tallowick
