/*
 * Registers the program's built-in commands on the command bus: tab and vault queries, moving
 * packages, sprints, sync status and actions, and workflows that chain other commands. Each
 * handler looks up its service through the bus's registry on every call, and registryOf throws
 * when the bus has none, which run() turns into a failure envelope. Most handlers answer with a
 * future that is already finished; the sync handlers answer when their service's future does. The
 * workflows call back into the bus with runNow, so every inner step is itself run, refreshed and
 * logged. registerAll clears the bus first, then registers the groups in a fixed order.
 */
#include "debugcommands.h"

#include "database/noterepository.h"
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "debug/debugcommandbus.h"
#include "debug/debughttpserver.h"
#include "debug/stickycommands.h"
#include "home/intstate.h"
#include "home/tabmeta.h"
#include "moving/movingpackage.h"
#include "moving/movingrepository.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"
#include "util/json.h"

#include <QDateTime>
#include <QPointer>
#include <QSysInfo>

#include <algorithm>
#include <stdexcept>

namespace tallowick {

namespace {

using Args = DebugCommandBus::Args;
using Answer = QFuture<boost::json::object>;

boost::json::string js(const QString &s)
{
    return json::fromQString(s);
}

QString text(const Args &args, std::initializer_list<const char *> names, const QString &fallback = QString())
{
    return DebugCommandBus::textArg(args, names, fallback);
}

std::optional<qint64> number(const Args &args, std::initializer_list<const char *> names)
{
    return DebugCommandBus::intArg(args, names);
}

Answer ok(boost::json::object o)
{
    return DebugCommandBus::ready(std::move(o));
}

// Its answer carries "ok": false, which the bus's envelope keeps over its own true.
Answer error(const char *message)
{
    return DebugCommandBus::errorAnswer(QString::fromLatin1(message));
}

// Throwing rather than returning null lets run() report the call as a failure envelope.
ServiceRegistry &registryOf(DebugCommandBus &bus)
{
    if (!bus.registry())
        throw std::runtime_error("the command bus has no service registry");
    return *bus.registry();
}

// One entry per tab index from 0 to kTabCount − 1; labels are added only when asked, which
// tab.list does and the bad_tab answer does not.
boost::json::array tabsJson(bool withLabel)
{
    boost::json::array tabs;
    const auto &all = homeTabs();
    for (int i = 0; i < kTabCount; ++i) {
        boost::json::object t;
        t["index"] = i;
        t["id"] = js(all[size_t(i)].id);
        if (withLabel)
            t["label"] = js(all[size_t(i)].label);
        tabs.push_back(std::move(t));
    }
    return tabs;
}

// Pieces that do not parse are dropped, not kept as zero: "1, x,3" gives [1, 3], so later values
// move up a position.
QList<qint64> intList(const QString &text)
{
    QList<qint64> out;
    for (const QString &piece : text.split(u',')) {
        bool parsed = false;
        const qint64 v = piece.trimmed().toLongLong(&parsed);
        if (parsed)
            out.append(v);
    }
    return out;
}

QString envelopeText(const boost::json::object &o)
{
    return QString::fromStdString(json::compact(o));
}

// Empty when the key is missing or not a JSON string.
QString jsonText(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? json::toQString(v->get_string()) : QString();
}

// Only a JSON boolean true counts; a missing key, a string or a number all count as not ok.
bool isOk(const boost::json::object &o)
{
    const auto *v = o.if_contains("ok");
    return v && v->is_bool() && v->get_bool();
}

// Inner calls of the workflows are synchronous commands; a workflow never
// waits on the event loop.
boost::json::object runNow(DebugCommandBus &bus, const QString &name, const Args &args = {})
{
    // run() returns a finished future only for handlers that answer at once. A sync handler would
    // still be pending, so this throws instead of blocking the workflow.
    QFuture<boost::json::object> f = bus.run(name, args);
    if (!f.isFinished())
        throw std::runtime_error(("command " + name + " did not answer at once").toStdString());
    return f.result();
}

void registerVaultCommands(DebugCommandBus &bus)
{
    // Sample call lines that the help command returns as its "examples".
    static const char *kExamples[] = {"tab?id=moving",
                                      "moving.seed",
                                      "moving.create_bin?number=1",
                                      "moving.add_item?uuid=...&text=blender",
                                      "sprints.create?name=Deep+Work",
                                      "sprints.add_item?uuid=...&note=...&minutes=15",
                                      "sprints.set_duration?uuid=...&index=0&minutes=25",
                                      "sprints.set_durations?uuid=...&default_minutes=10",
                                      "sync.easy_lan",
                                      "workflow.smoke",
                                      "workflow.moving_pack"};

    bus.registerCommand(QStringLiteral("health"), [&bus](const Args &) {
        auto &reg = registryOf(bus);
        // The tab index comes from the shell provider and is reported as is, while tabId below
        // clamps it into range, so an out-of-range index still yields an id.
        const int tab = reg.read(shellTabIndexProvider).value();
        qint64 live = 0;
        for (const auto &n : reg.database().allNotes())
            live += n->tombstone ? 0 : 1;
        auto *server = DebugHttpServer::current();
        boost::json::object o;
        o["service"] = "tallowick-api";
        o["api"] = DebugHttpServer::kApiName;
        o["version"] = TALLOWICK_VERSION;
        o["apiEnabled"] = true;
        // Reports false when no HTTP server exists.
        o["tokenRequired"] = server ? server->tokenRequired() : false;
        o["platform"] = js(QSysInfo::kernelType().toLower());
        o["isWeb"] = false;
        o["tab"] = tab;
        o["tabId"] = js(homeTabs()[size_t(std::clamp(tab, 0, kTabCount - 1))].id);
        o["notes"] = live;
        o["commands"] = bus.commandNames().size();
        o["programmable"] = true;
        return ok(std::move(o));
    });

    bus.registerCommand(QStringLiteral("help"), [&bus](const Args &) {
        boost::json::array examples;
        for (const char *e : kExamples)
            examples.emplace_back(e);
        return ok(
            {{"commands", json::fromStringList(bus.commandNames())}, {"examples", std::move(examples)}});
    });

    bus.registerCommand(QStringLiteral("log"), [&bus](const Args &) {
        return ok({{"entries", bus.logEntries()}});
    });

    // When an "index" argument is given, only it is used: "index=abc" never falls back to id and
    // ends in bad_tab.
    bus.registerCommand(QStringLiteral("tab"), [&bus](const Args &args) {
        std::optional<int> index;
        const QString indexText = text(args, {"index"});
        if (!indexText.isEmpty()) {
            // The range check comes before the int cast so a large 64-bit value cannot wrap into a
            // valid index.
            if (auto n = number(args, {"index"}); n && *n >= INT_MIN && *n <= INT_MAX)
                index = int(*n);
        } else {
            const QString id = text(args, {"id", "tab"});
            if (!id.isEmpty())
                index = shellTabIndexForId(id);
        }
        if (!index || *index < 0 || *index >= kTabCount) {
            // This answer's "ok": false makes the whole envelope a failure while still listing the
            // valid tabs.
            return ok({{"ok", false}, {"error", "bad_tab"}, {"tabs", tabsJson(false)}});
        }
        // Moving the shell happens through the provider's value; the answer repeats the chosen
        // tab's id and label.
        registryOf(bus).read(shellTabIndexProvider).setValue(*index);
        const TabMeta &tab = homeTabs()[size_t(*index)];
        return ok({{"index", *index}, {"id", js(tab.id)}, {"label", js(tab.label)}});
    });

    bus.registerCommand(QStringLiteral("tab.list"), [&bus](const Args &) {
        return ok(
            {{"tabs", tabsJson(true)}, {"current", registryOf(bus).read(shellTabIndexProvider).value()}});
    });

    bus.registerCommand(QStringLiteral("vault.stats"), [&bus](const Args &) {
        auto &db = registryOf(bus).database();
        const auto notes = db.allNotes();
        // notes_total counts tombstones too; moving_packages and dirty are counted only among live
        // notes.
        qint64 live = 0, moving = 0, dirty = 0;
        for (const auto &n : notes) {
            if (n->tombstone)
                continue;
            ++live;
            moving += n->isMovingPackage() ? 1 : 0;
            dirty += n->dirty ? 1 : 0;
        }
        return ok({{"notes_total", notes.size()},
                   {"notes_live", live},
                   {"moving_packages", moving},
                   {"dirty", dirty},
                   {"folders", db.allFolders().size()},
                   {"revision", db.revision()}});
    });

    bus.registerCommand(QStringLiteral("notes.create"), [&bus](const Args &args) {
        // Missing title or body falls back to fixed debug texts; the note goes through the note
        // repository, not straight to the vault.
        auto note = std::make_shared<Note>(
            Note::create(text(args, {"title"}, QStringLiteral("Debug note")),
                         text(args, {"body"}, QStringLiteral("created by debug API"))));
        registryOf(bus).read(noteRepositoryProvider).upsert(note);
        return ok({{"uuid", js(note->uuid)}, {"title", js(note->title)}});
    });

    bus.registerCommand(QStringLiteral("notes.list"), [&bus](const Args &args) {
        // A limit that is absent or not an integer falls back to 20; a negative one throws, which
        // becomes a failure envelope.
        const qint64 limit = number(args, {"limit"}).value_or(20);
        if (limit < 0)
            throw std::invalid_argument("limit must not be negative");
        // Only the exact text "1" includes moving packages.
        const bool includeMoving = text(args, {"include_moving"}) == QLatin1String("1");
        const auto notes = registryOf(bus).read(noteRepositoryProvider).getAll(includeMoving);
        boost::json::array list;
        for (qsizetype i = 0; i < notes.size() && i < limit; ++i) {
            const auto &n = notes[i];
            list.push_back(boost::json::object{{"uuid", js(n->uuid)},
                                               {"title", js(n->displayTitle())},
                                               {"kind", js(n->kind)},
                                               {"dirty", n->dirty}});
        }
        // "count" is every note the repository returned, even when "notes" holds fewer because of
        // the limit.
        return ok({{"count", notes.size()}, {"notes", std::move(list)}});
    });
}

void registerMovingCommands(DebugCommandBus &bus)
{
    // The repository is looked up again on each call, so a handler never holds one across calls.
    auto repo = [&bus]() -> MovingRepository & { return registryOf(bus).read(movingRepositoryProvider); };

    bus.registerCommand(QStringLiteral("moving.seed"), [repo](const Args &) {
        // "created" is what seedTwelve reports; "roots" is the count after seeding.
        const int created = repo().seedTwelve();
        return ok({{"created", created}, {"roots", repo().rootCount()}});
    });

    bus.registerCommand(QStringLiteral("moving.create_bin"), [repo](const Args &args) {
        // A missing or non-integer "number" is passed on as empty, leaving the choice of number to
        // the repository.
        const MovingPackage p =
            repo().createRoot(QStringLiteral("bin"), number(args, {"number"}), text(args, {"room"}));
        return ok({{"uuid", js(p.uuid())}, {"path_index", js(p.pathIndex())}, {"number", p.number()}});
    });

    bus.registerCommand(QStringLiteral("moving.create_tote"), [repo](const Args &args) {
        const MovingPackage p =
            repo().createRoot(QStringLiteral("tote"), number(args, {"number"}), text(args, {"room"}));
        return ok({{"uuid", js(p.uuid())}, {"path_index", js(p.pathIndex())}});
    });

    bus.registerCommand(QStringLiteral("moving.nest"), [repo](const Args &args) {
        // "parent" is read first, then "uuid"; the nest kind defaults to "bag".
        const QString parent = text(args, {"parent", "uuid"});
        if (parent.isEmpty())
            return error("parent required");
        const MovingPackage p =
            repo().addNest(text(args, {"kind"}, QStringLiteral("bag")), parent, text(args, {"name"}));
        return ok({{"uuid", js(p.uuid())}, {"path_index", js(p.pathIndex())}, {"kind", js(p.packageKind())}});
    });

    bus.registerCommand(QStringLiteral("moving.add_item"), [repo](const Args &args) {
        const QString uuid = text(args, {"uuid"});
        const QString item = text(args, {"text", "item"});
        if (uuid.isEmpty() || item.isEmpty())
            return error("uuid and text required");
        repo().addItem(uuid, item);
        // The package is read back after adding; if it cannot be found, "items" is an empty list.
        const auto p = repo().byUuid(uuid);
        return ok({{"uuid", js(uuid)}, {"items", json::fromStringList(p ? p->items() : QStringList())}});
    });

    bus.registerCommand(QStringLiteral("moving.list"), [repo](const Args &) {
        boost::json::array roots;
        for (const MovingPackage &p : repo().allRoots()) {
            // "nests" counts the direct children the repository returns for the root.
            roots.push_back(boost::json::object{{"uuid", js(p.uuid())},
                                                {"path_index", js(p.pathIndex())},
                                                {"kind", js(p.packageKind())},
                                                {"items", p.items().size()},
                                                {"nests", repo().childrenOf(p.uuid()).size()},
                                                {"status", js(p.status())}});
        }
        return ok({{"roots", std::move(roots)}});
    });

    bus.registerCommand(QStringLiteral("moving.search"), [repo](const Args &args) {
        const QString q = text(args, {"q", "query"});
        boost::json::array hits;
        const auto found = repo().search(q);
        // At most 30 hits are returned, in the order search gives them.
        for (qsizetype i = 0; i < found.size() && i < 30; ++i) {
            const MovingPackage &p = found[i];
            hits.push_back(boost::json::object{{"uuid", js(p.uuid())},
                                               {"path_index", js(p.pathIndex())},
                                               {"items", json::fromStringList(p.items())}});
        }
        return ok({{"q", js(q)}, {"hits", std::move(hits)}});
    });

    bus.registerCommand(QStringLiteral("moving.seal"), [repo](const Args &args) {
        const QString uuid = text(args, {"uuid"});
        if (uuid.isEmpty())
            return error("uuid required");
        repo().seal(uuid);
        const auto p = repo().byUuid(uuid);
        // "status" is null when the sealed uuid no longer resolves to a package.
        return ok({{"uuid", js(uuid)},
                   {"status", p ? boost::json::value(js(p->status())) : boost::json::value(nullptr)}});
    });
}

void registerSprintCommands(DebugCommandBus &bus)
{
    auto repo = [&bus]() -> SprintRepository & { return registryOf(bus).read(sprintRepositoryProvider); };
    // Every sprint answer uses the repository's summary of the sprint as the whole answer object.
    auto summary = [](const SprintPtr &s) { return ok(SprintRepository::toSummary(*s)); };

    bus.registerCommand(QStringLiteral("sprints.list"), [repo](const Args &) {
        boost::json::array list;
        const auto all = repo().getAll();
        for (const auto &s : all)
            list.push_back(SprintRepository::toSummary(*s));
        return ok({{"count", all.size()}, {"sprints", std::move(list)}});
    });

    bus.registerCommand(QStringLiteral("sprints.create"), [repo, summary](const Args &args) {
        return summary(repo().create(text(args, {"name"}, QStringLiteral("Sprint"))));
    });

    bus.registerCommand(QStringLiteral("sprints.get"), [repo, summary](const Args &args) {
        const QString uuid = text(args, {"uuid", "id"});
        if (uuid.isEmpty())
            return error("uuid required");
        const SprintPtr s = repo().getByUuid(uuid);
        return s ? summary(s) : error("not_found");
    });

    bus.registerCommand(QStringLiteral("sprints.add_item"), [repo, summary](const Args &args) {
        const QString uuid = text(args, {"uuid", "sprint"});
        const QString note = text(args, {"note", "noteUuid", "note_uuid"});
        if (uuid.isEmpty() || note.isEmpty())
            return error("uuid and note required");
        // Seconds and minutes are passed through as given; either may be empty.
        const SprintPtr s = repo().addItem(uuid, note,
                                           {.durationSeconds = number(args, {"seconds", "durationSeconds"}),
                                            .durationMinutes = number(args, {"minutes"})});
        return s ? summary(s) : error("sprint_not_found");
    });

    bus.registerCommand(QStringLiteral("sprints.set_duration"), [repo, summary](const Args &args) {
        const QString uuid = text(args, {"uuid", "sprint"});
        if (uuid.isEmpty())
            return error("uuid required");
        const auto minutes = number(args, {"minutes"});
        const auto seconds = number(args, {"seconds", "durationSeconds"});
        // Both a duration and a target are required; a given note uuid and index are both passed,
        // and the repository decides between them.
        if (!minutes && !seconds)
            return error("minutes or seconds required");
        const auto index = number(args, {"index"});
        const QString note = text(args, {"note", "noteUuid", "note_uuid"});
        if (!index && note.isEmpty())
            return error("index or note required");
        SprintItemDurationChange change;
        change.index = index;
        if (!note.isEmpty())
            change.noteUuid = note;
        change.durationSeconds = seconds;
        change.durationMinutes = minutes;
        const SprintPtr s = repo().setItemDuration(uuid, change);
        return s ? summary(s) : error("not_found_or_bad_index");
    });

    bus.registerCommand(QStringLiteral("sprints.set_durations"), [repo, summary](const Args &args) {
        const QString uuid = text(args, {"uuid", "sprint"});
        if (uuid.isEmpty())
            return error("uuid required");
        SprintDurationsChange change;
        const QString indices = text(args, {"indices", "index"});
        const QString seconds = text(args, {"seconds", "durations"});
        // The per-item lists are set only when both "indices" and "seconds" are given; otherwise
        // only the defaults apply.
        if (!indices.isEmpty() && !seconds.isEmpty()) {
            change.indices = intList(indices);
            change.seconds = intList(seconds);
        }
        // "minutes" is an alias for default_minutes here, unlike sprints.set_duration where it
        // sets one item.
        change.defaultMinutes = number(args, {"default_minutes", "minutes"});
        change.defaultSeconds = number(args, {"default_seconds"});
        const SprintPtr s = repo().setDurations(uuid, change);
        return s ? summary(s) : error("sprint_not_found");
    });

    bus.registerCommand(QStringLiteral("sprints.remove_item"), [repo, summary](const Args &args) {
        const QString uuid = text(args, {"uuid", "sprint"});
        const auto index = number(args, {"index"});
        if (uuid.isEmpty() || !index)
            return error("uuid and index required");
        const SprintPtr s = repo().removeItem(uuid, *index);
        return s ? summary(s) : error("not_found_or_bad_index");
    });

    bus.registerCommand(QStringLiteral("sprints.delete"), [repo](const Args &args) {
        const QString uuid = text(args, {"uuid", "id"});
        if (uuid.isEmpty())
            return error("uuid required");
        // The answer reports the uuid as deleted without checking that a sprint had it.
        repo().remove(uuid);
        return ok({{"deleted", js(uuid)}});
    });
}

// The sync status object; the advertised address is looked up afresh.
QFuture<boost::json::object> syncStatus(DebugCommandBus &bus)
{
    auto &reg = registryOf(bus);
    SyncService &sync = reg.read(syncServiceProvider);
    // The port is read from settings when the command runs; the IPv4 address is looked up afresh
    // each time.
    const qint64 port = reg.read(settingsServiceProvider).lanPort();
    // The guard checks that the sync service still exists when the address lookup finishes; if
    // not, the throw fails the future and the bus reports it.
    QPointer<SyncService> guard(&sync);
    return sync.localIpv4().then([guard, port](std::optional<QString> ip) {
        boost::json::object o;
        if (!guard)
            throw std::runtime_error("sync service is gone");
        SyncService &s = *guard;
        auto optional = [](const std::optional<QString> &v) {
            return v ? boost::json::value(js(*v)) : boost::json::value(nullptr);
        };
        // An empty address counts as none, so the advertise, advertise_ip, discover_url and
        // ws_hint fields are all null together.
        const bool hasIp = ip && !ip->isEmpty();
        auto withIp = [&](const QString &pattern) {
            // The pattern takes the address as %1 and the port as %2.
            return hasIp ? boost::json::value(js(pattern.arg(*ip).arg(port))) : boost::json::value(nullptr);
        };
        o["state"] = js(syncConnectionStateName(s.state()));
        o["message"] = optional(s.message());
        o["connected"] = s.isConnected();
        o["hosting"] = s.isHosting();
        o["peer"] = optional(s.peerName());
        o["endpoint"] = optional(s.endpoint());
        o["transport"] = js(s.transport());
        // Only the number of nearby devices is reported, not the devices.
        o["nearby"] = s.nearby().size();
        o["advertise"] = withIp(QStringLiteral("%1:%2"));
        o["advertise_ip"] = hasIp ? boost::json::value(js(*ip)) : boost::json::value(nullptr);
        o["lan_port"] = port;
        o["discover_url"] = withIp(QStringLiteral("http://%1:%2/discover"));
        o["ws_hint"] = withIp(QStringLiteral("ws://%1:%2/ws"));
        return o;
    });
}

void registerSyncCommands(DebugCommandBus &bus)
{
    auto sync = [&bus]() -> SyncService & { return registryOf(bus).read(syncServiceProvider); };

    // Status answers only once the address lookup finishes, so this command always goes through
    // the bus's pending path.
    bus.registerCommand(QStringLiteral("sync.status"), [&bus](const Args &) { return syncStatus(bus); });

    bus.registerCommand(QStringLiteral("sync.bootstrap"), [&bus, sync](const Args &) {
        // The bus may be destroyed before bootstrap finishes; the guard turns that into a thrown
        // error instead of a dangling reference.
        QPointer<DebugCommandBus> guard(&bus);
        return sync()
            .bootstrap()
            .then([guard]() {
                if (!guard)
                    throw std::runtime_error("command bus is gone");
                return syncStatus(*guard);
            })
            .unwrap();
    });

    bus.registerCommand(QStringLiteral("sync.easy_lan"), [&bus, sync](const Args &) {
        QPointer<DebugCommandBus> guard(&bus);
        return sync()
            .easyLanCatchUp()
            .then([guard](QString message) {
                if (!guard)
                    throw std::runtime_error("command bus is gone");
                return syncStatus(*guard).then([message](boost::json::object status) {
                    // The catch-up's own result text stays under
                    // "message"; the status line it would be replaced
                    // by is still in "sync.status".
                    boost::json::object o{{"message", js(message)}};
                    for (const auto &kv : status) {
                        // Every status field except "message" is copied after the catch-up text,
                        // so that text is the one kept.
                        if (kv.key() != "message")
                            o[kv.key()] = kv.value();
                    }
                    return o;
                });
            })
            .unwrap();
    });

    bus.registerCommand(QStringLiteral("sync.scan"), [sync](const Args &) {
        // Only the peer list is used, not the bus, so no guard is needed; each endpoint is written
        // as host:port.
        return sync().scanLan().then([](QList<DiscoveryAdvertisement> peers) {
            boost::json::array list;
            for (const auto &p : peers) {
                list.push_back(
                    boost::json::object{{"deviceId", js(p.deviceId)},
                                        {"name", js(p.deviceName)},
                                        {"endpoint", js(QStringLiteral("%1:%2").arg(p.host).arg(p.port))},
                                        {"vaultId", js(p.vaultId)}});
            }
            return boost::json::object{{"count", peers.size()}, {"peers", std::move(list)}};
        });
    });
}

void registerWorkflows(DebugCommandBus &bus)
{
    bus.registerCommand(QStringLiteral("workflow.smoke"), [&bus](const Args &) {
        boost::json::array steps;
        // Each step's envelope is copied into the steps list under its label; the first step that
        // is not ok throws, so the command fails with that step's envelope in the error text and
        // the collected steps are not returned.
        auto step = [&](const char *label, const QString &command, const Args &args) {
            boost::json::object env = runNow(bus, command, args);
            boost::json::object entry{{"step", label}};
            for (const auto &kv : env)
                entry[kv.key()] = kv.value();
            steps.push_back(entry);
            if (!isOk(env))
                throw std::runtime_error(QStringLiteral("smoke failed at %1: %2")
                                             .arg(QLatin1String(label), envelopeText(env))
                                             .toStdString());
            return env;
        };
        step("tab.notes", QStringLiteral("tab"), {{"id", "notes"}});
        // The current milliseconds in the title make each smoke note distinct.
        step("notes.create", QStringLiteral("notes.create"),
             {{"title", QStringLiteral("Smoke %1").arg(QDateTime::currentMSecsSinceEpoch())},
              {"body", "debug workflow"}});
        step("tab.moving", QStringLiteral("tab"), {{"id", "moving"}});
        const auto bin = step("moving.create_bin", QStringLiteral("moving.create_bin"), {});
        const QString binUuid = jsonText(bin, "uuid");
        // The item and nest steps run only when the bin answer carries a uuid string.
        if (const auto *u = bin.if_contains("uuid"); u && u->is_string()) {
            step("moving.add_item", QStringLiteral("moving.add_item"),
                 {{"uuid", binUuid}, {"text", "smoke-item"}});
            step("moving.nest", QStringLiteral("moving.nest"),
                 {{"parent", binUuid}, {"kind", "bag"}, {"name", "SmokeBag"}});
        }
        step("vault.stats", QStringLiteral("vault.stats"), {});
        step("tab.knowledge", QStringLiteral("tab"), {{"id", "knowledge"}});
        // The tab id "more" is the one this step switches to under the label tab.settings.
        step("tab.settings", QStringLiteral("tab"), {{"id", "more"}});
        // "passed" equals the number of steps run, since any failing step throws first.
        const auto count = steps.size();
        return ok({{"steps", std::move(steps)}, {"passed", count}});
    });

    bus.registerCommand(QStringLiteral("workflow.moving_pack"), [&bus](const Args &args) {
        // These steps do not check "ok"; a failing inner command still shows in the log and in the
        // answers returned.
        runNow(bus, QStringLiteral("tab"), {{"id", "moving"}});
        const auto bin = runNow(bus, QStringLiteral("moving.create_bin"),
                                {{"room", text(args, {"room"}, QStringLiteral("Debug"))}});
        const QString binUuid = jsonText(bin, "uuid");
        // Items are split on commas and trimmed; an empty piece such as the middle of "a,,b" is
        // still sent, and add_item answers it with its error.
        for (const QString &piece : text(args, {"items"}, QStringLiteral("item-a,item-b")).split(u','))
            runNow(bus, QStringLiteral("moving.add_item"), {{"uuid", binUuid}, {"text", piece.trimmed()}});
        const auto nest =
            runNow(bus, QStringLiteral("moving.nest"),
                   {{"parent", binUuid}, {"kind", text(args, {"nest_kind"}, QStringLiteral("ziplock"))}});
        const QString nestUuid = jsonText(nest, "uuid");
        // The nested item is added only when the nest answer carried a uuid.
        if (!nestUuid.isEmpty())
            runNow(bus, QStringLiteral("moving.add_item"),
                   {{"uuid", nestUuid}, {"text", text(args, {"nest_item"}, QStringLiteral("nested-item"))}});
        const auto list = runNow(bus, QStringLiteral("moving.list"));
        return ok({{"bin", bin}, {"nest", nest}, {"list", list}});
    });
}

} // namespace

void DebugCommands::registerAll(DebugCommandBus &bus)
{
    // Clearing first means calling registerAll again leaves one set of commands.
    bus.clearCommands();
    registerVaultCommands(bus);
    registerMovingCommands(bus);
    registerSprintCommands(bus);
    registerSyncCommands(bus);
    registerWorkflows(bus);
    // Registered last, sticky commands replace any earlier command of the same name, since
    // registerCommand swaps handlers in place.
    StickyCommands::registerAll(bus);
}

} // namespace tallowick
