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

// Decodes and stores one record at a time; the first failure ends the import
// with everything before it stored.
template<class T, class Put>
qsizetype importEach(const boost::json::object &document, const char *key, Put put)
{
    qsizetype count = 0;
    for (const auto *o : objectsUnder(document, key)) {
        try {
            put(std::make_shared<T>(T::fromJson(*o)));
        } catch (const std::exception &e) {
            throw ImportFailedError(e.what());
        }
        ++count;
    }
    return count;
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
    const QByteArray utf8 = text.toUtf8();
    return importJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

ImportResult BackupService::importJson(std::string_view utf8)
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

    // Notes are decoded in order up to the first failure and stored as one
    // write: the same records end up stored as with one write per record,
    // and a large vault imports in one commit instead of thousands.
    QList<NotePtr> notes;
    std::optional<ImportFailedError> noteFailure;
    for (const auto *o : objectsUnder(document, "notes")) {
        try {
            notes.append(std::make_shared<Note>(Note::fromJson(*o)));
        } catch (const std::exception &e) {
            noteFailure.emplace(e.what());
            break;
        }
    }
    if (!notes.isEmpty()) {
        try {
            m_database.putNotesBulk(notes);
        } catch (const std::exception &e) {
            throw ImportFailedError(e.what());
        }
    }
    if (noteFailure)
        throw *noteFailure;

    TallowickDatabase &db = m_database;
    const qsizetype folders = importEach<Folder>(document, "folders", [&db](auto r) { db.putFolder(r); });
    const qsizetype tags = importEach<Tag>(document, "tags", [&db](auto r) { db.putTag(r); });
    const qsizetype sprints = importEach<Sprint>(document, "sprints", [&db](auto r) { db.putSprint(r); });
    const qsizetype schedules =
        importEach<Schedule>(document, "schedules", [&db](auto r) { db.putSchedule(r); });
    const qsizetype presets =
        importEach<LocationPreset>(document, "locationPresets", [&db](auto r) { db.putLocationPreset(r); });

    QStringList parts;
    const std::pair<qsizetype, const char *> counted[] = {{notes.size(), "note"}, {folders, "folder"},
                                                          {tags, "tag"},          {sprints, "sprint"},
                                                          {schedules, "routine"}, {presets, "preset"}};
    for (const auto &[count, word] : counted)
        if (count > 0)
            parts.append(plural(count, word));
    if (parts.isEmpty())
        throw BackupFormatError(kNothingFound);
    return ImportResult{QStringLiteral("Imported ") + parts.join(QStringLiteral(" · ")) + u'.'};
}

} // namespace tallowick
