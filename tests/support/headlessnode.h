#pragma once

// Starts the real program as a headless vault node and finds the port of its
// programmer API from the start-up line.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

struct HeadlessNode
{
    std::unique_ptr<QProcess> process;
    quint16 apiPort = 0;
    QByteArray output;
    // When set, the node runs inside this network namespace (ip netns exec).
    QString netns;

    // Waits up to timeoutMs for the API line; false when it never came.
    bool start(const QString &dataDir, const QStringList &extraArgs = {},
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 60000)
    {
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        const QStringList args =
            QStringList{QStringLiteral("--headless"), QStringLiteral("--data-dir"), dataDir} + extraArgs;
        if (netns.isEmpty())
            process->start(QStringLiteral(TALLOWICK_BINARY), args);
        else
            process->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                             netns, QStringLiteral(TALLOWICK_BINARY)} +
                                                     args);
        if (!process->waitForStarted(timeoutMs))
            return false;
        static const QRegularExpression line(
            QStringLiteral("Tallowick API: http://127\\.0\\.0\\.1:(\\d+)/api/v1/health"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && process->state() == QProcess::Running) {
            QTest::qWait(20);
            output += process->readAllStandardOutput();
            const auto m = line.match(QString::fromUtf8(output));
            if (m.hasMatch()) {
                apiPort = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }

    // SIGTERM, then the exit code (-1 when it did not end normally).
    int stop(int timeoutMs = 30000)
    {
        if (!process)
            return -1;
        process->terminate();
        if (!process->waitForFinished(timeoutMs)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        output += process->readAllStandardOutput();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    ~HeadlessNode()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};
