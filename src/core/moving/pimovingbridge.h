#pragma once

#include <boost/json.hpp>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tallowick {

// Read-only HTTP client of a household's Pi desk service: lists its boxes
// and fetches one box in full. Keeps no state between calls and never
// retries. Results arrive as futures; a failure is an exception inside the
// future: PiBridgeAuthException for a refused login, PiBridgeException for
// another status, DecodeError for a body that is not JSON and
// std::runtime_error carrying the client's message for a transport failure.
// what() of each is the text to show.
class PiMovingBridge : public QObject
{
    Q_OBJECT

public:
    static inline const QString kBoxesPath = QStringLiteral("/api/moving/boxes");
    static inline const QString kBoxPath = QStringLiteral("/api/moving/box/");

    // Uses the given client, or one of its own when none is given.
    explicit PiMovingBridge(const QString &baseUrl, QNetworkAccessManager *client = nullptr,
                            QObject *parent = nullptr);
    ~PiMovingBridge() override;

    QString baseUrl() const { return m_baseUrl; }
    // The base URL without one trailing "/", then the path.
    QUrl requestUrl(const QString &path) const;

    QFuture<QList<boost::json::object>> fetchBoxes();
    // Nothing when the service does not know the box, or when the id is "."
    // or "..", which cannot name one box.
    QFuture<std::optional<boost::json::object>> fetchBox(const QString &id);

    // Aborts the requests in flight (their futures fail) and refuses new ones.
    void close();
    bool isClosed() const { return m_closed; }

    // The id as one path segment: letters, digits, "-", "_", "." and "~"
    // stay as they are; everything else is percent-encoded.
    static QString pathSegment(const QString &id);
    static bool isDotSegment(const QString &id);
    // The body as text by the answer's content type: UTF-8 for JSON without
    // a charset, the named charset when known, Latin-1 otherwise.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    template<class T>
    QFuture<T> get(const QString &path, std::function<T(const Answer &)> interpret);

    QString m_baseUrl;
    QPointer<QNetworkAccessManager> m_client;
    bool m_ownsClient = false;
    bool m_closed = false;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace tallowick
