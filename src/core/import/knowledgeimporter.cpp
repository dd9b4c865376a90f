/*
 * Turns a knowledge import document into a plan of notes plus warnings. mapNode reads each raw
 * node with strict type checks and builds a Note, either keeping the node's uuid or creating a new
 * note. planFromDocument turns per-node errors into warnings, skips repeated uuids after the
 * first, and then warns about parents that are not among the accepted nodes. Errors from parsing
 * the document itself are not caught here and reach the caller of planFromJson.
 */
#include "knowledgeimporter.h"

#include "import/knowledgeimporterror.h"
#include "models/decodeerror.h"
#include "util/json.h"

#include <QSet>

#include <limits>

namespace tallowick {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected, const boost::json::value &v)
{
    // The message names the key, the expected kind and the kind found; planFromDocument turns it
    // into a per-node warning.
    throw KnowledgeImportError(std::string("\"") + key + "\" must be " + expected + ", found " +
                               json::kindName(v));
}

// Null counts as missing for every node key.
const boost::json::value *present(const boost::json::object &node, const char *key)
{
    const auto *v = node.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// The first key, or the alternative when the first is missing or null.
const boost::json::value *presentEither(const boost::json::object &node, const char *key,
                                        const char *alternative, const char **used)
{
    *used = key;
    // *used records which key was read, so a type error names the key actually present; when both
    // keys are missing it ends as the alternative and the result is null.
    if (const auto *v = present(node, key))
        return v;
    *used = alternative;
    return present(node, alternative);
}

std::optional<QString> textValue(const boost::json::value *v, const char *key)
{
    if (!v)
        return std::nullopt;
    // A present value that is not text, such as "title": 5, raises an error instead of being
    // converted.
    if (!v->is_string())
        wrongType(key, "text", *v);
    return json::toQString(v->get_string());
}

std::optional<QString> text(const boost::json::object &node, const char *key)
{
    return textValue(present(node, key), key);
}

std::optional<QString> textEither(const boost::json::object &node, const char *key, const char *alternative)
{
    const char *used = nullptr;
    const auto *v = presentEither(node, key, alternative, &used);
    return textValue(v, used);
}

std::optional<qint64> integer(const boost::json::object &node, const char *key)
{
    const auto *v = present(node, key);
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    // An unsigned value is accepted only up to the qint64 maximum; larger values and doubles such
    // as 1.5 fall through to the error.
    if (v->is_uint64() && v->get_uint64() <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(v->get_uint64());
    wrongType(key, "an integer", *v);
}

Timestamp timeOrNow(const boost::json::object &node, const char *key, Timestamp now)
{
    const auto text8 = text(node, key);
    if (!text8)
        return now;
    const QByteArray utf8 = text8->toUtf8();
    // Present text that does not parse as a timestamp also falls back to now; only a value that is
    // not text raises an error here.
    return isotime::parse(std::string_view(utf8.constData(), size_t(utf8.size()))).value_or(now);
}

QStringList tagsOf(const boost::json::object &node)
{
    const char *used = nullptr;
    // "tagIds" takes precedence over "tags", and a value that is not a list is reported under
    // whichever key was used.
    const auto *v = presentEither(node, "tagIds", "tags", &used);
    QStringList tags;
    if (!v)
        return tags;
    if (!v->is_array())
        wrongType(used, "a list", *v);
    for (const auto &t : v->get_array())
        tags.append(json::textForm(t));
    return tags;
}

QList<NoteLink> linksOf(const boost::json::object &node)
{
    QList<NoteLink> links;
    const auto *v = node.if_contains("links");
    // Unlike tags, a "links" value of the wrong type is ignored instead of raising an error, and
    // non-object entries are skipped.
    if (!v || !v->is_array())
        return links;
    for (const auto &e : v->get_array()) {
        if (e.is_object())
            links.append(NoteLink::fromJson(e.get_object()));
    }
    return links;
}

FieldMap fieldsOf(const boost::json::object &node)
{
    FieldMap fields;
    const auto *v = node.if_contains("fields");
    // A missing or non-object "fields" gives an empty map, and each value goes through
    // json::textForm.
    if (!v || !v->is_object())
        return fields;
    for (const auto &kv : v->get_object())
        fields.set(json::toQString(std::string_view(kv.key().data(), kv.key().size())),
                   json::textForm(kv.value()));
    return fields;
}

} // namespace

KnowledgeImporter::KnowledgeImporter(QString sourceTag)
    : m_sourceTag(std::move(sourceTag))
{}

KnowledgeImportPlan KnowledgeImporter::planFromJson(std::string_view text) const
{
    return planFromDocument(KnowledgeImportDocument::parseJson(text));
}

KnowledgeImportPlan KnowledgeImporter::planFromJson(const QString &text) const
{
    return planFromDocument(KnowledgeImportDocument::parseJson(text));
}

KnowledgeImportNode KnowledgeImporter::mapNode(const boost::json::object &node,
                                               const KnowledgeImportDocument &document) const
{
    // Each paired read prefers the first spelling and falls back to the second; "parentId" is read
    // only when "parentNoteId" is missing or null.
    const std::optional<QString> parentId = textEither(node, "parentNoteId", "parentId");
    FieldMap fields = fieldsOf(node);
    const std::optional<QString> legacyId = textEither(node, "legacy_id", "legacyId");
    const QString legacyKey = QStringLiteral("legacy_id");
    // Explicit "fields" entries win: the legacy id and the document source are added only where
    // fields lacks those keys, and empty values are never added.
    if (legacyId && !legacyId->isEmpty() && !fields.contains(legacyKey))
        fields.set(legacyKey, *legacyId);
    const QString sourceKey = QStringLiteral("import_source");
    if (document.source && !document.source->isEmpty() && !fields.contains(sourceKey))
        fields.set(sourceKey, *document.source);

    const QString uuid = text(node, "uuid").value_or(QString());
    // A node without "kind" is treated as a capture note.
    const NoteKind kind = notekind::parse(text(node, "kind").value_or(QStringLiteral("capture")));
    const QStringList tags = tagsOf(node);
    const QList<NoteLink> links = linksOf(node);
    const QString title = text(node, "title").value_or(QString());
    const QString body = text(node, "body").value_or(QString());
    const qint64 sortOrder = integer(node, "sortOrder").value_or(0);
    // A node without "origin" gets the source tag the importer was constructed with.
    const QString origin = text(node, "origin").value_or(m_sourceTag);

    Note note;
    // With a uuid, the note is built field by field so the import keeps its identity, times and
    // version, and it is marked dirty. Missing and unparsable times both become the same now, and
    // version defaults to 1.
    if (!uuid.isEmpty()) {
        const Timestamp now = isotime::now();
        note.uuid = uuid;
        note.title = title;
        note.body = body;
        note.setNoteKind(kind);
        note.hasChecklist = kind == NoteKind::Checklist;
        note.parentNoteId = parentId;
        note.sortOrder = sortOrder;
        note.tagIds = tags;
        note.links = links;
        note.fields = std::move(fields);
        note.origin = origin;
        note.createdAt = timeOrNow(node, "createdAt", now);
        note.modifiedAt = timeOrNow(node, "modifiedAt", now);
        note.version = integer(node, "version").value_or(1);
        note.dirty = true;
    } else {
        // Without a uuid, Note::create supplies the identity, and an empty title becomes "Imported
        // node".
        NoteCreateOptions options;
        options.tagIds = tags;
        options.parentNoteId = parentId;
        options.sortOrder = sortOrder;
        options.kind = kind;
        options.fields = std::move(fields);
        options.origin = origin;
        note =
            Note::create(title.isEmpty() ? QStringLiteral("Imported node") : title, body, std::move(options));
        note.links = links;
        // A node without identity keeps exactly the legacy id it names, so a
        // later import can still recognise where it came from.
        if (legacyId)
            note.fields.set(legacyKey, *legacyId);
    }
    // In either branch, a title and body that are both blank or whitespace-only give the title
    // "Untitled " followed by the kind's name.
    if (note.title.trimmed().isEmpty() && note.body.trimmed().isEmpty())
        note.title = QStringLiteral("Untitled ") + notekind::name(kind);
    return KnowledgeImportNode{std::move(note)};
}

KnowledgeImportPlan KnowledgeImporter::planFromDocument(const KnowledgeImportDocument &document) const
{
    KnowledgeImportPlan plan;
    // An unsupported format only adds a warning; the nodes are still mapped.
    if (!document.isSupported())
        plan.warnings.append(QStringLiteral("Unknown format \"") + document.format +
                             QStringLiteral("\" — attempting best-effort parse"));
    if (document.nodes.isEmpty())
        plan.warnings.append(QStringLiteral("No nodes in import document"));

    // Holds the uuids of accepted nodes and serves both the duplicate check and the later parent
    // check.
    QSet<QString> accepted;
    for (qsizetype i = 0; i < document.nodes.size(); ++i) {
        try {
            KnowledgeImportNode mapped = mapNode(document.nodes[i], document);
            const QString uuid = mapped.note.uuid;
            // The first node with a given uuid wins; two nodes with the same uuid at indexes 0 and
            // 3 keep index 0 and warn about index 3.
            if (accepted.contains(uuid)) {
                plan.warnings.append(
                    QStringLiteral("Duplicate uuid %1 at index %2 — skipped").arg(uuid, QString::number(i)));
                continue;
            }
            accepted.insert(uuid);
            plan.nodes.append(std::move(mapped));
        } catch (const KnowledgeImportError &e) {
            plan.warnings.append(QStringLiteral("Node index %1 failed: %2")
                                     .arg(QString::number(i), QString::fromUtf8(e.what())));
        } catch (const DecodeError &e) {
            plan.warnings.append(QStringLiteral("Node index %1 failed: %2")
                                     .arg(QString::number(i), QString::fromUtf8(e.what())));
        }
    }

    // Runs only after every node is accepted, so a parent listed after its child is not reported.
    // Parents are checked only against this import, not against stored notes, and the orphan child
    // is still kept.
    for (const KnowledgeImportNode &node : std::as_const(plan.nodes)) {
        const Note &n = node.note;
        if (n.parentNoteId && !n.parentNoteId->isEmpty() && !accepted.contains(*n.parentNoteId))
            plan.warnings.append(QStringLiteral("Parent ") + *n.parentNoteId +
                                 QStringLiteral(" missing for ") + n.uuid + QStringLiteral(" (") +
                                 n.displayTitle() + QStringLiteral(") — orphan until present"));
    }
    return plan;
}

} // namespace tallowick
