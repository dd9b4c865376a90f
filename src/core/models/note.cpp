/*
 * Implements the note record: construction, a lenient JSON reader and its writer, a display title,
 * kind tests, and the last-writer-wins merge used when a peer sends a note with the same uuid.
 * mergeLww asks losesTo, which compares version, then modifiedAt, then the compact JSON of both
 * records without id and dirty. When the remote wins and the texts differ, conflictCopyOf builds a
 * conflict note whose uuid is a name-based UUID over the replaced version, so every device derives
 * the same copy. touchLocal raises the version that this comparison relies on.
 */
#include "note.h"

#include "models/decodeerror.h"
#include "models/jsonread.h"
#include "models/notemergeresult.h"
#include "util/json.h"
#include "util/uuid.h"

#include <QUuid>

#include <limits>

namespace tallowick {

namespace {

// Longest line displayTitle returns whole; a longer one is cut to this many characters and given
// an ellipsis.
constexpr qsizetype kTitleLimit = 48;

// Absent and null both give nullopt; any other value, even a number or bool, is turned into text
// by json::textForm.
std::optional<QString> textOf(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || v->is_null())
        return std::nullopt;
    return json::textForm(*v);
}

// Only a real JSON true counts; a string "true" or the number 1 reads as false.
bool isTrue(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

// Falls back both when the key is absent or null and when its text does not parse as a time.
Timestamp timeOr(const boost::json::object &o, const char *key, Timestamp fallback)
{
    const auto *v = o.if_contains(key);
    if (!v || v->is_null())
        return fallback;
    const QByteArray utf8 = json::textForm(*v).toUtf8();
    return isotime::parse(std::string_view(utf8.constData(), size_t(utf8.size()))).value_or(fallback);
}

} // namespace

Note Note::create(const QString &title, const QString &body, NoteCreateOptions options)
{
    Note n;
    n.uuid = newUuid();
    n.title = title;
    n.body = body;
    n.folderId = options.folderId;
    n.tagIds = options.tagIds;
    n.color = options.color;
    n.createdAt = isotime::now();
    n.modifiedAt = n.createdAt;
    // hasChecklist follows the kind, and setNoteKind then stores the kind's name in the text field
    // kind.
    n.hasChecklist = options.kind == NoteKind::Checklist;
    n.parentNoteId = options.parentNoteId;
    n.sortOrder = options.sortOrder;
    n.setNoteKind(options.kind);
    n.fields = std::move(options.fields);
    n.dirty = true;
    // An origin given by the caller, even an empty one, is kept; only an unset origin becomes
    // "local".
    n.origin = options.origin ? options.origin : std::optional<QString>(QStringLiteral("local"));
    return n;
}

Note Note::fromJson(const boost::json::object &o)
{
    Note n;
    // One now for both missing times, so a note without either gets createdAt equal to modifiedAt.
    const Timestamp now = isotime::now();
    n.id = jsonread::lenientInt(o.if_contains("id"), 0);
    n.uuid = textOf(o, "uuid").value_or(QString());
    // A missing or null uuid gets a fresh one, so every decoded note has a uuid; an empty string
    // is kept as it is.
    if (!o.if_contains("uuid") || o.at("uuid").is_null())
        n.uuid = newUuid();
    n.title = textOf(o, "title").value_or(QString());
    n.body = textOf(o, "body").value_or(QString());
    n.folderId = textOf(o, "folderId");
    // null tagIds means no tags; any other non-list throws, and each entry becomes text whatever
    // its JSON kind.
    if (const auto *tags = o.if_contains("tagIds"); tags && !tags->is_null()) {
        if (!tags->is_array())
            throw DecodeError(std::string("Note.tagIds: expected a list, found ") + json::kindName(*tags));
        for (const auto &t : tags->get_array())
            n.tagIds.append(json::textForm(t));
    }
    n.color = textOf(o, "color").value_or(kDefaultNoteColor);
    n.isPinned = isTrue(o, "isPinned");
    n.isLocked = isTrue(o, "isLocked");
    n.createdAt = timeOr(o, "createdAt", now);
    n.modifiedAt = timeOr(o, "modifiedAt", now);
    n.version = jsonread::lenientInt(o.if_contains("version"), 1);
    n.hasChecklist = isTrue(o, "hasChecklist");
    n.parentNoteId = textOf(o, "parentNoteId");
    n.sortOrder = jsonread::lenientInt(o.if_contains("sortOrder"), 0);
    // kind is kept as the stored text, not parsed, so an unrecognised name survives a round trip;
    // noteKind() parses it when asked.
    n.kind = textOf(o, "kind").value_or(QStringLiteral("capture"));
    // A fields value that is not an object is skipped rather than rejected.
    if (const auto *f = o.if_contains("fields"); f && f->is_object()) {
        for (const auto &kv : f->get_object())
            n.fields.set(json::toQString(std::string_view(kv.key().data(), kv.key().size())),
                         json::textForm(kv.value()));
    }
    // Likewise for links: a non-array is ignored and each entry that is not an object is dropped
    // on its own.
    if (const auto *l = o.if_contains("links"); l && l->is_array()) {
        for (const auto &e : l->get_array()) {
            if (e.is_object())
                n.links.append(NoteLink::fromJson(e.get_object()));
        }
    }
    n.tombstone = isTrue(o, "tombstone");
    // dirty is false unless the record says true, while a note from create starts dirty.
    n.dirty = isTrue(o, "dirty");
    n.origin = textOf(o, "origin");
    return n;
}

boost::json::object Note::toJson() const
{
    boost::json::object o;
    // 21 keys, one for each emplace below.
    o.reserve(21);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("title", json::fromQString(title));
    o.emplace("body", json::fromQString(body));
    o.emplace("folderId", json::optionalText(folderId));
    o.emplace("tagIds", json::fromStringList(tagIds));
    o.emplace("color", json::fromQString(color));
    o.emplace("isPinned", isPinned);
    o.emplace("isLocked", isLocked);
    o.emplace("createdAt", isotime::format(createdAt));
    o.emplace("modifiedAt", isotime::format(modifiedAt));
    o.emplace("version", version);
    o.emplace("hasChecklist", hasChecklist);
    o.emplace("parentNoteId", json::optionalText(parentNoteId));
    o.emplace("sortOrder", sortOrder);
    o.emplace("kind", json::fromQString(kind));
    boost::json::object f;
    f.reserve(size_t(fields.size()));
    for (const auto &[k, v] : fields) {
        // Keys of a boost::json object are UTF-8 string views, so each QString key is converted
        // first and kept alive in key until emplace copies it.
        const QByteArray key = k.toUtf8();
        f.emplace(std::string_view(key.constData(), size_t(key.size())), json::fromQString(v));
    }
    o.emplace("fields", std::move(f));
    boost::json::array l;
    l.reserve(size_t(links.size()));
    for (const auto &link : links)
        l.emplace_back(link.toJson());
    o.emplace("links", std::move(l));
    o.emplace("tombstone", tombstone);
    o.emplace("dirty", dirty);
    o.emplace("origin", json::optionalText(origin));
    return o;
}

// Uses the trimmed title, else the first non-blank line of the body, else "Untitled " plus the
// kind name. For example, a 60-character first line comes back as its first 48 characters followed
// by an ellipsis.
QString Note::displayTitle() const
{
    QString line = title.trimmed();
    if (line.isEmpty()) {
        for (const QString &raw : body.split(u'\n')) {
            const QString t = raw.trimmed();
            if (!t.isEmpty()) {
                line = t;
                break;
            }
        }
    }
    if (line.isEmpty())
        return QStringLiteral("Untitled ") + notekind::name(noteKind());
    if (line.size() <= kTitleLimit)
        return line;
    return line.left(kTitleLimit) + QStringLiteral("…");
}

// With a parent, every kind except package and nest counts as knowledge, checklist, conflict and
// unknown included; without a parent only distill, section, flower, atlas and catalog do.
bool Note::isKnowledge() const
{
    const NoteKind k = noteKind();
    if (parentNoteId)
        return k != NoteKind::Package && k != NoteKind::Nest;
    return k == NoteKind::Distill || k == NoteKind::Section || k == NoteKind::Flower ||
           k == NoteKind::Atlas || k == NoteKind::Catalog;
}

bool Note::isMovingPackage() const
{
    const NoteKind k = noteKind();
    return k == NoteKind::Package || k == NoteKind::Nest;
}

void Note::touchLocal()
{
    modifiedAt = isotime::now();
    // A peer may send the largest version there is; wrapping to the most
    // negative would make this note lose every later merge.
    if (version < std::numeric_limits<decltype(version)>::max())
        ++version;
    dirty = true;
}

namespace {

// The record as every device holds it: without the two device-local fields.
std::string sharedForm(const Note &note)
{
    // Erasing from the full toJson output keeps this comparison in step with the writer: a field
    // added there takes part here too.
    boost::json::object o = note.toJson();
    o.erase("id");
    o.erase("dirty");
    // Keys follow the fixed emplace order of toJson, so equal shared states give equal strings.
    return json::compact(o);
}

} // namespace

bool Note::losesTo(const Note &other) const
{
    // For example, version 3 against version 5 loses at once; version 5 against version 5 loses
    // only if its modifiedAt is earlier.
    if (version != other.version)
        return version < other.version;
    if (modifiedAt != other.modifiedAt)
        return other.modifiedAt > modifiedAt;
    // A full tie: two devices changed the same version at the same instant
    // (by their clocks), or made the one conflict copy against different
    // winners. Keeping the local state would leave each device with its own
    // for good, so every device picks the same state by its shared form; a
    // losing text survives in a conflict copy like any other.
    return sharedForm(*this) < sharedForm(other);
}

NoteMergeResult Note::mergeLww(const Note &local, const Note &remote)
{
    // A local win or a full tie returns local unchanged, with no copy.
    if (!local.losesTo(remote))
        return {local, std::nullopt};

    NoteMergeResult result{remote, std::nullopt};
    // The remote record takes the local row id, since id is device-local, and is clean because it
    // already matches what the peer holds.
    result.winner.id = local.id;
    result.winner.dirty = false;
    const bool sameText = local.title == remote.title && local.body == remote.body;
    // A deleted local note, or one whose title and body already match the remote, has no text to
    // save; differences in other fields alone are overwritten without a copy.
    if (sameText || local.tombstone)
        return result;

    // The copy records the remote's version as the winner.
    result.conflict = conflictCopyOf(local, remote.version);
    return result;
}

Note Note::conflictCopyOf(const Note &overwritten, qint64 winnerVersion)
{
    // The copy keeps the original's fields and adds three naming the original uuid, its version
    // and the winner's version.
    FieldMap fields = overwritten.fields;
    fields.set(QStringLiteral("conflict_of"), overwritten.uuid);
    fields.set(QStringLiteral("conflict_version"), QString::number(overwritten.version));
    fields.set(QStringLiteral("winner_version"), QString::number(winnerVersion));
    NoteCreateOptions options;
    options.fields = std::move(fields);
    options.folderId = overwritten.folderId;
    options.kind = NoteKind::Conflict;
    options.origin = QStringLiteral("merge");
    options.parentNoteId = overwritten.parentNoteId;
    options.tagIds = overwritten.tagIds;
    // Concatenated, not arg()-formatted: a uuid from a peer may hold "%1".
    const QString header = QStringLiteral("<!-- conflict of ") + overwritten.uuid + QStringLiteral(" v") +
                           QString::number(overwritten.version) + QStringLiteral(" at ") +
                           QString::fromStdString(isotime::format(overwritten.modifiedAt)) +
                           QStringLiteral(" -->\n\n");
    // create gives a random uuid, the current times, version 1 and dirty; uuid and times are
    // replaced below.
    Note copy = Note::create(QStringLiteral("conflict · ") + overwritten.displayTitle(),
                             header + overwritten.body, std::move(options));
    // Every device (and every process) that replaces the same version makes
    // the same copy: its uuid comes from that version and its text, its
    // times from the version. Copies made in several places are then one
    // record, and merging them makes no copy of a copy.
    static const QUuid kConflictNamespace(QStringLiteral("97be2ead-efd5-447f-ac90-4079dbaf101c"));
    // The UUID name joins uuid, version, title and body with newlines. winnerVersion and fields
    // are not in it, so replacing version 4 by version 5 on one device and by version 6 on another
    // still yields one uuid.
    const QByteArray name = overwritten.uuid.toUtf8() + '\n' + QByteArray::number(overwritten.version) +
                            '\n' + overwritten.title.toUtf8() + '\n' + overwritten.body.toUtf8();
    copy.uuid = QUuid::createUuidV5(kConflictNamespace, name).toString(QUuid::WithoutBraces);
    // Both times come from the replaced version rather than now, which would differ between
    // devices.
    copy.createdAt = overwritten.modifiedAt;
    copy.modifiedAt = overwritten.modifiedAt;
    return copy;
}

} // namespace tallowick
