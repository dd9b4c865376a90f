// Backup export and import of a 10,000-note vault, each beside a plain
// Boost.JSON parse and serialize of the same text measured in the same run.

#include "benchtext.h"
#include "database/tallowickdatabase.h"
#include "services/backupservice.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

constexpr int kNotes = 10000;
// Every timed figure is the median of five rounds.
constexpr int kRounds = 5;

// A personal vault: notes of a few hundred characters, some knowledge
// nodes with fields, a few folders, sprints, routines and presets.
void fill(TallowickDatabase &db)
{
    // A fixed seed makes the generated vault the same in every run.
    QRandomGenerator rng(20261216);
    QList<NotePtr> notes;
    for (int i = 0; i < kNotes; ++i) {
        NoteCreateOptions o;
        // Every fifth note, 2000 of the 10000, is a Section carrying two fields; the other notes
        // use default options apart from tags.
        if (i % 5 == 0) {
            o.kind = NoteKind::Section;
            o.fields.set(QStringLiteral("face"), QStringLiteral("section"));
            o.fields.set(QStringLiteral("seq"), QString::number(i));
        }
        // Tags cycle through seven ids, tag-0 to tag-6.
        o.tagIds = {QStringLiteral("tag-%1").arg(i % 7)};
        notes.append(std::make_shared<Note>(Note::create(benchWords(rng, 40), benchWords(rng, 600), o)));
    }
    db.putNotesBulk(notes);
    // Adds twenty each of folders, sprints, schedules and location presets; every sprint lists the
    // first five notes, and schedule i points at note i.
    for (int i = 0; i < 20; ++i) {
        db.putFolder(std::make_shared<Folder>(Folder::create(benchWords(rng, 12))));
        auto sprint = std::make_shared<Sprint>(Sprint::create(benchWords(rng, 10)));
        for (int k = 0; k < 5; ++k)
            sprint->items.append(SprintItem{notes[k]->uuid, 600, k});
        db.putSprint(sprint);
        db.putSchedule(
            std::make_shared<Schedule>(Schedule::create(benchWords(rng, 10), notes[i]->uuid, 480 + i)));
        db.putLocationPreset(
            std::make_shared<LocationPreset>(LocationPreset::create(benchWords(rng, 8), i, i, 320, 380)));
    }
}

// Takes the vector by value so sorting leaves the caller's list alone. It needs at least one
// value; for five values it returns the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void line(const char *name, double value, const QString &detail)
{
    // Every line reports n as kNotes, whatever was measured.
    std::printf("%s %.1f ms (n=%d, %s)\n", name, value, kNotes, qPrintable(detail));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir sourceDir;
    auto source = TallowickDatabase::open(sourceDir.path());
    fill(*source);
    BackupService sourceBackup(*source);

    std::string text;
    std::vector<double> exportMs, parseMs, serializeMs, importFreshMs, importReplaceMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Each round exports again, so the parse, serialize and import steps of a round all use
        // that round's export text.
        text = sourceBackup.exportJsonUtf8();
        exportMs.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        // The reference pair: a plain parse of the export text, then serializing the parsed value
        // back to text.
        boost::json::value parsed = boost::json::parse(text);
        parseMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const std::string plain = boost::json::serialize(parsed);
        serializeMs.push_back(t.nsecsElapsed() / 1e6);
        // Exits with 1 if serializing produced no text.
        if (plain.empty())
            return 1;

        // Each round gets a new empty vault, so the first import always starts from nothing.
        QTemporaryDir targetDir;
        auto target = TallowickDatabase::open(targetDir.path());
        BackupService targetBackup(*target);
        t.restart();
        const ImportResult fresh = targetBackup.importJson(std::string_view(text));
        importFreshMs.push_back(t.nsecsElapsed() / 1e6);
        // Fails the run unless exactly 10000 notes arrived, and prints the import's message.
        if (target->noteCount() != kNotes) {
            std::fprintf(stderr, "import stored %lld notes: %s\n", (long long)target->noteCount(),
                         qPrintable(fresh.message));
            return 1;
        }
        // The same text again: every record replaces itself.
        t.restart();
        targetBackup.importJson(std::string_view(text));
        importReplaceMs.push_back(t.nsecsElapsed() / 1e6);
    }

    const double parse = median(parseMs), serialize = median(serializeMs);
    // The reference is the sum of the two medians: an export of 120 ms against parse 30 ms plus
    // serialize 20 ms prints a ratio of 2.4x.
    const double reference = parse + serialize;
    // Size in millions of bytes with one decimal: 3456789 bytes prints 3.5 MB.
    const QString size = QStringLiteral("%1 MB text").arg(double(text.size()) / 1e6, 0, 'f', 1);
    auto detail = [&](const char *what, double ms) {
        return QStringLiteral(
                   "median of %1; %2; plain Boost.JSON parse %3 ms + serialize %4 ms of the same text; "
                   "ratio %5x to %6")
            .arg(kRounds)
            .arg(size)
            .arg(parse, 0, 'f', 1)
            .arg(serialize, 0, 'f', 1)
            .arg(ms / reference, 0, 'f', 1)
            .arg(QLatin1String(what));
    };
    const double exported = median(exportMs);
    line("backup_export_10000", exported, detail("parse+serialize", exported));
    const double fresh = median(importFreshMs);
    line("backup_import_fresh_10000", fresh, detail("parse+serialize", fresh));
    const double replace = median(importReplaceMs);
    line("backup_import_replace_10000", replace, detail("parse+serialize", replace));

    // One note with very many fields: decoding must cost about what parsing
    // its text costs, not grow with the square of the field count.
    constexpr int kFields = 40000;
    // Keys run from field_0 to field_39999 with values "value 0" onward, so every key is distinct.
    boost::json::object fields;
    for (int i = 0; i < kFields; ++i)
        fields["field_" + std::to_string(i)] = "value " + std::to_string(i);
    // Wraps the fields in an object with a uuid, which is the object handed to Note::fromJson
    // below.
    const std::string noteText =
        json::compact(boost::json::object{{"uuid", "n"}, {"fields", std::move(fields)}});
    std::vector<double> noteParseMs, noteDecodeMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Parsing and decoding are timed separately, so the decode figure leaves out the text
        // parse.
        const boost::json::value parsedNote = boost::json::parse(noteText);
        noteParseMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const Note note = Note::fromJson(parsedNote.get_object());
        noteDecodeMs.push_back(t.nsecsElapsed() / 1e6);
        // Exits with 1 unless all 40000 fields came through decoding.
        if (note.fields.size() != kFields)
            return 1;
    }
    const double noteParse = median(noteParseMs), noteDecode = median(noteDecodeMs);
    // The ratio is decode time over parse time: 18.0 ms over 12.0 ms prints 1.5x.
    std::printf("note_decode_40000_fields %.1f ms (n=%d fields, median of %d; plain Boost.JSON parse of the "
                "same %.1f MB text %.1f ms; ratio %.1fx to parse)\n",
                noteDecode, kFields, kRounds, double(noteText.size()) / 1e6, noteParse,
                noteDecode / noteParse);
    std::fflush(stdout);
    return 0;
}
