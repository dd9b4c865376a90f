// Programmer API requests, sent over a real loopback connection to the HTTP
// server with the program's own commands behind it. The input is
//   method \n target \n header lines ... \n \n body
// and becomes one HTTP/1.1 request. Run inside a private network namespace.
#include "fuzzsupport.h"

#include "debug/debugcommandbus.h"
#include "debug/debughttpserver.h"
#include "registry/debugproviders.h"
#include "registry/serviceregistry.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {

QByteArray oneLine(QByteArray line)
{
    line.replace('\r', "");
    return line;
}

// Whether the bytes read so far hold one whole answer: its head and as many
// body bytes as its Content-Length gives (none when it gives none).
bool answerComplete(const QByteArray &answer, bool bodiless)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    if (bodiless)
        return true;
    qsizetype length = 0;
    for (const QByteArray &line : answer.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    return answer.size() - (headEnd + 4) >= length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    static TallowickDatabase &vault = FuzzSupport::vault();
    static ServiceRegistry registry(vault);
    static DebugCommandBus &bus = registry.read(debugCommandBusProvider);
    static DebugHttpServer *server = [] {
        DebugHttpConfig config{.token = std::nullopt, .lan = false, .port = 0};
        config.maxBodyBytes = 64 * 1024;
        config.maxTargetBytes = 4096;
        auto *s = new DebugHttpServer(config);
        s->start();
        return s;
    }();
    (void)bus;

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf("\n\n");
    const QByteArray head = split < 0 ? input : input.left(split);
    const QByteArray body = split < 0 ? QByteArray() : input.mid(split + 2);
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray method = oneLine(lines.value(0)).trimmed();
    const QByteArray target = oneLine(lines.value(1)).trimmed();
    QByteArray request = (method.isEmpty() ? QByteArray("GET") : method) + ' ' +
                         (target.isEmpty() ? QByteArray("/") : target) + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray header = oneLine(lines[i]);
        if (header.isEmpty())
            continue;
        hasHost = hasHost || header.toLower().startsWith("host:");
        request += header + "\r\n";
    }
    if (!hasHost)
        request += "Host: 127.0.0.1\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    QDeadlineTimer deadline(500);
    while (socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired() &&
           socket.state() != QAbstractSocket::UnconnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return 0;
    socket.write(request);
    // The server keeps the connection open after answering, so the answer's
    // end is found by its length. Commands that take long (a LAN scan) answer
    // later; the next inputs find them still running, as concurrent callers
    // would.
    QByteArray answer;
    const bool bodiless = method.toUpper() == "HEAD";
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired() &&
           !answerComplete(answer, bodiless)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        answer += socket.readAll();
    }
    return 0;
}
