#include "pimovingbridge.h"

#include "models/decodeerror.h"
#include "moving/pibridgeauthexception.h"
#include "moving/pibridgeexception.h"
#include "util/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringDecoder>

#include <memory>
#include <stdexcept>

namespace tallowick {

namespace {

boost::json::value parseJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    boost::system::error_code ec;
    boost::json::value v = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), ec);
    if (ec)
        throw DecodeError("the Pi desk answer is not JSON: " + ec.message());
    return v;
}

QList<boost::json::object> objectsOf(const boost::json::array &list)
{
    QList<boost::json::object> out;
    for (const auto &e : list) {
        if (e.is_object())
            out.append(e.get_object());
    }
    return out;
}

} // namespace

PiMovingBridge::PiMovingBridge(const QString &baseUrl, QNetworkAccessManager *client, QObject *parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_client(client)
{
    if (!m_client) {
        m_client = new QNetworkAccessManager(this);
        m_ownsClient = true;
    }
}

PiMovingBridge::~PiMovingBridge()
{
    // Settle every outstanding future while this object is still whole.
    close();
}

QUrl PiMovingBridge::requestUrl(const QString &path) const
{
    QString base = m_baseUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

QString PiMovingBridge::pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool PiMovingBridge::isDotSegment(const QString &id)
{
    return id == u"." || id == u"..";
}

QString PiMovingBridge::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        charset = value;
    }
    std::optional<QStringConverter::Encoding> encoding;
    if (charset)
        encoding = QStringConverter::encodingForName(charset->constData());
    else if (mime == "application/json")
        encoding = QStringConverter::Utf8;
    QStringDecoder decoder(encoding.value_or(QStringConverter::Latin1));
    return decoder.decode(body);
}

template<class T>
QFuture<T> PiMovingBridge::get(const QString &path, std::function<T(const Answer &)> interpret)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    auto failNow = [&](const std::string &message) {
        promise->setException(std::make_exception_ptr(std::runtime_error(message)));
        promise->finish();
        return future;
    };
    if (m_closed || !m_client)
        return failNow("the HTTP client is closed");
    const QUrl url = requestUrl(path);
    if (!url.isValid())
        return failNow("invalid Pi desk address: " + url.errorString().toStdString());

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    // A redirect is an answer like any other status: following it would
    // fetch from wherever the service points, another host included,
    // without the user ever seeing that address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_client->get(request);
    m_inFlight.append(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise, interpret] {
        m_inFlight.removeAll(reply);
        reply->deleteLater();
        try {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Errors below the content range are the transport's: refused,
            // unreachable, cut off or aborted, even after a status line came.
            // A 4xx/5xx status is an answer and goes to the status rules.
            const QNetworkReply::NetworkError error = reply->error();
            const bool transport =
                error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
            if (transport || !status.isValid())
                throw std::runtime_error(reply->errorString().toStdString());
            promise->addResult(
                interpret(Answer{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")}));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<QList<boost::json::object>> PiMovingBridge::fetchBoxes()
{
    return get<QList<boost::json::object>>(kBoxesPath, [](const Answer &a) {
        if (a.status == 401 || a.status == 403)
            throw PiBridgeAuthException(QStringLiteral("Pi session expired — log in on desk first"));
        if (a.status != 200)
            throw PiBridgeException(QStringLiteral("boxes HTTP ") + QString::number(a.status));
        const boost::json::value v = parseJson(decodeBody(a.body, a.contentType));
        if (v.is_array())
            return objectsOf(v.get_array());
        if (v.is_object()) {
            if (const auto *boxes = v.get_object().if_contains("boxes"); boxes && boxes->is_array())
                return objectsOf(boxes->get_array());
        }
        return QList<boost::json::object>();
    });
}

QFuture<std::optional<boost::json::object>> PiMovingBridge::fetchBox(const QString &id)
{
    // The id comes from the service's own list, so it is encoded as one
    // segment: whatever it holds, it cannot name another path or a query.
    // "." and ".." cannot be sent as a segment at all (the client resolves
    // them, even percent-encoded), so no box can have such an id.
    if (isDotSegment(id)) {
        QPromise<std::optional<boost::json::object>> none;
        none.start();
        none.addResult(std::nullopt);
        none.finish();
        return none.future();
    }
    return get<std::optional<boost::json::object>>(
        kBoxPath + pathSegment(id), [](const Answer &a) -> std::optional<boost::json::object> {
            if (a.status == 404)
                return std::nullopt;
            if (a.status != 200)
                throw PiBridgeException(QStringLiteral("box HTTP ") + QString::number(a.status));
            boost::json::value v = parseJson(decodeBody(a.body, a.contentType));
            if (!v.is_object())
                return std::nullopt;
            return std::move(v.get_object());
        });
}

void PiMovingBridge::close()
{
    m_closed = true;
    // abort() finishes the reply at once, which fails its future.
    const auto inFlight = m_inFlight;
    for (const QPointer<QNetworkReply> &reply : inFlight) {
        if (reply)
            reply->abort();
    }
    m_inFlight.clear();
    if (m_client && m_ownsClient)
        m_client->clearConnectionCache();
}

} // namespace tallowick
