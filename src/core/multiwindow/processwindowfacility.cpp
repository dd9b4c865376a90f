/*
 * Starts each window instance as a detached process and drives it over a local-socket server, one
 * compact JSON object per line. createWindow opens the server on first use and spawns the child
 * with its id, the channel name and a fresh token in the environment. It also starts a connect
 * timer, and commands sent before the child connects are queued in its Window entry. accept passes
 * each new socket to readHello, which binds it to a window only when id and token match, replays
 * the queue and switches the socket to readEvents. forget drops the entry and emits windowGone,
 * whether the connect timer ran out or the socket disconnected.
 */
#include "multiwindow/processwindowfacility.h"

#include "util/json.h"

#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

namespace tallowick {

namespace {

// Compact JSON holds no raw newline (JSON escapes it inside strings), so one object is exactly one
// line for the line-reading peer.
QByteArray line(const boost::json::object &o)
{
    return QByteArray::fromStdString(json::compact(o)) + '\n';
}

// 24 random bytes from the system generator, filled as six 32-bit words, become a 48-character hex
// token that fits an environment variable and a JSON string.
QByteArray newToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

} // namespace

ProcessWindowFacility::ProcessWindowFacility(QString program, QString dataDir, QObject *parent)
    : MultiWindowFacility(parent)
    , m_program(std::move(program))
    , m_dataDir(std::move(dataDir))
{
    // UserAccessOption limits the socket to the current user, so other accounts cannot open the
    // channel.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ProcessWindowFacility::accept);
}

ProcessWindowFacility::~ProcessWindowFacility()
{
    // Each child saves and exits on its own when its channel closes; the
    // explicit close only gets the request out first.
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (QLocalSocket *s = it->socket) {
            s->write(line({{"op", "close"}}));
            s->flush();
            s->disconnect(this);
            s->disconnectFromServer();
        }
    }
    m_server.close();
}

void ProcessWindowFacility::listen()
{
    // The server opens once per facility, and every later window shares its name.
    if (m_server.isListening())
        return;
    // A fresh UUID keeps the name different on each run and from other running instances.
    const QString name =
        QStringLiteral("tallowick-windows-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!m_server.listen(name))
        throw std::runtime_error("cannot open the window channel: " + m_server.errorString().toStdString());
}

int ProcessWindowFacility::createWindow(const QString &argumentsText)
{
    listen();
    // Ids start at 1 and are never reused within a facility, so a stale id cannot reach a newer
    // window. readHello's default id 0 also never matches a window.
    const int id = m_nextId++;
    Window w;
    w.token = newToken();
    QProcess process;
    process.setProgram(m_program);
    // The child's arguments are multi_window, its id, then the whole arguments text as a single
    // argument.
    process.setArguments({QStringLiteral("multi_window"), QString::number(id), argumentsText});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kDataDirVariable, m_dataDir);
    // The full server name is what the child passes to connectToServer.
    env.insert(kChannelVariable, m_server.fullServerName());
    env.insert(kTokenVariable, QString::fromLatin1(w.token));
    env.insert(kWindowIdVariable, QString::number(id));
    process.setProcessEnvironment(env);
    // Detached: the child's life is bound to its channel, not to a QProcess
    // object that would kill it (unsaved) when it is destroyed.
    if (!process.startDetached(&w.pid))
        throw std::runtime_error("cannot start a window instance: " + process.errorString().toStdString());
    // If no valid hello arrives within kConnectTimeoutMs (60 s), the timer forgets the window and
    // windowGone is emitted. A successful readHello deletes the timer first.
    w.connectTimer = new QTimer(this);
    w.connectTimer->setSingleShot(true);
    connect(w.connectTimer, &QTimer::timeout, this, [this, id] { forget(id); });
    w.connectTimer->start(kConnectTimeoutMs);
    // The entry and its timer exist only after the process started, so a failed start leaves
    // nothing behind.
    m_windows.insert(id, std::move(w));
    return id;
}

ProcessWindowFacility::Window &ProcessWindowFacility::window(int id)
{
    // Every command on an unknown or already forgotten id fails here with std::runtime_error, as
    // the base class promises.
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        throw std::runtime_error("no window " + std::to_string(id));
    return *it;
}

qint64 ProcessWindowFacility::processId(int id) const
{
    // Returns 0 for an unknown id, otherwise the pid that startDetached reported.
    return m_windows.contains(id) ? m_windows.value(id).pid : 0;
}

void ProcessWindowFacility::send(int id, const QByteArray &text)
{
    Window &w = window(id);
    // Until readHello binds a socket, lines are kept in order and replayed on connect.
    if (w.socket)
        w.socket->write(text);
    else
        w.queued.append(text);
}

void ProcessWindowFacility::setFrame(int id, const QRectF &frame)
{
    // The frame goes out as four numbers, and WindowChannel reads a missing or non-numeric field
    // as 0.
    send(id, line({{"op", "frame"},
                   {"x", frame.x()},
                   {"y", frame.y()},
                   {"width", frame.width()},
                   {"height", frame.height()}}));
}

void ProcessWindowFacility::setTitle(int id, const QString &title)
{
    send(id, line({{"op", "title"}, {"text", json::fromQString(title)}}));
}

void ProcessWindowFacility::show(int id)
{
    send(id, line({{"op", "show"}}));
}

void ProcessWindowFacility::close(int id)
{
    send(id, line({{"op", "close"}}));
}

void ProcessWindowFacility::accept()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The socket is a child of the server and deletes itself once disconnected, whether it is
        // refused here or closes later.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHello(socket); });
        // A peer that never says who it is is dropped.
        QTimer::singleShot(10000, socket, [socket] {
            // Only a successful readHello sets windowId, so an identified socket outlives this
            // check.
            if (socket->property("windowId").isNull())
                socket->disconnectFromServer();
        });
    }
}

void ProcessWindowFacility::readHello(QLocalSocket *socket)
{
    // Waits for a whole hello line. A partial line longer than kMaxLineBytes is refused rather
    // than buffered without end.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLineBytes)
            socket->disconnectFromServer();
        return;
    }
    const QByteArray text = socket->readLine(kMaxLineBytes).trimmed();
    // Detaches the hello handler here, so one line decides and a wrong hello gets no second try.
    socket->disconnect(this);
    const auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())));
    int id = 0;
    QByteArray token;
    // Anything other than an object with an integer hello and a string token leaves id 0 or the
    // token empty, and the check below refuses both.
    if (parsed && parsed->is_object()) {
        const auto &o = parsed->get_object();
        if (const auto *v = o.if_contains("hello"); v && v->is_int64())
            id = int(v->get_int64());
        if (const auto *v = o.if_contains("token"); v && v->is_string())
            token = QByteArray(v->get_string().data(), qsizetype(v->get_string().size()));
    }
    auto it = m_windows.find(id);
    // Refuses an unknown id, a window that already has a socket, and a token that does not match
    // byte for byte.
    if (it == m_windows.end() || it->socket || token.isEmpty() || token != it->token) {
        socket->disconnectFromServer();
        return;
    }
    it->socket = socket;
    it->token.clear(); // one use only
    socket->setProperty("windowId", id);
    // The window has connected, so its connect timer must not forget it later.
    if (it->connectTimer) {
        it->connectTimer->deleteLater();
        it->connectTimer = nullptr;
    }
    // Replays the commands queued since createWindow, in the order they were sent.
    for (const QByteArray &q : std::as_const(it->queued))
        socket->write(q);
    it->queued.clear();
    connect(socket, &QLocalSocket::readyRead, this, [this, id] { readEvents(id); });
    connect(socket, &QLocalSocket::disconnected, this, [this, id] { forget(id); });
    // Lines that arrived together with the hello are already buffered and raise no new readyRead,
    // so they are read now.
    if (socket->bytesAvailable() > 0)
        readEvents(id);
}

void ProcessWindowFacility::readEvents(int id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end() || !it->socket)
        return;
    QLocalSocket *socket = it->socket;
    // Acts only on "shown" events; malformed lines and other events are skipped.
    while (socket->canReadLine()) {
        const QByteArray text = socket->readLine(kMaxLineBytes).trimmed();
        const auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())));
        if (!parsed || !parsed->is_object())
            continue;
        if (const auto *v = parsed->get_object().if_contains("event");
            v && v->is_string() && v->get_string() == "shown")
            Q_EMIT windowShown(id);
    }
    // A partial line beyond kMaxLineBytes closes the channel, and the disconnected handler then
    // forgets the window.
    if (!socket->canReadLine() && socket->bytesAvailable() > kMaxLineBytes)
        socket->disconnectFromServer();
}

void ProcessWindowFacility::forget(int id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    // Uses deleteLater, not delete, because forget may be running inside this very timer's
    // timeout.
    if (it->connectTimer)
        it->connectTimer->deleteLater();
    if (QLocalSocket *s = it->socket) {
        // Detaches first, so the disconnect below does not re-enter forget for this id.
        s->disconnect(this);
        s->disconnectFromServer();
    }
    m_windows.erase(it);
    // Emitted after the entry is erased, so a slot already sees hasWindow(id) as false.
    Q_EMIT windowGone(id);
}

} // namespace tallowick
