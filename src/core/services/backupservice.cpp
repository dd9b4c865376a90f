#include "backupservice.h"

#include "database/tallowickdatabase.h"
#include "services/backupformaterror.h"
#include "services/importfailederror.h"
#include "util/json.h"

namespace tallowick {

namespace {

const char *const kEmptyText = "Nothing to import — the text is empty.";
const char *const kNotJson = "That is not valid backup JSON. Paste the full exported text.";
const char *const kNotObject = "Unexpected backup format (not an object).";
const char *const kNothingFound = "No items found in that backup (0 notes/folders/etc).";

template<class Ptr>
boost::json::array encodeAll(const QList<Ptr> &records)
{
    boost::json::array out;
    out.reserve(size_t(records.size()));
    for (const auto &r : records)
        out.emplace_back(r->toJson());
    return out;
}

QString plural(qsizetype count, const char *word)
{
    return QString::number(count) + u' ' + QLatin1String(word) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Trimmed as text, so pasted non-breaking or other Unicode blanks around the
// JSON count as blanks too. Only edges that are not plain ASCII take the
// slower decode; storage holds the text in that case.
std::string_view trimmed(std::string_view text, std::string &storage)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    if (text.empty() ||
        (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    storage = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
    return storage;
}

// The elements of a collection that are objects, in order; a value that is
// not an array contributes nothing.
std::vector<const boost::json::object *> objectsUnder(const boost::json::object &document, const char *key)
{
    std::vector<const boost::json::object *> out;
    const auto *v = document.if_contains(key);
    if (!v || !v->is_array())
        return out;
    out.reserve(v->get_array().size());
    for (const auto &e : v->get_array())
        if (e.is_object())
            out.push_back(&e.get_object());
    return out;
}

// Reads the object records of one collection into `out`, in order. The
// first record that does not decode ends the reading: its error goes to
// `failure` and false is returned.
template<class T>
bool decodeEach(const boost::json::object &document, const char *key, QList<std::shared_ptr<T>> &out,
                std::optional<ImportFailedError> &failure)
{
    const auto objects = objectsUnder(document, key);
    out.reserve(qsizetype(objects.size()));
    for (const auto *o : objects) {
        try {
            out.append(std::make_shared<T>(T::fromJson(*o)));
        } catch (const std::exception &e) {
            failure.emplace(e.what());
            return false;
        }
    }
    return true;
}

// Stores one record at a time; the first failure ends the import with
// everything before it stored.
template<class Ptr, class Put>
void storeEach(const QList<Ptr> &records, Put put)
{
    for (const auto &r : records) {
        try {
            put(r);
        } catch (const std::exception &e) {
            throw ImportFailedError(e.what());
        }
    }
}

} // namespace

BackupService::BackupService(TallowickDatabase &database)
    : m_database(database)
{}

std::string BackupService::exportJsonUtf8() const
{
    const auto notes = m_database.allNotes();
    const auto folders = m_database.allFolders();
    const auto tags = m_database.allTags();
    const auto sprints = m_database.allSprints();
    const auto schedules = m_database.allSchedules();
    const auto presets = m_database.allLocationPresets();

    boost::json::object counts;
    counts.emplace("notes", notes.size());
    counts.emplace("folders", folders.size());
    counts.emplace("tags", tags.size());
    counts.emplace("sprints", sprints.size());
    counts.emplace("schedules", schedules.size());
    counts.emplace("locationPresets", presets.size());

    boost::json::object document;
    document.reserve(9);
    document.emplace("tallowick_backup", 1);
    document.emplace("exportedAt", isotime::format(isotime::now()));
    document.emplace("counts", std::move(counts));
    document.emplace("notes", encodeAll(notes));
    document.emplace("folders", encodeAll(folders));
    document.emplace("tags", encodeAll(tags));
    document.emplace("sprints", encodeAll(sprints));
    document.emplace("schedules", encodeAll(schedules));
    document.emplace("locationPresets", encodeAll(presets));
    return json::indented(document);
}

QString BackupService::exportJson() const
{
    return QString::fromStdString(exportJsonUtf8());
}

ImportResult BackupService::importJson(const QString &text)
{
    return apply(decode(text));
}

ImportResult BackupService::importJson(std::string_view utf8)
{
    return apply(decode(utf8));
}

DecodedBackup BackupService::decode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return decode(std::string_view(utf8.constData(), size_t(utf8.size())));
}

DecodedBackup BackupService::decode(std::string_view utf8)
{
    std::string storage;
    const std::string_view text = trimmed(utf8, storage);
    if (text.empty())
        throw BackupFormatError(kEmptyText);
    boost::system::error_code ec;
    boost::json::monotonic_resource arena;
    const boost::json::value parsed = json::parse(text, ec, &arena);
    if (ec)
        throw BackupFormatError(kNotJson);
    if (!parsed.is_object())
        throw BackupFormatError(kNotObject);
    const boost::json::object &document = parsed.get_object();

    DecodedBackup out;
    // Each collection is read only when the ones before it were read whole.
    [[maybe_unused]] const bool readAll = decodeEach(document, "notes", out.notes, out.failure) &&
                                          decodeEach(document, "folders", out.folders, out.failure) &&
                                          decodeEach(document, "tags", out.tags, out.failure) &&
                                          decodeEach(document, "sprints", out.sprints, out.failure) &&
                                          decodeEach(document, "schedules", out.schedules, out.failure) &&
                                          decodeEach(document, "locationPresets", out.presets, out.failure);
    if (!out.failure && out.notes.isEmpty() && out.folders.isEmpty() && out.tags.isEmpty() &&
        out.sprints.isEmpty() && out.schedules.isEmpty() && out.presets.isEmpty())
        throw BackupFormatError(kNothingFound);
    return out;
}

ImportResult BackupService::apply(const DecodedBackup &backup)
{
    // Notes are stored as one write: the same records end up stored as with
    // one write per record, and a large vault imports in one commit instead
    // of thousands.
    if (!backup.notes.isEmpty()) {
        try {
            m_database.putNotesBulk(backup.notes);
        } catch (const std::exception &e) {
            throw ImportFailedError(e.what());
        }
    }
    TallowickDatabase &db = m_database;
    storeEach(backup.folders, [&db](const auto &r) { db.putFolder(r); });
    storeEach(backup.tags, [&db](const auto &r) { db.putTag(r); });
    storeEach(backup.sprints, [&db](const auto &r) { db.putSprint(r); });
    storeEach(backup.schedules, [&db](const auto &r) { db.putSchedule(r); });
    storeEach(backup.presets, [&db](const auto &r) { db.putLocationPreset(r); });
    // Reading stopped at the failing record, so every record before it is
    // stored by now and none after it was read.
    if (backup.failure)
        throw *backup.failure;

    QStringList parts;
    const std::pair<qsizetype, const char *> counted[] = {
        {backup.notes.size(), "note"},        {backup.folders.size(), "folder"},
        {backup.tags.size(), "tag"},          {backup.sprints.size(), "sprint"},
        {backup.schedules.size(), "routine"}, {backup.presets.size(), "preset"}};
    for (const auto &[count, word] : counted)
        if (count > 0)
            parts.append(plural(count, word));
    if (parts.isEmpty())
        throw BackupFormatError(kNothingFound);
    return ImportResult{QStringLiteral("Imported ") + parts.join(QStringLiteral(" · ")) + u'.'};
}

} // namespace tallowick
