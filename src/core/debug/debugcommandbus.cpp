/*
 * Runs named commands for the HTTP API and the debug panel, wrapping each handler's answer in an
 * envelope and keeping a bounded log of calls. run() normalizes the name, finds the handler,
 * refreshes the vault from the store, then calls the handler. A handler that answers at once gets
 * its envelope and log entry right away. One that answers later is chained through a promise whose
 * future run() returns. The log, the command list and the process-wide current pointer are the
 * state shared between calls.
 */
#include "debugcommandbus.h"

#include "database/tallowickdatabase.h"
#include "debug/debugcommands.h"
#include "registry/serviceregistry.h"
#include "util/isotime.h"
#include "util/json.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace tallowick {

namespace {
// The bus that current() returns; set by setCurrent, and reset by clearCurrent only while it still
// points at the bus being cleared.
DebugCommandBus *g_current = nullptr;

// A text as received when it is short; otherwise its start and a marker
// giving its full length, so a log entry stays small whatever was sent.
QString logText(const QString &text)
{
    // With kLogTextChars at 1024, a 5000-character text keeps its first 1024 characters, or 1023
    // when that cut would split a surrogate pair, followed by the marker naming all 5000.
    if (text.size() <= DebugCommandBus::kLogTextChars)
        return text;
    qsizetype keep = DebugCommandBus::kLogTextChars;
    // Never split a surrogate pair: half of one is not text.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("…[cut, %1 chars]").arg(text.size());
}

// Keeps at most kLogArgs pairs in the map's iteration order, each key and value shortened by
// logText. With 70 arguments, 64 are kept and a "…" key reports 6 more. With exactly 64, the loop
// ends before the check fires, so no marker is added.
boost::json::object argsJson(const FieldMap &args)
{
    boost::json::object o;
    qsizetype kept = 0;
    for (const auto &[k, v] : args) {
        if (kept == DebugCommandBus::kLogArgs) {
            o["…"] = json::fromQString(QStringLiteral("[cut, %1 more args]").arg(args.size() - kept));
            break;
        }
        const QByteArray key = logText(k).toUtf8();
        o[std::string_view(key.constData(), size_t(key.size()))] = json::fromQString(logText(v));
        ++kept;
    }
    return o;
}

// The exception text is read as UTF-8.
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

DebugCommandBus::DebugCommandBus(ServiceRegistry *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

// Clears the global pointer only if it still points here, so a newer bus set by setCurrent
// survives.
DebugCommandBus::~DebugCommandBus()
{
    clearCurrent(this);
}

DebugCommandBus *DebugCommandBus::current()
{
    return g_current;
}

void DebugCommandBus::setCurrent(DebugCommandBus *bus)
{
    g_current = bus;
}

void DebugCommandBus::clearCurrent(DebugCommandBus *bus)
{
    if (g_current == bus)
        g_current = nullptr;
}

// Linear search keeps at most one entry per name: registering a name again swaps the handler in
// place and keeps its position; a new name goes to the end.
void DebugCommandBus::registerCommand(const QString &name, Handler handler)
{
    for (auto &entry : m_commands) {
        if (entry.first == name) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_commands.emplace_back(name, std::move(handler));
}

void DebugCommandBus::registerDefaults()
{
    DebugCommands::registerAll(*this);
}

void DebugCommandBus::clearCommands()
{
    m_commands.clear();
}

QStringList DebugCommandBus::commandNames() const
{
    QStringList names;
    for (const auto &entry : m_commands)
        names.append(entry.first);
    // Plain code-unit order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    return names;
}

boost::json::array DebugCommandBus::logEntries() const
{
    boost::json::array a;
    // The deque holds oldest first; walking it backwards gives newest first.
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it)
        a.push_back(*it);
    return a;
}

QFuture<boost::json::object> DebugCommandBus::ready(boost::json::object answer)
{
    return QtFuture::makeReadyFuture(std::move(answer));
}

// Merged by envelope(), this answer's "ok" overrides the envelope's true.
QFuture<boost::json::object> DebugCommandBus::errorAnswer(const QString &text)
{
    boost::json::object o;
    o["ok"] = false;
    o["error"] = json::fromQString(text);
    return ready(std::move(o));
}

// Only the first name present counts. If its value is not an integer, the result is empty even
// when a later name holds one: {seconds: "x", durationSeconds: "5"} gives nullopt.
std::optional<qint64> DebugCommandBus::intArg(const Args &args, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        const auto v = args.get(QString::fromLatin1(n));
        if (!v)
            continue;
        bool ok = false;
        const qint64 parsed = v->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// A name that is present but holds an empty value is returned as that empty value, not the
// fallback.
QString DebugCommandBus::textArg(const Args &args, std::initializer_list<const char *> names,
                                 const QString &fallback)
{
    for (const char *n : names) {
        if (const auto v = args.get(QString::fromLatin1(n)))
            return *v;
    }
    return fallback;
}

// Answer keys are copied over the envelope, so an answer carrying "ok": false or its own "command"
// replaces those fields while "ts" stays.
boost::json::object DebugCommandBus::envelope(const QString &name, const QString &startedAt,
                                              const boost::json::object &answer) const
{
    boost::json::object env;
    env["ok"] = true;
    env["command"] = json::fromQString(name);
    env["ts"] = json::fromQString(startedAt);
    // A key of the answer replaces the envelope's value in its place.
    for (const auto &kv : answer)
        env[kv.key()] = kv.value();
    return env;
}

// "stack" is always null here.
boost::json::object DebugCommandBus::failure(const QString &name, const QString &error) const
{
    boost::json::object env;
    env["ok"] = false;
    env["command"] = json::fromQString(name);
    env["error"] = json::fromQString(error);
    env["stack"] = nullptr;
    return env;
}

// Records "ok" as found in the envelope, or null when absent, and "ms" as wall time since run()
// began.
void DebugCommandBus::log(const QString &name, const Args &args, const boost::json::object &env,
                          qint64 startMs, const QString &startedAt)
{
    boost::json::object entry;
    entry["command"] = json::fromQString(name);
    entry["args"] = argsJson(args);
    const auto *ok = env.if_contains("ok");
    entry["ok"] = ok ? *ok : boost::json::value(nullptr);
    entry["at"] = json::fromQString(startedAt);
    entry["ms"] = QDateTime::currentMSecsSinceEpoch() - startMs;
    // At 100 entries, "full" is true, so the push is followed by dropping the oldest, keeping the
    // deque at kLogLimit.
    const bool full = m_log.size() > size_t(kLogLimit - 1);
    m_log.push_back(std::move(entry));
    if (full)
        m_log.pop_front();
}

QFuture<boost::json::object> DebugCommandBus::run(const QString &rawName, const Args &args)
{
    // Lookup is on the trimmed, lowercased name: " Health " finds "health", and a command
    // registered with capitals can never be matched.
    const QString name = rawName.trimmed().toLower();
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    const QString startedAt = QString::fromStdString(isotime::format(isotime::now()));

    const auto it = std::find_if(m_commands.begin(), m_commands.end(),
                                 [&](const auto &entry) { return entry.first == name; });
    if (it == m_commands.end()) {
        boost::json::object env;
        env["ok"] = false;
        env["error"] = "unknown_command";
        env["command"] = json::fromQString(name);
        env["commands"] = json::fromStringList(commandNames());
        log(name, args, env, startMs, startedAt);
        return ready(std::move(env));
    }

    // A command answers from the vault as stored, including what other
    // processes on this vault committed since the last look.
    if (m_registry) {
        try {
            m_registry->database().refresh();
        } catch (const std::exception &) {
            // A store busy right now: the command answers from memory.
        }
    }

    QFuture<boost::json::object> pending;
    // A handler that throws before returning a future gets a failure envelope, logged like any
    // other call.
    try {
        pending = it->second(args);
    } catch (const std::exception &e) {
        auto env = failure(name, errorText(e));
        log(name, args, env, startMs, startedAt);
        return ready(std::move(env));
    }

    // Handlers that answer at once keep run() synchronous for its caller.
    if (pending.isFinished() && !pending.isCanceled()) {
        boost::json::object env;
        try {
            // result() can throw here; the failure envelope then replaces the answer.
            env = envelope(name, startedAt, pending.result());
        } catch (const std::exception &e) {
            env = failure(name, errorText(e));
        }
        log(name, args, env, startMs, startedAt);
        return ready(std::move(env));
    }

    // The bus may go away while a handler is still waiting; then nothing is
    // logged and the caller gets the failure envelope. Continuations here and
    // in the commands take no context object: Qt 6.4 asserts when a context
    // is gone by the time its future finishes (a scan still running while
    // the program stops). Everything runs on the one event-loop thread, and
    // the QPointer guards stand in for the context.
    QPointer<DebugCommandBus> self(this);
    // The shared promise lets each continuation below hand the final envelope to the caller's
    // future, whichever branch runs.
    auto promise = std::make_shared<QPromise<boost::json::object>>();
    promise->start();
    QFuture<boost::json::object> result = promise->future();
    pending
        .then([self, name, args, startMs, startedAt, promise](boost::json::object answer) {
            // The bus was destroyed while the handler worked: nothing can be logged, so the caller
            // gets a fixed "bus_gone" failure.
            if (!self) {
                promise->addResult(boost::json::object{{"ok", false}, {"error", "bus_gone"}});
                promise->finish();
                return;
            }
            auto env = self->envelope(name, startedAt, answer);
            self->log(name, args, env, startMs, startedAt);
            promise->addResult(std::move(env));
            promise->finish();
        })
        .onFailed([self, name, args, startMs, startedAt, promise](const std::exception &e) {
            auto env = self ? self->failure(name, errorText(e)) : boost::json::object{{"ok", false}};
            if (self)
                self->log(name, args, env, startMs, startedAt);
            promise->addResult(std::move(env));
            promise->finish();
        })
        .onFailed([self, name, args, startMs, startedAt, promise]() {
            auto env = self ? self->failure(name, QStringLiteral("command failed"))
                            : boost::json::object{{"ok", false}};
            if (self)
                self->log(name, args, env, startMs, startedAt);
            promise->addResult(std::move(env));
            promise->finish();
        })
        .onCanceled([self, name, args, startMs, startedAt, promise]() {
            auto env = self ? self->failure(name, QStringLiteral("command canceled"))
                            : boost::json::object{{"ok", false}};
            if (self)
                self->log(name, args, env, startMs, startedAt);
            promise->addResult(std::move(env));
            promise->finish();
        });
    return result;
}

} // namespace tallowick
