#pragma once

// A minimal HTTP/1.1 test client over QTcpSocket that keeps the event loop
// running while it waits, so servers in the same thread can answer. Gives
// full control over the request line and headers (Host, Origin, ...).

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QTest>

struct HttpResponse
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

inline HttpResponse httpCall(quint16 port, const QByteArray &method, const QByteArray &target,
                             QList<QPair<QByteArray, QByteArray>> headers = {}, const QByteArray &body = {},
                             const QByteArray &host = "127.0.0.1", int timeoutMs = 20000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QString::fromLatin1(host == "localhost" ? "127.0.0.1" : host)), port);
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs)
        QTest::qWait(2);
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto &h : headers) {
        if (h.first.compare("Host", Qt::CaseInsensitive) == 0)
            hasHost = true;
        request += h.first + ": " + h.second + "\r\n";
    }
    if (!hasHost)
        request += "Host: " + host + ':' + QByteArray::number(port) + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);

    QByteArray buffer;
    HttpResponse r;
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (timer.elapsed() < timeoutMs) {
        QTest::qWait(2);
        buffer += socket.readAll();
        if (headerEnd < 0) {
            headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                continue;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            r.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            length = r.header("Content-Length").isEmpty() ? 0 : r.header("Content-Length").toLongLong();
        }
        if (headerEnd >= 0 && buffer.size() - (headerEnd + 4) >= length) {
            r.body = buffer.mid(headerEnd + 4, length);
            return r;
        }
    }
    r.status = -1;
    return r;
}
