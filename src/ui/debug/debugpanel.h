#pragma once

#include "debug/debugcommandbus.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <boost/json.hpp>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
template<typename T>
class QFutureWatcher;

namespace tallowick {

// The panel of the programmer API inside the main window: a header, one chip
// per command and the last answer as indented JSON. It runs one command at a
// time; every chip is disabled until the answer is shown. The panel keeps
// its output while hidden, and an answer that arrives while it is hidden is
// still shown when it opens again.
class DebugPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DebugPanel(DebugCommandBus *bus, QWidget *parent = nullptr);
    ~DebugPanel() override;

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 360;
    static constexpr int kRadius = 16;

    // The chip commands, in the order they are shown.
    static const QStringList &chipCommands();
    // What a chip passes to its command: "tab" goes to the moving tab, the
    // others take no arguments.
    static DebugCommandBus::Args chipArguments(const QString &command);

    QAbstractButton *chip(const QString &command) const;
    // The text of the last answer; empty until one has arrived.
    QString output() const { return m_output; }
    bool isRunning() const { return m_running; }

    // Runs a chip's command as a tap on it does. Refused (false) while
    // another command runs or when the bus is gone.
    bool runChip(const QString &command);

Q_SIGNALS:
    void runningChanged(bool running);
    void outputChanged(const QString &output);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setRunning(bool running);
    void answerArrived();
    void restyle();

    QPointer<DebugCommandBus> m_bus;
    QFutureWatcher<boost::json::object> *m_watcher;
    QLabel *m_title;
    QLabel *m_subtitle;
    QList<QAbstractButton *> m_chips;
    QPlainTextEdit *m_outputView;
    QString m_output;
    bool m_running = false;
};

} // namespace tallowick
