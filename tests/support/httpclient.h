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

// True once `buffer` holds a whole answer (status line, headers and a body
// of its Content-Length), which is then filled into `r`.
inline bool completeHttpResponse(const QByteArray &buffer, HttpResponse &r)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    r = HttpResponse{};
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    r.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qint64 length = r.header("Content-Length").isEmpty() ? 0 : r.header("Content-Length").toLongLong();
    if (buffer.size() - (headerEnd + 4) < length)
        return false;
    r.body = buffer.mid(headerEnd + 4, length);
    return true;
}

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
    while (timer.elapsed() < timeoutMs) {
        QTest::qWait(2);
        buffer += socket.readAll();
        if (completeHttpResponse(buffer, r))
            return r;
    }
    r.status = -1;
    return r;
}

struct HttpUpload
{
    HttpResponse response; // status -1 when no answer came
    qint64 sent = 0;       // body bytes written before the answer
    bool closedByServer = false;
};

// POSTs to `target` announcing `declared` body bytes but writing at most
// `mostSent` of them, a chunk at a time, until an answer arrives; then waits
// for the server to close the connection. For servers that must refuse an
// upload before it is complete.
inline HttpUpload httpUploadUntilAnswered(quint16 port, const QByteArray &target, qint64 declared,
                                          qint64 mostSent, int timeoutMs = 20000)
{
    HttpUpload out;
    out.response.status = -1;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs)
        QTest::qWait(2);
    socket.write("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(declared) +
                 "\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'u');
    QByteArray buffer;
    bool answered = false;
    while (!answered && timer.elapsed() < timeoutMs && socket.state() == QAbstractSocket::ConnectedState) {
        if (out.sent < mostSent && socket.bytesToWrite() < 4 * chunk.size()) {
            socket.write(chunk);
            out.sent += chunk.size();
        }
        QTest::qWait(1);
        buffer += socket.readAll();
        answered = completeHttpResponse(buffer, out.response);
    }
    buffer += socket.readAll();
    if (!answered && !completeHttpResponse(buffer, out.response))
        out.response.status = -1;
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    out.closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    return out;
}
