#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>

#include <optional>

namespace tallowick {

class DebugCommandBus;

// How the programmer API listens. Read from the environment at start:
// TALLOWICK_API_TOKEN (a token every request must carry) and
// TALLOWICK_API_LAN (listen on every IPv4 address; needs the token).
struct DebugHttpConfig
{
    std::optional<QString> token;
    bool lan = false;
    quint16 port = 8799;
    // Larger request bodies are refused with 413 before they are read whole.
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // Longer request targets (path and query) are refused with 414.
    qint64 maxTargetBytes = 32 * 1024;

    static DebugHttpConfig fromEnvironment();
};

// The programmer API over HTTP: health, help, log and one route per command of
// the current command bus. JSON in, JSON out.
class DebugHttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr const char *kApiName = "tallowick.programmer.v1";

    explicit DebugHttpServer(DebugHttpConfig config, QObject *parent = nullptr);
    ~DebugHttpServer() override;

    // Binds (with the fallbacks: the configured address and port, then
    // loopback on the port, then loopback on any free port); raises
    // std::runtime_error when even the last bind fails.
    void start();
    void stop();

    quint16 port() const { return m_port; }
    QHostAddress boundAddress() const { return m_address; }
    bool isLoopback() const;
    bool tokenRequired() const { return m_config.token.has_value(); }
    // The one console line printed at start.
    QString startupLine() const;

    // The running process-wide server, or null.
    static DebugHttpServer *current();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool tokenMatches(const QString &given) const;
    // What one request may carry in all before its connection is cut off:
    // the body and target limits plus room for ordinary headers.
    qint64 requestLimit() const;

    DebugHttpConfig m_config;
    quint16 m_port = 0;
    QHostAddress m_address;
};

// Stops any running server, then starts the process-wide one with the
// environment's configuration and prints its start-up line.
void startTallowickDebugHttp();
void startTallowickDebugHttp(const DebugHttpConfig &config);
void stopTallowickDebugHttp();

} // namespace tallowick
