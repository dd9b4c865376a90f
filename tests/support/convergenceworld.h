/*
 * Drives three SyncDevice services through a seeded random schedule and checks that they end up
 * holding the same vault. Each device gets a Link that hands its outgoing text to post, which
 * copies it onto one shared wire list for every peer whose pair is up; deliverOne and deliver take
 * messages off that list and feed them to the receiver's handleIncoming. The as helper sets which
 * device is acting, and the override clock reads that choice, so each device sees the shared base
 * time plus its own skew. While delivering, deliver records replaced note text and the receiver's
 * acknowledgements; settleAndCheck drains the wire, repeats full dumps until nothing changes, and
 * then checks those records on every device. Construct the world, call run once, then read log for
 * the schedule.
 */
#pragma once

#include "models/notekind.h"
#include "sync/synclink.h"
#include "sync/syncwire.h"
#include "syncdevice.h"
#include "util/clockoverride.h"
#include "util/isotime.h"
#include "util/json.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// Three devices of one vault, played in one process from a seed: local
// writes, links between pairs going down and up, skewed clocks, and messages
// that arrive late, out of order or twice. Every device is a real sync
// service on its own vault; only the wire between them is the world's, and
// it carries exactly the text the services send. run() plays a schedule,
// reconnects everything, repeats catch-ups until nothing changes, and
// returns what is wrong with the result (empty when nothing is).
class ConvergenceWorld
{
public:
    // Sizes every per-device array and the link matrix; every loop over devices and pairs is
    // bounded by it.
    static constexpr int kDevices = 3;

    // A zero seed is replaced by a fixed nonzero constant, because the xorshift generator would
    // otherwise return zero forever. The clock lambda reads m_base and the skew of m_current each
    // time it is called, so the time a device sees depends on which device as() has made current.
    explicit ConvergenceWorld(quint64 seed, int operations)
        : m_state(seed ? seed : 0x9e3779b97f4a7c15ULL)
        , m_operations(operations)
        , m_clock([this] { return m_base + std::chrono::milliseconds(m_skewMs[size_t(m_current)]); })
    {
        const QStringList names{QStringLiteral("Study Desktop"), QStringLiteral("Kitchen Laptop"),
                                QStringLiteral("Travel Tablet")};
        for (int d = 0; d < kDevices; ++d) {
            // Device 0 creates the vault, and devices 1 and 2 are built with its identity, so all
            // three share one vault; this relies on device 0 being built in the first iteration.
            m_devices[size_t(d)] = std::make_unique<SyncDevice>(
                names[d], QString(),
                d == 0 ? std::nullopt
                       : std::optional<tallowick::VaultIdentity>(m_devices[0]->identity->vault()));
            m_links[size_t(d)] = std::make_unique<Link>(*this, d);
            // The world owns the link and passes the service a plain pointer to it.
            m_devices[size_t(d)]->sync->setLink(m_links[size_t(d)].get());
        }
        // The folder ids are drawn after device setup, so for a given seed they are always the
        // same three values.
        for (int f = 0; f < 3; ++f)
            m_folders.append(uuidFromRng());
    }

    // m_links is declared after m_devices, so the links are destroyed first; clearing each
    // service's link beforehand means no service holds a pointer to a destroyed link while the
    // devices are torn down.
    ~ConvergenceWorld()
    {
        for (auto &d : m_devices)
            d->sync->setLink(nullptr);
    }

    // The schedule as played, one step per line, for the failure message.
    QStringList log() const { return m_log; }

    // Each operation is followed by zero to two deliveries, so messages can pile up on the wire
    // between steps. An empty result means every check passed.
    QStringList run()
    {
        for (int i = 0; i < m_operations; ++i) {
            step();
            const int deliveries = int(below(3));
            for (int k = 0; k < deliveries; ++k)
                deliverOne();
        }
        return settleAndCheck();
    }

private:
    // from and to are device indices, and text is exactly the encoded string the sender produced.
    struct Message
    {
        int from;
        int to;
        QString text;
    };

    // A note's state just before a merge replaced its title or body; settleAndCheck expects
    // exactly one matching conflict copy of it on each device.
    struct LostVersion
    {
        QString uuid;
        qint64 version;
        QString title;
        QString body;
        QString displayTitle;
    };

    // Open while at least one pair involving this device is up; sending goes through post, which
    // fans the text out to each connected peer.
    class Link : public tallowick::SyncLink
    {
    public:
        Link(ConvergenceWorld &world, int self)
            : m_world(world)
            , m_self(self)
        {}
        bool isOpen() const override
        {
            for (int d = 0; d < kDevices; ++d)
                if (d != m_self && m_world.m_up[size_t(m_self)][size_t(d)])
                    return true;
            return false;
        }
        void sendText(const QString &text) override { m_world.post(m_self, text); }

    private:
        ConvergenceWorld &m_world;
        int m_self;
    };

    // A small generator of our own, so a seed replays the same schedule
    // with any compiler and standard library.
    quint64 next()
    {
        // A xorshift step: it is deterministic for a given state and stays nonzero as long as the
        // state starts nonzero.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // n must be nonzero. For example, below(3) yields 0, 1 or 2; every caller either passes a
    // fixed size or checks for an empty list first.
    quint64 below(quint64 n) { return next() % n; }
    // chance(25) is true for the 25 draws 0 to 24 of below(100).
    bool chance(int percent) { return below(100) < quint64(percent); }

    // Builds a version-4-shaped uuid from two draws: the 4 and 8 nibbles are fixed, and the rest
    // comes from bit fields of a and b, padded with zeros to 8, 4, 3, 3 and 12 hex digits.
    QString uuidFromRng()
    {
        const quint64 a = next();
        const quint64 b = next();
        return QStringLiteral("%1-%2-4%3-8%4-%5")
            .arg(a >> 32, 8, 16, QLatin1Char('0'))
            .arg((a >> 16) & 0xffff, 4, 16, QLatin1Char('0'))
            .arg(a & 0xfff, 3, 16, QLatin1Char('0'))
            .arg((b >> 48) & 0xfff, 3, 16, QLatin1Char('0'))
            .arg(b & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
    }

    QString word()
    {
        static const QStringList words{QStringLiteral("milk"), QStringLiteral("tape"),
                                       QStringLiteral("lamp"), QStringLiteral("plan"),
                                       QStringLiteral("box"),  QStringLiteral("call mum"),
                                       QStringLiteral("ünï"),  QStringLiteral("")};
        return words[qsizetype(below(quint64(words.size())))];
    }

    SyncDevice &device(int d) { return *m_devices[size_t(d)]; }

    // Only peers whose pair is up at send time get a copy; text sent toward a down pair is
    // dropped. Replies from the device currently receiving a delivery are also kept so deliver can
    // scan them for acknowledgements.
    void post(int from, const QString &text)
    {
        for (int d = 0; d < kDevices; ++d)
            if (d != from && m_up[size_t(from)][size_t(d)])
                m_wire.append(Message{from, d, text});
        if (m_delivering == from)
            m_sentWhileDelivering.append(text);
    }

    // Runs fn as device d does: its clock, its writes, its sends.
    template<class F>
    auto as(int d, F fn)
    {
        // Restore puts the previous device back in its destructor, so m_current is restored even
        // if fn throws; nested calls unwind in order. The function returns whatever fn returns.
        const int before = m_current;
        m_current = d;
        struct Restore
        {
            int &current;
            int value;
            ~Restore() { current = value; }
        } restore{m_current, before};
        return fn(device(d));
    }

    void advanceClock()
    {
        // Zero appears twice, so many steps share a timestamp and equal times get exercised; the
        // largest jump is one second.
        static const int steps[] = {0, 0, 1, 7, 250, 1000};
        m_base += std::chrono::milliseconds(steps[below(std::size(steps))]);
    }

    // Live notes of device d that a person would edit: conflict copies are
    // read and deleted, not edited.
    QList<tallowick::NotePtr> editable(int d, bool includeCopies)
    {
        QList<tallowick::NotePtr> out;
        for (const auto &n : device(d).db->allNotes())
            if (!n->tombstone && (includeCopies || n->kind != QLatin1String("conflict")))
                out.append(n);
        return out;
    }

    // The roll splits as 0–17 create, 18–49 edit or delete, 50–55 delete including conflict
    // copies, 56–75 toggle a pair's link, 76–83 change this device's clock skew, and 84–99 a burst
    // of deliveries.
    void step()
    {
        advanceClock();
        const int d = int(below(kDevices));
        const int roll = int(below(100));
        const QString who = QStringLiteral("dev%1").arg(d);
        if (roll < 18) {
            const QList<tallowick::NotePtr> parents = editable(d, false);
            // The uuid is overwritten from the generator so that a seed replays the same uuids.
            auto note = std::make_shared<tallowick::Note>(tallowick::Note::create(word(), word()));
            note->uuid = uuidFromRng();
            // One new note in four becomes a child of a random live note that is not a conflict
            // copy, when there is one.
            if (!parents.isEmpty() && chance(25))
                note->parentNoteId = parents[qsizetype(below(quint64(parents.size())))]->uuid;
            m_created.insert(note->uuid);
            as(d, [&](SyncDevice &dev) { dev.notes->upsert(note); });
            m_log.append(who + QStringLiteral(" create ") + note->uuid.left(8) +
                         (note->parentNoteId
                              ? QString(QStringLiteral(" under ") + note->parentNoteId->left(8))
                              : QString()));
            return;
        }
        if (roll < 56) {
            // Conflict copies are only picked on the delete-only rolls, where what is 5 and falls
            // to the default softDelete.
            const QList<tallowick::NotePtr> notes = editable(d, roll >= 50);
            if (notes.isEmpty()) {
                m_log.append(who + QStringLiteral(" idle"));
                return;
            }
            const QString uuid = notes[qsizetype(below(quint64(notes.size())))]->uuid;
            const int what = roll < 50 ? int(below(5)) : 5;
            const QString w = word();
            // Three times in ten the folder is cleared; otherwise it is one of the three seeded
            // folders.
            const QString folder = chance(30) ? QString() : m_folders[qsizetype(below(3))];
            as(d, [&](SyncDevice &dev) {
                switch (what) {
                case 0:
                    dev.notes->update(uuid, [&](tallowick::Note &n) { n.title = w; });
                    break;
                case 1:
                    dev.notes->update(uuid, [&](tallowick::Note &n) { n.body += QLatin1Char(' ') + w; });
                    break;
                case 2:
                    // The pin is flipped relative to this device's own current value, which may
                    // differ from the other devices' values.
                    dev.notes->setPinned(uuid, !dev.notes->getByUuid(uuid)->isPinned);
                    break;
                case 3:
                    dev.notes->update(uuid, [&](tallowick::Note &n) {
                        if (folder.isEmpty())
                            n.folderId.reset();
                        else
                            n.folderId = folder;
                    });
                    break;
                default:
                    dev.notes->softDelete(uuid);
                    break;
                }
            });
            // Indexed by what; 4 and 5 are both logged as delete.
            static const char *names[] = {"title", "body", "pin", "folder", "delete", "delete"};
            m_log.append(who + QLatin1Char(' ') + QLatin1String(names[what]) + QLatin1Char(' ') +
                         uuid.left(8) +
                         (what <= 1 ? QString(QStringLiteral(" \"") + w + QLatin1Char('"')) : QString()));
            return;
        }
        if (roll < 76) {
            // Adding 1 or 2 modulo 3 always picks a different device: for d = 2 and a draw of 1,
            // (2+1+1)%3 = 1.
            const int other = (d + 1 + int(below(kDevices - 1))) % kDevices;
            if (m_up[size_t(d)][size_t(other)])
                disconnectPair(d, other);
            else
                connectPair(d, other);
            return;
        }
        if (roll < 84) {
            static const int skews[] = {-3000, -1000, 0, 0, 1000, 3000};
            m_skewMs[size_t(d)] = skews[below(std::size(skews))];
            m_log.append(who + QStringLiteral(" clock %1 ms").arg(m_skewMs[size_t(d)]));
            return;
        }
        // A burst of traffic.
        const int n = 1 + int(below(6));
        for (int k = 0; k < n; ++k)
            deliverOne();
    }

    // Marks both directions up, then queues the opening requests of both sides directly on the
    // wire instead of through post: a asks for a full dump, and b asks for notes.
    void connectPair(int a, int b)
    {
        m_up[size_t(a)][size_t(b)] = m_up[size_t(b)][size_t(a)] = true;
        // The opening exchange: each side asks the other for a full dump.
        boost::json::object full;
        full.emplace("full", true);
        boost::json::object want;
        want.emplace("want", "notes");
        m_wire.append(Message{a, b, tallowick::syncwire::encode(QStringLiteral("sync_request"), full)});
        m_wire.append(Message{b, a, tallowick::syncwire::encode(QStringLiteral("sync_request"), want)});
        m_log.append(QStringLiteral("connect dev%1-dev%2").arg(a).arg(b));
    }

    void disconnectPair(int a, int b)
    {
        // Walking from the end keeps the unvisited indices valid across removeAt. Each message
        // between the pair is dropped with 70 % odds; the rest stay queued and are only delivered
        // once the pair is up again, because deliverOne skips down links.
        m_up[size_t(a)][size_t(b)] = m_up[size_t(b)][size_t(a)] = false;
        // What was on the wire is mostly lost; some of it turns up later
        // (a relay that held it), which a receiver must take like any other.
        int lost = 0;
        for (qsizetype i = m_wire.size() - 1; i >= 0; --i) {
            const Message &m = m_wire[i];
            if (((m.from == a && m.to == b) || (m.from == b && m.to == a)) && chance(70)) {
                m_wire.removeAt(i);
                ++lost;
            }
        }
        m_log.append(QStringLiteral("disconnect dev%1-dev%2 (%3 lost)").arg(a).arg(b).arg(lost));
    }

    bool linkUp(const Message &m) const { return m_up[size_t(m.from)][size_t(m.to)]; }

    // One message off the wire: mostly the oldest of some link, sometimes
    // any one (late), sometimes left on the wire to come again (twice).
    void deliverOne()
    {
        // Only messages on up links are eligible. 85 % of the time the random pick is replaced by
        // the first eligible message with the same sender and receiver, which is the oldest
        // because the wire only appends. 5 % of deliveries leave the message queued so that it
        // arrives again.
        QList<qsizetype> ready;
        for (qsizetype i = 0; i < m_wire.size(); ++i)
            if (linkUp(m_wire[i]))
                ready.append(i);
        if (ready.isEmpty())
            return;
        qsizetype pick = ready[qsizetype(below(quint64(ready.size())))];
        if (!chance(15)) {
            // The oldest message on the same link.
            for (const qsizetype i : std::as_const(ready))
                if (m_wire[i].from == m_wire[pick].from && m_wire[i].to == m_wire[pick].to) {
                    pick = i;
                    break;
                }
        }
        const Message m = m_wire[pick];
        const bool twice = chance(5);
        if (!twice)
            m_wire.removeAt(pick);
        deliver(m, twice);
    }

    using Snapshot = QHash<QString, tallowick::Note>;

    // Notes are copied by value, so later changes to the stored notes leave the snapshot intact.
    Snapshot snapshot(int d)
    {
        Snapshot out;
        for (const auto &n : device(d).db->allNotes())
            out.insert(n->uuid, *n);
        return out;
    }

    void deliver(const Message &m, bool twice = false)
    {
        std::string error;
        // An undecodable message is not handled, but it is still snapshotted and logged with an
        // empty event name.
        const auto envelope = tallowick::syncwire::decode(m.text, error);
        const QString event = envelope ? tallowick::syncwire::eventOf(*envelope) : QString();
        const Snapshot before = snapshot(m.to);
        // Set so that post collects whatever the receiver sends while handling this message.
        m_delivering = m.to;
        m_sentWhileDelivering.clear();
        if (envelope)
            as(m.to, [&](SyncDevice &dev) {
                dev.sync->handleIncoming(*envelope, tallowick::SyncService::Origin::host);
            });
        m_delivering = -1;
        const Snapshot after = snapshot(m.to);
        // A live note whose title or body a merge replaced: its text must
        // survive in a conflict copy.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const tallowick::Note &old = it.value();
            const auto now = after.constFind(it.key());
            if (old.tombstone || now == after.cend())
                continue;
            if (now->title != old.title || now->body != old.body)
                m_lost.append({old.uuid, old.version, old.title, old.body, old.displayTitle()});
        }
        // Only note_ack replies count; each acknowledged uuid must later exist on every device.
        for (const QString &sent : std::as_const(m_sentWhileDelivering)) {
            std::string err;
            const auto out = tallowick::syncwire::decode(sent, err);
            if (!out || tallowick::syncwire::eventOf(*out) != QLatin1String("note_ack"))
                continue;
            if (const auto *data = tallowick::syncwire::dataOf(*out))
                if (const auto *uuids = data->if_contains("uuids"); uuids && uuids->is_array())
                    for (const auto &u : uuids->get_array())
                        if (u.is_string())
                            m_acknowledged.insert(tallowick::json::toQString(u.get_string()));
        }
        if (m_logDeliveries)
            m_log.append(QStringLiteral("deliver dev%1->dev%2 %3%4")
                             .arg(m.from)
                             .arg(m.to)
                             .arg(event, twice ? QStringLiteral(" (again later)") : QString()));
    }

    // Every record as the vault keeps it, without the two device-local
    // fields (id, dirty), in uuid order.
    QStringList vaultForm(int d)
    {
        // Keyed by uuid, so values() comes out in uuid order and the lists of two devices can be
        // compared row by row.
        QMap<QString, QString> rows;
        for (const auto &n : device(d).db->allNotes()) {
            boost::json::object o = n->toJson();
            o.erase("id");
            o.erase("dirty");
            rows.insert(n->uuid, QString::fromStdString(tallowick::json::compact(o)));
        }
        return rows.values();
    }

    QStringList settleAndCheck()
    {
        m_log.append(QStringLiteral("-- settle --"));
        // Settle-phase deliveries are not logged, which keeps the failure message to the played
        // schedule.
        m_logDeliveries = false;
        // Reconnects every down pair, which also queues the opening requests in both directions.
        for (int a = 0; a < kDevices; ++a)
            for (int b = a + 1; b < kDevices; ++b)
                if (!m_up[size_t(a)][size_t(b)])
                    connectPair(a, b);
        // Conflict copies travel with the next full dump, so catch-ups are
        // repeated until a round changes nothing anywhere.
        constexpr int kMaxRounds = 8;
        QList<QStringList> previous;
        int rounds = 0;
        // Each round drains the wire in order, with no loss or duplicates, then fingerprints every
        // device. The first round always differs from the empty previous list, so at least two
        // drains run; all kMaxRounds rounds without a repeat is reported as a fault.
        for (; rounds < kMaxRounds; ++rounds) {
            while (!m_wire.isEmpty())
                deliver(m_wire.takeFirst());
            QList<QStringList> now;
            for (int d = 0; d < kDevices; ++d) {
                QStringList form = vaultForm(d);
                // Including the dirty count means a round that only clears dirty flags still
                // counts as a change.
                form.append(QString::number(device(d).dirtyCount()));
                now.append(form);
            }
            if (now == previous)
                break;
            previous = now;
            for (int d = 0; d < kDevices; ++d)
                as(d, [](SyncDevice &dev) {
                    dev.sync->pushFullNoteDump();
                    boost::json::object full;
                    full.emplace("full", true);
                    dev.sync->send(QStringLiteral("sync_request"), full);
                });
        }
        QStringList faults;
        if (rounds == kMaxRounds)
            faults.append(QStringLiteral("still changing after %1 catch-up rounds").arg(kMaxRounds));
        // Every device is compared with dev0, and only the first differing row is reported for
        // each device.
        const QStringList reference = vaultForm(0);
        for (int d = 1; d < kDevices; ++d) {
            const QStringList other = vaultForm(d);
            if (other == reference)
                continue;
            faults.append(QStringLiteral("dev%1 differs from dev0:").arg(d));
            for (qsizetype i = 0; i < std::max(reference.size(), other.size()); ++i) {
                const QString a = reference.value(i);
                const QString b = other.value(i);
                if (a != b) {
                    faults.append(QStringLiteral("  dev0: ") + a);
                    faults.append(QStringLiteral("  dev%1: ").arg(d) + b);
                    break;
                }
            }
        }
        for (int d = 0; d < kDevices; ++d)
            if (const int dirty = device(d).dirtyCount())
                faults.append(QStringLiteral("dev%1 keeps %2 dirty notes").arg(d).arg(dirty));
        // Each note created during the schedule must still be found by uuid on all three devices.
        for (const QString &uuid : std::as_const(m_created))
            for (int d = 0; d < kDevices; ++d)
                if (!device(d).db->noteByUuid(uuid))
                    faults.append(QStringLiteral("dev%1 lost created note %2").arg(d).arg(uuid));
        for (const QString &uuid : std::as_const(m_acknowledged))
            for (int d = 0; d < kDevices; ++d)
                if (!device(d).db->noteByUuid(uuid))
                    faults.append(QStringLiteral("dev%1 lost acknowledged note %2").arg(d).arg(uuid));
        // The key skips lost versions recorded more than once with identical content, for example
        // by a duplicated delivery. Between head and tail the copy's body holds a part that is not
        // checked; the title, both fields, the header and the old body must all match.
        QSet<QString> checked;
        for (const LostVersion &lost : std::as_const(m_lost)) {
            const QString key = lost.uuid + QLatin1Char('\n') + QString::number(lost.version) +
                                QLatin1Char('\n') + lost.title + QLatin1Char('\n') + lost.body;
            if (checked.contains(key))
                continue;
            checked.insert(key);
            const QString head = QStringLiteral("<!-- conflict of ") + lost.uuid + QStringLiteral(" v") +
                                 QString::number(lost.version) + QStringLiteral(" at ");
            const QString tail = QStringLiteral(" -->\n\n") + lost.body;
            for (int d = 0; d < kDevices; ++d) {
                int copies = 0;
                for (const auto &n : device(d).db->allNotes())
                    if (n->kind == QLatin1String("conflict") &&
                        n->fields.value(QStringLiteral("conflict_of")) == lost.uuid &&
                        n->fields.value(QStringLiteral("conflict_version")) ==
                            QString::number(lost.version) &&
                        n->title == QStringLiteral("conflict · ") + lost.displayTitle &&
                        n->body.startsWith(head) && n->body.endsWith(tail))
                        ++copies;
                // Both a missing copy and a duplicated copy are faults.
                if (copies != 1)
                    faults.append(QStringLiteral("dev%1 keeps %2 copies of %3 v%4 \"%5\" / \"%6\"")
                                      .arg(d)
                                      .arg(copies)
                                      .arg(lost.uuid)
                                      .arg(lost.version)
                                      .arg(lost.title, lost.body));
            }
        }
        return faults;
    }

    quint64 m_state;
    int m_operations;
    std::array<std::unique_ptr<SyncDevice>, kDevices> m_devices;
    std::array<std::unique_ptr<Link>, kDevices> m_links;
    // Starts all false, so no pair is connected until a step or settleAndCheck connects it;
    // connectPair and disconnectPair always set both directions.
    std::array<std::array<bool, kDevices>, kDevices> m_up{};
    std::array<int, kDevices> m_skewMs{};
    int m_current = 0;
    // A fixed starting time, so runs do not depend on the real clock; only advanceClock moves it,
    // and always forward.
    tallowick::Timestamp m_base = tallowick::isotime::parse("2026-03-01T09:00:00Z").value();
    tallowick::ClockOverride m_clock;
    QList<Message> m_wire;
    // -1 while no delivery is in progress, which is never equal to a device index, so post records
    // nothing then.
    int m_delivering = -1;
    QStringList m_sentWhileDelivering;
    QStringList m_folders;
    QSet<QString> m_created;
    QSet<QString> m_acknowledged;
    // May hold entries with identical content; settleAndCheck checks each distinct entry once.
    QList<LostVersion> m_lost;
    QStringList m_log;
    bool m_logDeliveries = true;
};
