/*
 * Serves the program's debug command bus over HTTP and returns JSON. startTallowickDebugHttp
 * builds a config and a server, start() binds a LimitedTcpServer, and the server is published in
 * g_server for current(). handleRequest applies a fixed chain of checks: size limits, preflight,
 * bus readiness, token, LAN, Host and Origin. It then maps the path to a bus command, and
 * respondWith answers either at once or when the command's future completes. The connection-level
 * cut-off uses refusalBytes because the HTTP layer gives no responder for a request that never
 * arrives whole.
 */
#include "debughttpserver.h"

#include "debug/debugcommandbus.h"
#include "debug/limitedtcpserver.h"
#include "util/json.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tallowick {

namespace {

// The one running server; it is set only after start() succeeds in startTallowickDebugHttp and is
// cleared by stopTallowickDebugHttp or by that server's destructor.
DebugHttpServer *g_server = nullptr;

using Status = QHttpServerResponder::StatusCode;
using HeaderPairs = std::vector<std::pair<QByteArray, QByteArray>>;

// Every refusal shares this shape, {"ok":false,"error":...}, and callers add fields such as hint
// or max_bytes.
boost::json::object errorBody(const char *error)
{
    boost::json::object o;
    o["ok"] = false;
    o["error"] = error;
    return o;
}

// Content-Length is always computed from the body actually sent, so callers never set it
// themselves.
void send(QHttpServerResponder &responder, Status status, const HeaderPairs &headers, const QByteArray &body)
{
    responder.writeStatusLine(status);
    for (const auto &[k, v] : headers)
        responder.writeHeader(k, v);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // The body call also ends the header block, so it is made even when empty.
    responder.writeBody(body);
}

QByteArray compactBytes(const boost::json::value &v)
{
    return QByteArray::fromStdString(json::compact(v));
}

// Room for the request line's method and version and for ordinary headers.
constexpr qint64 kHeaderAllowance = 32 * 1024;

// Both the connection-level refusal and the in-handler check use this body, so a client sees the
// same JSON and the same limit whichever path stopped it.
boost::json::object tooLargeBody(qint64 maxBodyBytes)
{
    boost::json::object o = errorBody("payload_too_large");
    o["max_bytes"] = maxBodyBytes;
    return o;
}

// The answer to a request cut off while it arrives. The HTTP layer offers no
// responder before a request is complete, so this one is composed here; it
// closes the connection, whose unread rest is dropped.
QByteArray refusalBytes(qint64 maxBodyBytes)
{
    const QByteArray body = compactBytes(tooLargeBody(maxBodyBytes));
    return "HTTP/1.1 413 Payload Too Large\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           body;
}

QByteArray indentedBytes(const boost::json::value &v)
{
    return QByteArray::fromStdString(json::indented(v));
}

// Query arguments as a form would send them: "+" is a blank.
std::vector<std::pair<QString, QString>> queryArguments(const QUrl &url)
{
    // Parsing works on the still-encoded query, so a plus sign written as %2B stays a plus. For
    // example, "q=a+b%2Bc" yields key "q" with value "a b+c". A part without '=' gives an empty
    // value, and empty parts from "&&" are skipped.
    std::vector<std::pair<QString, QString>> out;
    const QString raw = url.query(QUrl::FullyEncoded);
    if (raw.isEmpty())
        return out;
    for (const QString &part : raw.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        QString key = eq < 0 ? part : part.left(eq);
        QString value = eq < 0 ? QString() : part.mid(eq + 1);
        key.replace(u'+', QLatin1String("%20"));
        value.replace(u'+', QLatin1String("%20"));
        out.emplace_back(QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return out;
}

// Lower-cases the Host header and strips the port. "LocalHost:8080" becomes "localhost", and
// "[::1]:9000" becomes "[::1]" with its brackets kept, which is why isLoopbackName compares
// against the bracketed form.
QString hostName(const QByteArray &hostHeader)
{
    const QString host = QString::fromLatin1(hostHeader).trimmed().toLower();
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close < 0 ? host : host.left(close + 1);
    }
    const qsizetype colon = host.indexOf(u':');
    return colon < 0 ? host : host.left(colon);
}

bool isLoopbackName(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("[::1]");
}

bool isLoopbackOrigin(const QByteArray &origin)
{
    // QUrl::host() gives IPv6 without brackets, so "::1" is compared here, unlike in
    // isLoopbackName. Any scheme other than http or https is rejected, including an Origin with no
    // scheme.
    const QUrl url(QString::fromLatin1(origin));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

// The token a request carries: ?token=, else X-Tallowick-Token, else the
// Authorization header without a "Bearer " prefix.
QString requestToken(const QHttpServerRequest &request, const std::vector<std::pair<QString, QString>> &query)
{
    // The first "token" query argument wins over both headers. If nothing is found, the trimmed
    // Authorization value is returned, which may be empty.
    for (const auto &[k, v] : query) {
        if (k == QLatin1String("token"))
            return v;
    }
    const QByteArray header = request.value("X-Tallowick-Token");
    if (!header.isEmpty())
        return QString::fromUtf8(header);
    QString auth = QString::fromUtf8(request.value("Authorization")).trimmed();
    if (auth.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive))
        auth = auth.mid(7).trimmed();
    return auth;
}

} // namespace

// An empty TALLOWICK_API_TOKEN leaves the token unset rather than setting an empty one.
// TALLOWICK_API_LAN counts as on only for 1, true, yes or on, in any case and with surrounding
// blanks ignored. Port and size limits keep their defaults.
DebugHttpConfig DebugHttpConfig::fromEnvironment()
{
    DebugHttpConfig c;
    const QString token = qEnvironmentVariable("TALLOWICK_API_TOKEN");
    if (!token.isEmpty())
        c.token = token;
    const QString lan = qEnvironmentVariable("TALLOWICK_API_LAN").trimmed().toLower();
    c.lan = lan == QLatin1String("1") || lan == QLatin1String("true") || lan == QLatin1String("yes") ||
            lan == QLatin1String("on");
    return c;
}

// Construction does not listen; start() must be called before any request is served.
DebugHttpServer::DebugHttpServer(DebugHttpConfig config, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_config(std::move(config))
{}

DebugHttpServer::~DebugHttpServer()
{
    // The global pointer is cleared only if it names this instance, so destroying some other
    // server leaves the published one in place.
    stop();
    if (g_server == this)
        g_server = nullptr;
}

DebugHttpServer *DebugHttpServer::current()
{
    return g_server;
}

void DebugHttpServer::start()
{
    // Stopping first means a repeated start() never leaves a second listener open.
    stop();
    const QHostAddress preferred =
        m_config.lan ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
    // Tried in order. First the configured address and port, then loopback on the same port, then
    // loopback on a port the system picks. With lan on and the port taken, the first two fail and
    // the third succeeds.
    const std::pair<QHostAddress, quint16> attempts[] = {
        {preferred, m_config.port},
        {QHostAddress(QHostAddress::LocalHost), m_config.port},
        {QHostAddress(QHostAddress::LocalHost), 0},
    };
    QString lastError;
    for (const auto &[address, port] : attempts) {
        // Each listener gets the whole-request byte limit and the pre-built 413 reply it writes
        // when that limit is crossed.
        auto *tcp = new LimitedTcpServer(requestLimit(), refusalBytes(m_config.maxBodyBytes), this);
        if (tcp->listen(address, port)) {
            bind(tcp);
            m_address = address;
            // The port is read back from the socket, so the port-0 fallback reports the port
            // actually chosen.
            m_port = tcp->serverPort();
            return;
        }
        lastError = tcp->errorString();
        delete tcp;
    }
    // Only the last attempt's error is reported.
    throw std::runtime_error("programmer API could not bind: " + lastError.toStdString());
}

void DebugHttpServer::stop()
{
    for (QTcpServer *tcp : servers()) {
        tcp->close();
        // The port is freed by close() at once; deletion waits for the event loop. m_address is
        // left as it was.
        tcp->deleteLater();
    }
    // Open connections are children of the server sockets' owner; closing the
    // listeners is enough to free the port at once.
    m_port = 0;
}

qint64 DebugHttpServer::requestLimit() const
{
    // A body limit of 1,048,576 and a target limit of 8,192 give a connection cut-off of 1,048,576
    // + 8,192 + 32,768 = 1,089,536 bytes.
    return m_config.maxBodyBytes + m_config.maxTargetBytes + kHeaderAllowance;
}

bool DebugHttpServer::isLoopback() const
{
    return m_address.isLoopback() || m_address.toString() == QLatin1String("127.0.0.1") ||
           m_address.toString() == QLatin1String("::1");
}

QString DebugHttpServer::startupLine() const
{
    return QStringLiteral("Tallowick API: http://127.0.0.1:%1/api/v1/health  bind=%2  token=%3  lan=%4")
        .arg(m_port)
        .arg(m_address.toString(), tokenRequired() ? QStringLiteral("on") : QStringLiteral("off"),
             (!m_config.lan || isLoopback()) ? QStringLiteral("loopback") : QStringLiteral("open+token"));
}

bool DebugHttpServer::tokenMatches(const QString &given) const
{
    // Without a configured token nothing matches, so tokenRequired() and this check together
    // decide authorisation.
    if (!m_config.token)
        return false;
    // Constant time in the token's content.
    const QByteArray a = given.toUtf8();
    const QByteArray b = m_config.token->toUtf8();
    // The length difference goes into diff and the shorter side is padded with zeros. Comparing
    // "abc" with "abcd" sets diff to 3^4 = 7 before the loop even runs.
    unsigned diff = unsigned(a.size() ^ b.size());
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// Answers with a 404 in the same JSON error shape; handleRequest itself returns true on every
// path.
void DebugHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    send(responder, Status::NotFound, {{"Content-Type", "application/json"}},
         compactBytes(errorBody("not_found")));
}

bool DebugHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HeaderPairs headers;
    const QByteArray origin = request.value("Origin");
    // CORS headers echo the caller's Origin only when a token is required, since such callers must
    // still pass the token check below.
    if (tokenRequired() && !origin.isEmpty()) {
        headers.emplace_back("Access-Control-Allow-Origin", origin);
        headers.emplace_back("Vary", "Origin");
        headers.emplace_back("Access-Control-Allow-Methods", "GET,POST,OPTIONS");
        headers.emplace_back("Access-Control-Allow-Headers",
                             "Content-Type, Authorization, X-Tallowick-Token");
    }
    headers.emplace_back("Content-Type", "application/json");

    // Tells the limiting listener this request arrived whole before any answer is written.
    // qobject_cast yields null if the socket's parent is not a LimitedTcpServer.
    if (auto *tcp = qobject_cast<LimitedTcpServer *>(socket->parent()))
        tcp->requestDelivered(socket);

    auto responder = makeResponder(request, socket);
    // Requests that got through whole but are still over a limit (the
    // connection-level cut-off allows for headers) are refused here.
    const qint64 targetBytes =
        request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment).size();
    if (targetBytes > m_config.maxTargetBytes) {
        boost::json::object o = errorBody("uri_too_long");
        o["max_bytes"] = m_config.maxTargetBytes;
        send(responder, Status::UriTooLong, headers, compactBytes(o));
        return true;
    }
    if (request.body().size() > m_config.maxBodyBytes) {
        send(responder, Status::PayloadTooLarge, headers, compactBytes(tooLargeBody(m_config.maxBodyBytes)));
        return true;
    }
    // Preflight is answered before the bus and token checks, because a browser preflight carries
    // no token; it still gets the CORS headers.
    if (request.method() == QHttpServerRequest::Method::Options) {
        send(responder, Status::NoContent, headers, {});
        return true;
    }

    DebugCommandBus *bus = DebugCommandBus::current();
    if (!bus) {
        boost::json::object o = errorBody("bus_not_ready");
        o["hint"] = "Tallowick is still starting its service registry; try again in a moment.";
        send(responder, Status::ServiceUnavailable, headers, compactBytes(o));
        return true;
    }

    const auto query = queryArguments(request.url());
    const QString token = requestToken(request, query);
    // True only when a token is configured and the request's token matches it.
    const bool authorised = tokenRequired() && tokenMatches(token);
    if (tokenRequired() && !authorised) {
        boost::json::object o = errorBody("unauthorized");
        o["hint"] = "Pass X-Tallowick-Token / Authorization: Bearer / ?token=";
        send(responder, Status::Unauthorized, headers, compactBytes(o));
        return true;
    }
    // A server bound beyond loopback without a token refuses every request, even well-formed ones.
    if (!isLoopback() && !tokenRequired()) {
        boost::json::object o = errorBody("lan_requires_token");
        o["hint"] = "Restart with TALLOWICK_API_TOKEN + TALLOWICK_API_LAN";
        send(responder, Status::Forbidden, headers, compactBytes(o));
        return true;
    }
    // A browser page must not reach the vault: without a token the Host must
    // name loopback (no DNS rebinding), and a foreign Origin is refused.
    if (!tokenRequired() && !isLoopbackName(hostName(request.value("Host")))) {
        send(responder, Status::Forbidden, headers, compactBytes(errorBody("forbidden_host")));
        return true;
    }
    if (!origin.isEmpty() && !isLoopbackOrigin(origin) && !authorised) {
        send(responder, Status::Forbidden, headers, compactBytes(errorBody("forbidden_origin")));
        return true;
    }

    const QString path = request.url().path();
    auto respondWith = [&](const QString &command, const DebugCommandBus::Args &args,
                           std::function<void(boost::json::object &)> decorate, bool statusFromOk) {
        // The responder moves into a shared_ptr so the copies of finish held by the future can
        // reach it. The QPointer lets a late result be dropped silently if the socket was deleted
        // meanwhile.
        auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> guard(socket);
        auto finish = [shared, guard, headers, decorate, statusFromOk](boost::json::object env) {
            if (!guard)
                return;
            if (decorate)
                decorate(env);
            const auto *ok = env.if_contains("ok");
            // Only when statusFromOk is set does "ok": false turn into a 400; health, help and log
            // always answer 200.
            const bool failed = statusFromOk && ok && ok->is_bool() && !ok->get_bool();
            send(*shared, failed ? Status::BadRequest : Status::Ok, headers, indentedBytes(env));
        };
        QFuture<boost::json::object> f = bus->run(command, args);
        // A future that has already finished is answered synchronously. Otherwise the answer comes
        // later, and an exception from the command becomes a 500 carrying its message.
        if (f.isFinished()) {
            finish(f.result());
            return;
        }
        f.then(finish).onFailed([shared, guard, headers](const std::exception &e) {
            if (!guard)
                return;
            boost::json::object o;
            o["ok"] = false;
            o["error"] = e.what();
            send(*shared, Status::InternalServerError, headers, compactBytes(o));
        });
    };

    // Exceptions thrown while routing or starting a command, rather than inside its future, are
    // answered with a 500 here.
    try {
        if (path == QLatin1String("/api/v1/health") || path == QLatin1String("/api/v1") ||
            path == QLatin1String("/debug/health") || path == QLatin1String("/debug")) {
            // Copied into locals because decorate may run after handleRequest has returned.
            const quint16 port = m_port;
            const QString bind = m_address.toString();
            const bool required = tokenRequired(), lan = !isLoopback();
            respondWith(
                QStringLiteral("health"), {},
                [port, bind, required, lan](boost::json::object &env) {
                    env["http_port"] = port;
                    env["api"] = kApiName;
                    env["bind"] = json::fromQString(bind);
                    env["tokenRequired"] = required;
                    env["lan"] = lan;
                },
                false);
            return true;
        }
        if (path == QLatin1String("/api/v1/commands") || path == QLatin1String("/api/v1/help") ||
            path == QLatin1String("/debug/commands") || path == QLatin1String("/debug/help")) {
            respondWith(
                QStringLiteral("help"), {}, [](boost::json::object &env) { env["api"] = kApiName; }, false);
            return true;
        }
        if (path == QLatin1String("/api/v1/log") || path == QLatin1String("/debug/log")) {
            respondWith(QStringLiteral("log"), {}, {}, false);
            return true;
        }
        for (const char *prefix : {"/api/v1/cmd/", "/debug/cmd/"}) {
            const QLatin1String p(prefix);
            if (!path.startsWith(p))
                continue;
            // The command name is the rest of the path, so "/api/v1/cmd/x" runs "x" and
            // "/debug/cmd/" alone is refused.
            const QString name = path.mid(p.size());
            if (name.isEmpty()) {
                send(responder, Status::BadRequest, headers, compactBytes(errorBody("missing_cmd")));
                return true;
            }
            DebugCommandBus::Args args;
            // Query arguments other than token become command arguments.
            for (const auto &[k, v] : query) {
                if (k != QLatin1String("token"))
                    args.set(k, v);
            }
            // For POST, keys of a JSON object body are set after the query ones, so they override
            // arguments of the same name; a token key is skipped again. A body that fails to parse
            // is passed as "text" unless the query already gave one. Valid JSON that is not an
            // object adds nothing.
            if (request.method() == QHttpServerRequest::Method::Post) {
                const QByteArray body = request.body();
                if (!body.trimmed().isEmpty()) {
                    const auto parsed = json::parse(std::string_view(body.constData(), size_t(body.size())));
                    if (!parsed) {
                        if (!args.contains(QStringLiteral("text")))
                            args.set(QStringLiteral("text"), QString::fromUtf8(body));
                    } else if (parsed->is_object()) {
                        for (const auto &kv : parsed->get_object()) {
                            const QString key =
                                json::toQString(std::string_view(kv.key().data(), kv.key().size()));
                            if (key != QLatin1String("token"))
                                args.set(key, json::textForm(kv.value()));
                        }
                    }
                }
            }
            respondWith(name, args, {}, true);
            return true;
        }
        // Unknown paths get a 404 that lists the routes served, so a client can find the right
        // one.
        boost::json::object o = errorBody("not_found");
        o["api"] = kApiName;
        o["paths"] = boost::json::array{"GET  /api/v1/health", "GET  /api/v1/commands", "GET  /api/v1/log",
                                        "POST /api/v1/cmd/<name>?args", "aliases under /debug/*"};
        send(responder, Status::NotFound, headers, compactBytes(o));
    } catch (const std::exception &e) {
        boost::json::object o;
        o["ok"] = false;
        o["error"] = e.what();
        send(responder, Status::InternalServerError, headers, compactBytes(o));
    }
    return true;
}

void startTallowickDebugHttp()
{
    // Reads TALLOWICK_API_TOKEN and TALLOWICK_API_LAN on every call.
    startTallowickDebugHttp(DebugHttpConfig::fromEnvironment());
}

void startTallowickDebugHttp(const DebugHttpConfig &config)
{
    // If start() throws, the unique_ptr deletes the new server and g_server stays null, because
    // stopTallowickDebugHttp has already cleared it.
    stopTallowickDebugHttp();
    auto server = std::make_unique<DebugHttpServer>(config);
    server->start();
    g_server = server.release();
    // Flushed at once so the line appears even when stdout is a pipe.
    std::fprintf(stdout, "%s\n", qUtf8Printable(g_server->startupLine()));
    std::fflush(stdout);
}

void stopTallowickDebugHttp()
{
    if (!g_server)
        return;
    DebugHttpServer *server = g_server;
    // Cleared before deletion so current() never hands out a server being destroyed.
    g_server = nullptr;
    delete server;
}

} // namespace tallowick
