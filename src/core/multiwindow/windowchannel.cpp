/*
 * Holds the window instance's side of the channel: a local socket that sends one hello line, then
 * reads one JSON request per line and emits the matching signal. connectTo sends the hello once
 * the socket connects, and reportShown may be called before or after that. m_shown and m_connected
 * make the shown event go out once the socket is up, whichever comes first. A disconnect or a
 * failed connect raises lost(), and m_lost keeps it to one emission.
 */
#include "multiwindow/windowchannel.h"

#include "multiwindow/processwindowfacility.h"
#include "util/json.h"

#include <QLocalSocket>

namespace tallowick {

WindowChannel::WindowChannel(QObject *parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::readyRead, this, &WindowChannel::readRequests);
    auto gone = [this] {
        // disconnected and errorOccurred can both fire for the same loss; this guard emits lost()
        // only for the first.
        if (m_lost)
            return;
        m_lost = true;
        Q_EMIT lost();
    };
    connect(m_socket, &QLocalSocket::disconnected, this, gone);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this, gone](QLocalSocket::LocalSocketError) {
        // An error while still connected is not a loss, but a refused or failed connect is.
        if (m_socket->state() != QLocalSocket::ConnectedState)
            gone();
    });
}

WindowChannel::~WindowChannel()
{
    // Detaching first keeps the socket, a child destroyed after this body, from calling into this
    // half-destroyed channel.
    m_socket->disconnect(this);
}

bool WindowChannel::connectFromEnvironment()
{
    bool idRead = false;
    // All three variables must be set and the id must parse as an integer, or the instance runs
    // unattached.
    const int windowId =
        qEnvironmentVariableIntValue(qPrintable(ProcessWindowFacility::kWindowIdVariable), &idRead);
    const QString name = qEnvironmentVariable(qPrintable(ProcessWindowFacility::kChannelVariable));
    const QByteArray token = qgetenv(qPrintable(ProcessWindowFacility::kTokenVariable));
    if (name.isEmpty() || token.isEmpty() || !idRead)
        return false;
    // Children of this instance (none today) must not inherit the token.
    qunsetenv(qPrintable(ProcessWindowFacility::kTokenVariable));
    connectTo(name, windowId, token);
    return true;
}

void WindowChannel::connectTo(const QString &serverName, int windowId, const QByteArray &token)
{
    const std::string hello = json::compact(boost::json::object{
        {"hello", windowId}, {"token", std::string_view(token.constData(), size_t(token.size()))}});
    // The hello is written only after connecting. A shown event requested earlier follows it, so
    // the facility always reads the hello first.
    connect(m_socket, &QLocalSocket::connected, this, [this, hello] {
        m_socket->write(QByteArray::fromStdString(hello) + '\n');
        m_connected = true;
        if (m_shown)
            reportShown();
    });
    m_socket->connectToServer(serverName);
}

void WindowChannel::reportShown()
{
    m_shown = true;
    // Before the hello goes out, m_shown alone records the request for the connected handler.
    if (m_connected && m_socket->state() == QLocalSocket::ConnectedState) {
        m_socket->write(QByteArray::fromStdString(json::compact(boost::json::object{{"event", "shown"}})) +
                        '\n');
        m_socket->flush();
    }
}

void WindowChannel::readRequests()
{
    while (m_socket->canReadLine()) {
        // Accepts lines up to sixteen times the facility's own limit.
        const QByteArray text = m_socket->readLine(ProcessWindowFacility::kMaxLineBytes * 16).trimmed();
        const auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())));
        if (!parsed || !parsed->is_object())
            continue;
        const auto &o = parsed->get_object();
        const auto *op = o.if_contains("op");
        if (!op || !op->is_string())
            continue;
        auto number = [&o](const char *key) {
            const auto *v = o.if_contains(key);
            // A missing or non-numeric field reads as 0, so {"op":"frame","x":10} gives QRectF(10,
            // 0, 0, 0).
            return v && v->is_number() ? v->to_number<double>() : 0.0;
        };
        // Unknown op names match no branch and are ignored.
        const std::string_view name = op->get_string();
        if (name == "frame") {
            Q_EMIT frameRequested(QRectF(number("x"), number("y"), number("width"), number("height")));
        } else if (name == "title") {
            const auto *t = o.if_contains("text");
            // A missing or non-string text emits an empty title.
            Q_EMIT titleRequested(t && t->is_string() ? json::toQString(t->get_string()) : QString());
        } else if (name == "show") {
            Q_EMIT showRequested();
        } else if (name == "close") {
            Q_EMIT closeRequested();
        }
    }
}

} // namespace tallowick
