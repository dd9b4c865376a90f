/*
 * Queries and changes moving vessels stored as notes in the vault. Queries scan every note through
 * allNotes, keep the live moving notes, wrap them in MovingPackage and sort them where order
 * matters. Each change runs inside writing, which wraps the vault write and tracks nesting depth.
 * store puts a note into the vault and queues it in m_pushes, and flushPushes sends that queue to
 * the push target only after the outermost writing call returns. Deletion and Pi import walk
 * vessel trees recursively; import matches on a stored pi_id, so repeated imports add only new
 * boxes.
 */
#include "movingrepository.h"

#include "database/tallowickdatabase.h"
#include "moving/movingerror.h"
#include "services/notepushtarget.h"
#include "util/json.h"

#include <algorithm>

namespace tallowick {

namespace {

const QString kKindKey = QStringLiteral("package_kind");
const QString kNumberKey = QStringLiteral("number");
const QString kPathKey = QStringLiteral("path_index");
const QString kStatusKey = QStringLiteral("status");
const QString kPiIdKey = QStringLiteral("pi_id");

// Tombstoned vessels stay in the vault but drop out of every query that uses this test.
bool isLive(const Note &n)
{
    return !n.tombstone && n.isMovingPackage();
}

// Roots are identified by having no parent link, whatever their note kind.
bool isLiveRoot(const Note &n)
{
    return isLive(n) && !n.parentNoteId;
}

// A box member in its text form; a null member counts as absent.
std::optional<QString> member(const boost::json::object &box, std::string_view key)
{
    const auto *v = box.if_contains(key);
    if (!v || v->is_null())
        return std::nullopt;
    return json::textForm(*v);
}

const boost::json::array *arrayMember(const boost::json::object &box, std::string_view key)
{
    const auto *v = box.if_contains(key);
    // A present member of another type reads as absent, so "items": "x" imports no items.
    return v && v->is_array() ? &v->get_array() : nullptr;
}

} // namespace

MovingRepository::MovingRepository(TallowickDatabase &database, NotePushTarget *sync)
    : m_database(database)
    , m_sync(sync)
{}

std::optional<MovingPackage> MovingRepository::byUuid(const QString &uuid) const
{
    NotePtr n = m_database.noteByUuid(uuid);
    // A note that exists but is tombstoned or is not a moving package gives nothing, just like an
    // unknown uuid.
    if (!n || !isLive(*n))
        return std::nullopt;
    return MovingPackage(n);
}

QList<MovingPackage> MovingRepository::allRoots() const
{
    struct Keyed
    {
        QString kind;
        qint64 number;
        MovingPackage vessel;
    };
    std::vector<Keyed> roots;
    for (const NotePtr &n : m_database.allNotes()) {
        if (isLiveRoot(*n)) {
            MovingPackage p(n);
            roots.push_back({p.packageKind(), p.number(), p});
        }
    }
    // Sorts numerically within each lowercased kind, so bin10, tote1, bin2 come out as bin2,
    // bin10, tote1; equal keys keep vault order.
    std::stable_sort(roots.begin(), roots.end(), [](const Keyed &a, const Keyed &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.number < b.number;
    });
    QList<MovingPackage> out;
    out.reserve(qsizetype(roots.size()));
    for (auto &r : roots)
        out.append(std::move(r.vessel));
    return out;
}

QList<MovingPackage> MovingRepository::childrenOf(const QString &uuid) const
{
    std::vector<std::pair<QString, MovingPackage>> children;
    for (const NotePtr &n : m_database.allNotes()) {
        if (isLive(*n) && n->parentNoteId == uuid) {
            MovingPackage p(n);
            children.emplace_back(p.pathIndex(), p);
        }
    }
    // Children sort by path text, compared code unit by code unit, so "Bin3-Tote10" comes before
    // "Bin3-Tote2".
    std::stable_sort(children.begin(), children.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MovingPackage> out;
    out.reserve(qsizetype(children.size()));
    for (auto &c : children)
        out.append(std::move(c.second));
    return out;
}

QList<MovingPackage> MovingRepository::search(const QString &query) const
{
    QList<MovingPackage> out;
    const QString q = query.trimmed().toLower();
    // A blank query returns no vessels rather than all of them.
    if (q.isEmpty())
        return out;
    for (const NotePtr &n : m_database.allNotes()) {
        if (!isLive(*n))
            continue;
        MovingPackage p(n);
        // Matches a case-insensitive substring in the path, title, room or item text; results stay
        // in vault order, unsorted.
        if (p.pathIndex().toLower().contains(q) || p.title().toLower().contains(q) ||
            p.room().toLower().contains(q) || n->body.toLower().contains(q))
            out.append(p);
    }
    return out;
}

QHash<QString, int> MovingRepository::childCounts() const
{
    QHash<QString, int> counts;
    for (const NotePtr &n : m_database.allNotes()) {
        // Keys are parent uuids as stored, whether or not the parent is itself live.
        if (n->parentNoteId && isLive(*n))
            ++counts[*n->parentNoteId];
    }
    return counts;
}

QHash<QString, QList<MovingPackage>> MovingRepository::childrenByParent() const
{
    QHash<QString, std::vector<std::pair<QString, MovingPackage>>> keyed;
    for (const NotePtr &n : m_database.allNotes()) {
        if (n->parentNoteId && isLive(*n)) {
            MovingPackage p(n);
            // Groups by parent first and sorts each group afterwards, giving the same order as
            // childrenOf without a separate scan per parent.
            keyed[*n->parentNoteId].emplace_back(p.pathIndex(), p);
        }
    }
    QHash<QString, QList<MovingPackage>> out;
    out.reserve(keyed.size());
    for (auto it = keyed.begin(); it != keyed.end(); ++it) {
        auto &children = it.value();
        std::stable_sort(children.begin(), children.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<MovingPackage> list;
        list.reserve(qsizetype(children.size()));
        for (auto &c : children)
            list.append(std::move(c.second));
        out.insert(it.key(), std::move(list));
    }
    return out;
}

qint64 MovingRepository::nextFreeNumber(const QString &kind) const
{
    const QString k = kind.toLower();
    std::vector<qint64> used;
    for (const NotePtr &n : m_database.allNotes()) {
        // Both sides are lowercased, so "Bin" and "bin" roots share one number sequence; an
        // unparsable number counts as 0.
        if (isLiveRoot(*n) && n->fields.value(kKindKey).toLower() == k)
            used.push_back(MovingPackage::parseNumber(n->fields.value(kNumberKey)).value_or(0));
    }
    std::sort(used.begin(), used.end());
    qint64 candidate = 1;
    // Finds the first gap counting up from 1: [1,2,4] gives 3, [1,1,2] gives 3 because duplicates
    // are passed over, and [0,2] gives 1.
    for (qint64 u : used) {
        if (u == candidate)
            ++candidate;
        else if (u > candidate)
            break;
    }
    return candidate;
}

int MovingRepository::rootCount() const
{
    int count = 0;
    for (const NotePtr &n : m_database.allNotes())
        count += isLiveRoot(*n) ? 1 : 0;
    return count;
}

int MovingRepository::nestCount() const
{
    int count = 0;
    // Counts by note kind alone, without the moving-package check that isLive applies, so this
    // count can differ from the number of nests the other queries return.
    for (const NotePtr &n : m_database.allNotes())
        count += (!n->tombstone && n->noteKind() == NoteKind::Nest) ? 1 : 0;
    return count;
}

template<class F>
auto MovingRepository::writing(F &&fn) -> std::invoke_result_t<F &>
{
    // Every change runs on the vessels as stored, inside one vault write:
    // another process may have added items or nests since this one looked.
    // Pushes wait until the write has committed.
    ++m_writeDepth;
    // The guard's destructor runs whether the write returns or throws, so the depth is always
    // restored. Only the outermost call, back at depth 0, flushes; seedTwelve calling createRoot
    // is one such nesting.
    struct Leave
    {
        MovingRepository &repo;
        ~Leave()
        {
            if (--repo.m_writeDepth == 0)
                repo.flushPushes();
        }
    } leave{*this};
    return m_database.write(std::forward<F>(fn));
}

void MovingRepository::flushPushes()
{
    // The queue is emptied even when there is no push target, so notes do not pile up across
    // writes while pushing is off.
    const QList<NotePtr> pending = std::exchange(m_pushes, {});
    if (!m_sync)
        return;
    for (const NotePtr &note : pending) {
        // The note is stored; a push that fails only delays it until the
        // next connection's full dump.
        try {
            // Swallowing every exception keeps one failing push from stopping the rest or from
            // failing a write that is already stored.
            m_sync->pushNote(*note);
        } catch (...) {
        }
    }
}

void MovingRepository::store(const NotePtr &note)
{
    // Notes that already have an origin, such as imports marked kImportOrigin, keep it; only a
    // missing or empty origin becomes "local".
    if (!note->origin || note->origin->isEmpty())
        note->origin = QStringLiteral("local");
    m_database.putNote(note);
    // A note is queued only after putNote has returned, and is sent once the outermost write
    // finishes.
    m_pushes.append(note);
}

MovingPackage MovingRepository::createRoot(const QString &kind, std::optional<qint64> number,
                                           const QString &room)
{
    return writing([&] {
        // The free number is found inside the write, against the vessels as stored; an explicit
        // number is used as given, without checking that it is free.
        const qint64 n = number ? *number : nextFreeNumber(kind);
        auto note = std::make_shared<Note>(MovingPackage::createRoot(n, kind, room));
        store(note);
        return MovingPackage(note);
    });
}

MovingPackage MovingRepository::addNest(const QString &kind, const QString &parentUuid, const QString &name)
{
    return writing([&] {
        NotePtr parent = m_database.noteByUuid(parentUuid);
        if (!parent)
            throw MovingError("parent package not found");
        // The number is a count, not a search: a parent holding two live nests gives 3.
        const qint64 n = childrenOf(parentUuid).size() + 1;
        auto note = std::make_shared<Note>(MovingPackage::createNest(name, kind, *parent, n));
        store(note);
        return MovingPackage(note);
    });
}

void MovingRepository::addItem(const QString &uuid, const QString &text)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        const QString t = text.trimmed();
        // Blank text after trimming is treated like an unknown uuid: the vault is left untouched
        // and no push is queued.
        if (!n || t.isEmpty())
            return;
        MovingPackage p(n);
        p.withItems(p.items() << t);
        store(n);
    });
}

void MovingRepository::updateItem(const QString &uuid, qsizetype index, const QString &text)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        MovingPackage p(n);
        QStringList items = p.items();
        if (index < 0 || index >= items.size())
            return;
        const QString t = text.trimmed();
        // Blank text removes the item instead of storing an empty line, so [a,b,c] with index 1
        // and "  " becomes [a,c].
        if (t.isEmpty())
            items.removeAt(index);
        else
            items[index] = t;
        p.withItems(items);
        store(n);
    });
}

void MovingRepository::removeItem(const QString &uuid, qsizetype index)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        MovingPackage p(n);
        QStringList items = p.items();
        if (index < 0 || index >= items.size())
            return;
        items.removeAt(index);
        p.withItems(items);
        store(n);
    });
}

void MovingRepository::moveItem(const QString &uuid, qsizetype from, qsizetype to)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        MovingPackage p(n);
        QStringList items = p.items();
        if (from < 0 || from >= items.size() || to < 0 || to >= items.size())
            return;
        // The item is removed before it is inserted, so the index to counts in the shortened list:
        // from 0 to 2 on [a,b,c] gives [b,c,a].
        const QString item = items.takeAt(from);
        items.insert(to, item);
        p.withItems(items);
        store(n);
    });
}

void MovingRepository::setItems(const QString &uuid, const QStringList &items)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        // The list is stored as given, untrimmed; blank entries vanish on the next read because
        // readItems drops them.
        MovingPackage(n).withItems(items);
        store(n);
    });
}

void MovingRepository::seal(const QString &uuid)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        MovingPackage(n).seal();
        store(n);
    });
}

void MovingRepository::unseal(const QString &uuid)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        // Sets the field directly, mirroring seal, because MovingPackage has no unseal step.
        n->fields.set(kStatusKey, QStringLiteral("open"));
        n->touchLocal();
        store(n);
    });
}

void MovingRepository::updateMeta(const QString &uuid, const QString &pathIndex, const QString &room,
                                  const QString &tag, const MetaOptions &options)
{
    writing([&] {
        NotePtr n = m_database.noteByUuid(uuid);
        if (!n)
            return;
        // Room and tag are always overwritten, so passing empty text clears them; batch changes
        // only when given, and a blank kind is ignored.
        n->fields.set(QStringLiteral("room"), room.trimmed());
        n->fields.set(QStringLiteral("tag"), tag.trimmed());
        if (options.batch)
            n->fields.set(QStringLiteral("batch"), options.batch->trimmed());
        if (options.packageKind && !options.packageKind->trimmed().isEmpty())
            n->fields.set(kKindKey, options.packageKind->trimmed().toLower());
        const QString path = pathIndex.trimmed();
        if (!path.isEmpty()) {
            n->fields.set(kPathKey, path);
            // The title becomes the last segment after a dash: "Bin3-Tote2" gives "Tote2", and a
            // path with no dash is taken whole because lastIndexOf returns -1.
            n->title = path.mid(path.lastIndexOf(u'-') + 1);
        }
        n->touchLocal();
        store(n);
    });
}

int MovingRepository::softDeletePackage(const QString &uuid)
{
    return writing([&] {
        // Each deletion gets a fresh visited set, and softDeleteTree never removes entries from
        // it, so each uuid is handled at most once per call.
        QSet<QString> inProgress;
        return softDeleteTree(uuid, inProgress);
    });
}

int MovingRepository::softDeleteTree(const QString &uuid, QSet<QString> &inProgress)
{
    NotePtr n = m_database.noteByUuid(uuid);
    // An already tombstoned vessel counts 0, so deleting the same vessel twice reports 0 the
    // second time.
    if (!n || n->tombstone || inProgress.contains(uuid))
        return 0;
    // Parent links come from other devices and imports too; a vessel that
    // (indirectly) holds itself must not send this round in circles.
    inProgress.insert(uuid);
    int count = 0;
    // Children go first, and childrenOf skips tombstoned ones; a root holding two nests, one of
    // which holds a third, returns 4.
    for (const MovingPackage &child : childrenOf(uuid))
        count += softDeleteTree(child.uuid(), inProgress);
    n->tombstone = true;
    n->touchLocal();
    store(n);
    return count + 1;
}

int MovingRepository::seedTwelve()
{
    return writing([&] {
        int created = 0;
        // Fills gaps in bins 1 to 12 and totes 1 to 12, so at most 24 roots are created, and none
        // when all already exist.
        for (const QString &kind : {QStringLiteral("bin"), QStringLiteral("tote")}) {
            for (qint64 number = 1; number <= 12; ++number) {
                const QString wanted = QString::number(number);
                bool exists = false;
                for (const NotePtr &n : m_database.allNotes()) {
                    // The match is on exact stored text, unlike nextFreeNumber: a kind of "Bin" or
                    // a number of "03" does not count as bin 3.
                    if (isLiveRoot(*n) && n->fields.value(kKindKey) == kind &&
                        n->fields.value(kNumberKey) == wanted) {
                        exists = true;
                        break;
                    }
                }
                if (!exists) {
                    // This nested writing call only raises the depth, so its push waits until the
                    // outer write finishes.
                    createRoot(kind, number);
                    ++created;
                }
            }
        }
        return created;
    });
}

int MovingRepository::importPiBoxes(const QList<boost::json::object> &boxes)
{
    return writing([&] {
        int created = 0;
        // Each top-level box is imported as a root; the count includes any new nests beneath it.
        for (const auto &box : boxes)
            created += importPiNode(box, std::nullopt);
        return created;
    });
}

int MovingRepository::importPiNode(const boost::json::object &box, const std::optional<QString> &parentUuid)
{
    // "id" wins over "uuid"; a box with neither is always created anew, because nothing can match
    // it.
    const QString id = member(box, "id").value_or(member(box, "uuid").value_or(QString()));
    const boost::json::array *nested = arrayMember(box, "nested");

    if (!id.isEmpty()) {
        for (const NotePtr &n : m_database.allNotes()) {
            // Any live moving note carrying this pi_id counts as a match, whether root or nest.
            if (!isLive(*n) || n->fields.get(kPiIdKey) != id)
                continue;
            // Imported before: leave that vessel as it is, but bring in boxes
            // added inside it on the service since.
            int created = 0;
            if (nested) {
                for (const auto &child : *nested) {
                    if (child.is_object())
                        created += importPiNode(child.get_object(), n->uuid);
                }
            }
            return created;
        }
    }

    const QString kind =
        member(box, "kind").value_or(member(box, "package_kind").value_or(QStringLiteral("misc"))).toLower();
    const qint64 number =
        MovingPackage::parseNumber(member(box, "number").value_or(QStringLiteral("0"))).value_or(0);
    const QString path =
        member(box, "path_index").value_or(member(box, "title").value_or(kind + QString::number(number)));

    QStringList items;
    if (const auto *list = arrayMember(box, "items")) {
        for (const auto &e : *list) {
            QString t;
            if (e.is_string()) {
                t = json::toQString(e.get_string()).trimmed();
            } else if (e.is_object()) {
                // Item entries are either strings or objects whose "text" member is used; other
                // entries and blank texts are dropped.
                if (const auto *text = e.get_object().if_contains("text"); text && !text->is_null())
                    t = json::textForm(*text).trimmed();
            }
            if (!t.isEmpty())
                items.append(t);
        }
    }

    boost::json::array photos;
    if (const auto *list = arrayMember(box, "photos")) {
        for (const auto &e : *list) {
            if (e.is_null())
                continue;
            const QString t = json::textForm(e);
            if (!t.isEmpty())
                photos.emplace_back(json::fromQString(t));
        }
    }

    FieldMap fields{{kKindKey, kind},
                    {kNumberKey, QString::number(number)},
                    {kPathKey, path},
                    {QStringLiteral("room"), member(box, "room").value_or(QString())},
                    {QStringLiteral("batch"), member(box, "batch").value_or(QString())},
                    {QStringLiteral("tag"), member(box, "tag").value_or(QString())},
                    {QStringLiteral("tier"), member(box, "tier").value_or(QStringLiteral("2"))},
                    {kStatusKey, member(box, "status").value_or(QStringLiteral("open"))},
                    {QStringLiteral("photos"), QString::fromStdString(json::compact(photos))}};
    if (!id.isEmpty())
        fields.set(kPiIdKey, id);

    NoteCreateOptions options;
    options.fields = std::move(fields);
    options.origin = kImportOrigin;
    // Root or nest follows the place in the imported tree, not the kind word.
    if (parentUuid) {
        options.kind = NoteKind::Nest;
        options.parentNoteId = parentUuid;
        options.color = MovingPackage::kNestColor;
    } else {
        options.kind = NoteKind::Package;
        options.color = MovingPackage::kRootColor;
    }
    auto note =
        std::make_shared<Note>(Note::create(path, MovingPackage::writeItems(items), std::move(options)));
    store(note);

    int created = 1;
    if (nested) {
        for (const auto &child : *nested) {
            if (child.is_object())
                created += importPiNode(child.get_object(), note->uuid);
        }
    }
    return created;
}

} // namespace tallowick
