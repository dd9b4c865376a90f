#pragma once

#include "models/fieldmap.h"

#include <boost/json.hpp>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace tallowick {

class ServiceRegistry;

// The programmable surface of the running program: named commands taking a
// flat map of text arguments and answering a JSON object. The HTTP API and
// the debug panel both call run(); every call is logged (the last 100).
class DebugCommandBus : public QObject
{
    Q_OBJECT

public:
    using Args = FieldMap;
    // A handler answers through a future; it may also throw. Both failures
    // become the failure envelope.
    using Handler = std::function<QFuture<boost::json::object>(const Args &)>;

    static constexpr int kLogLimit = 100;
    // A log entry keeps each argument's key and value as received up to this
    // many characters, and at most this many arguments; the rest is replaced
    // by a marker saying how much was cut. The log lives for the whole run
    // and answers GET /api/v1/log, so it must not keep what callers upload.
    static constexpr qsizetype kLogTextChars = 1024;
    static constexpr qsizetype kLogArgs = 64;

    explicit DebugCommandBus(ServiceRegistry *registry, QObject *parent = nullptr);
    ~DebugCommandBus() override;

    // The process-wide bus the HTTP API serves, or null while none exists.
    static DebugCommandBus *current();
    static void setCurrent(DebugCommandBus *bus);
    // Clears the current bus only when it is still `bus`.
    static void clearCurrent(DebugCommandBus *bus);

    ServiceRegistry *registry() const { return m_registry; }

    QFuture<boost::json::object> run(const QString &name, const Args &args = {});
    QStringList commandNames() const;
    // Newest first.
    boost::json::array logEntries() const;

    // Empties the registry and registers the program's own commands.
    void registerDefaults();
    void registerCommand(const QString &name, Handler handler);
    void clearCommands();

    // An answer that is ready now.
    static QFuture<boost::json::object> ready(boost::json::object answer);
    // {"ok": false, "error": text}
    static QFuture<boost::json::object> errorAnswer(const QString &text);

    // Lenient integer of a text argument: the text, trimmed, must be an
    // integer; anything else is absent.
    static std::optional<qint64> intArg(const Args &args, std::initializer_list<const char *> names);
    // The first present argument of the given names, else the fallback.
    static QString textArg(const Args &args, std::initializer_list<const char *> names,
                           const QString &fallback = QString());

private:
    boost::json::object envelope(const QString &name, const QString &startedAt,
                                 const boost::json::object &answer) const;
    boost::json::object failure(const QString &name, const QString &error) const;
    void log(const QString &name, const Args &args, const boost::json::object &env, qint64 startMs,
             const QString &startedAt);

    ServiceRegistry *m_registry;
    std::vector<std::pair<QString, Handler>> m_commands;
    std::deque<boost::json::object> m_log;
};

} // namespace tallowick
