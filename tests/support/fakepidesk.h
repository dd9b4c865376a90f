#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

// A stand-in Pi desk service on 127.0.0.1 with canned answers by request
// path (as it arrived, still percent-encoded). It records every request; a
// path without an answer gets 404, a held path is never answered, a cut-off
// path stops in the middle of its body.
class FakePiDesk : public QAbstractHttpServer
{
public:
    struct Canned
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Sent as the Location header when not empty.
        QByteArray location = {};
    };
    struct Seen
    {
        QByteArray method;
        QString path;
        QString query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
    };

    QHash<QString, Canned> answers;
    QSet<QString> held;
    // Answered with a status line and part of the body, then held.
    QSet<QString> cutOff;
    QList<Seen> seen;

    bool start()
    {
        auto *tcp = new QTcpServer(this);
        if (!tcp->listen(QHostAddress::LocalHost, 0))
            return false;
        bind(tcp);
        m_port = tcp->serverPort();
        return true;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QUrl url = request.url();
        Seen s{methodName(request.method()), url.path(QUrl::FullyEncoded), url.query(QUrl::FullyEncoded),
               request.headers()};
        seen.append(s);
        if (held.contains(s.path))
            return true;
        if (cutOff.contains(s.path)) {
            auto responder = makeResponder(request, socket);
            responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
            responder.writeHeader("Content-Type", "application/json");
            responder.writeHeader("Content-Length", "100");
            responder.writeBody("[{\"id\":");
            return true;
        }
        const auto it = answers.constFind(s.path);
        if (it == answers.constEnd())
            return false;
        auto responder = makeResponder(request, socket);
        if (!it->location.isEmpty()) {
            responder.writeStatusLine(QHttpServerResponder::StatusCode(it->status));
            responder.writeHeader("Content-Type", it->contentType);
            responder.writeHeader("Location", it->location);
            responder.writeHeader("Content-Length", QByteArray::number(it->body.size()));
            responder.writeBody(it->body);
            return true;
        }
        responder.write(it->body, {{"Content-Type", it->contentType}},
                        QHttpServerResponder::StatusCode(it->status));
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    static QByteArray methodName(QHttpServerRequest::Method m)
    {
        return m == QHttpServerRequest::Method::Get ? QByteArrayLiteral("GET") : QByteArrayLiteral("other");
    }
    quint16 m_port = 0;
};
