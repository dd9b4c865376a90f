// Vault open and write costs at several vault sizes, each beside a raw SQLite
// operation on the same bytes measured in the same run.

#include "benchtext.h"
#include "database/tallowickdatabase.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

// Builds one note from 40 and 700 characters of seeded filler and stores its index as field "seq",
// so each generated note carries the position it was made at.
NotePtr generatedNote(QRandomGenerator &rng, int i)
{
    auto n = std::make_shared<Note>(Note::create(benchWords(rng, 40), benchWords(rng, 700)));
    n->fields.set(QStringLiteral("seq"), QString::number(i));
    return n;
}

// Takes the samples by value, so sorting leaves the caller's vector untouched, and returns the
// element at size/2. For an even count that is the upper middle: with 60 samples it is index 30 of
// the sorted copy. The function works for any unit, and the idle-refresh loop feeds it
// microseconds. Every caller passes at least five samples.
double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The reference: one committed row write of the same bytes in a bare WAL
// table, and a bare read of every row.
struct RawStore
{
    // Open connection handle; benchBulk and benchShared use it directly to run their own batched
    // or keyed statements.
    sqlite3 *db = nullptr;
    explicit RawStore(const QString &path)
    {
        // The key column is TEXT PRIMARY KEY, so INSERT OR REPLACE overwrites the row of a
        // rewritten note instead of adding another.
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY, v TEXT)",
                     nullptr, nullptr, nullptr);
    }
    ~RawStore() { sqlite3_close(db); }
    // Each call is a transaction of its own with a freshly prepared statement, so one measured raw
    // write covers prepare, step and commit. SQLITE_STATIC needs the strings to outlive the step,
    // and they do because the statement is finalized before returning.
    void write(const std::string &key, const std::string &value)
    {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?1, ?2)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, value.data(), int(value.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Adds up the byte length of every value so each row is really stepped through. Callers
    // discard the total.
    size_t readAll()
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &st, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            bytes += size_t(sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return bytes;
    }
};

// Prints one result line with the value to three decimals. It flushes immediately so the lines
// printed so far are kept if a later stage stops the run.
void line(const char *name, double value, const char *unit, int n, const QString &detail)
{
    std::printf("%s %.3f %s (n=%d, %s)\n", name, value, unit, n, qPrintable(detail));
    std::fflush(stdout);
}

// For a vault of count notes: seeds the vault and the raw table with the same notes, times five
// reopenings against five full raw reads, then times 60 single-note rewrites against raw rewrites
// of the same JSON.
void benchSize(int count)
{
    // Fixed seed, so every run generates identical notes and every size starts from the same
    // sequence.
    QRandomGenerator rng(20261216);
    QTemporaryDir dir;
    QList<NotePtr> notes;
    for (int i = 0; i < count; ++i)
        notes.append(generatedNote(rng, i));
    RawStore raw(dir.filePath(QStringLiteral("raw.sqlite3")));
    {
        // The vault used for seeding closes at the end of this block, so each timed open below
        // starts with no vault object held open.
        auto db = TallowickDatabase::open(dir.path());
        db->putNotesBulk(notes);
        for (const auto &n : notes)
            raw.write(n->uuid.toStdString(), json::compact(n->toJson()));
    }
    std::vector<double> openMs, rawReadMs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        auto db = TallowickDatabase::open(dir.path());
        openMs.push_back(t.nsecsElapsed() / 1e6);
        // Checks that the reopened vault sees every seeded note. A mismatch only warns; the timing
        // is still recorded.
        if (db->noteCount() != count)
            std::fprintf(stderr, "unexpected note count %lld\n", (long long)db->noteCount());
        t.restart();
        raw.readAll();
        rawReadMs.push_back(t.nsecsElapsed() / 1e6);
    }
    // A ratio above 1 means the vault open took longer than reading every raw row.
    const double open = medianMs(openMs), rawRead = medianMs(rawReadMs);
    line(qPrintable(QStringLiteral("vault_open_%1").arg(count)), open, "ms", count,
         QStringLiteral("raw row read %1 ms, ratio %2x")
             .arg(rawRead, 0, 'f', 3)
             .arg(open / rawRead, 0, 'f', 1));

    // allNotes hands back the note objects that the loop below edits in place and stores again.
    auto db = TallowickDatabase::open(dir.path());
    const auto all = db->allNotes();
    std::vector<double> putMs, rawMs;
    for (int i = 0; i < 60; ++i) {
        // bounded(count) gives an index in [0, count) and may repeat, so one note can be rewritten
        // several times.
        const NotePtr &n = all[qsizetype(rng.bounded(count))];
        // Appending a dot makes each put store bytes that differ from the stored ones.
        n->body += u'.';
        QElapsedTimer t;
        t.start();
        db->putNote(n);
        putMs.push_back(t.nsecsElapsed() / 1e6);
        // The JSON is encoded before the timer restarts, so the raw figure covers only the SQLite
        // write.
        const std::string bytes = json::compact(n->toJson());
        t.restart();
        raw.write(n->uuid.toStdString(), bytes);
        rawMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double put = medianMs(putMs), rawPut = medianMs(rawMs);
    line(qPrintable(QStringLiteral("vault_putNote_%1").arg(count)), put, "ms", 60,
         QStringLiteral("median; raw row write %1 ms, ratio %2x")
             .arg(rawPut, 0, 'f', 3)
             .arg(put / rawPut, 0, 'f', 1));
}

// Takes one sample of each side: 1000 notes in one bulk store against one raw transaction that
// reuses a single prepared statement. Here n=1000 counts rows, not repetitions.
void benchBulk()
{
    QRandomGenerator rng(7);
    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    RawStore raw(dir.filePath(QStringLiteral("raw.sqlite3")));
    QList<NotePtr> batch;
    for (int i = 0; i < 1000; ++i)
        batch.append(generatedNote(rng, i));
    QElapsedTimer t;
    t.start();
    db->putNotesBulk(batch);
    const double bulk = t.nsecsElapsed() / 1e6;
    // All rows are encoded before timing, keeping serialization out of the raw figure.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &n : batch)
        rows.emplace_back(n->uuid.toStdString(), json::compact(n->toJson()));
    t.restart();
    sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db, "INSERT OR REPLACE INTO t VALUES (?1, ?2)", -1, &st, nullptr);
    for (const auto &[k, v] : rows) {
        sqlite3_bind_text(st, 1, k.data(), int(k.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, v.data(), int(v.size()), SQLITE_STATIC);
        sqlite3_step(st);
        // reset keeps the compiled statement; the next iteration rebinds both parameters.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    const double rawBulk = t.nsecsElapsed() / 1e6;
    line("vault_putNotesBulk_1000", bulk, "ms", 1000,
         QStringLiteral("raw transaction of the same rows %1 ms, ratio %2x")
             .arg(rawBulk, 0, 'f', 3)
             .arg(bulk / rawBulk, 0, 'f', 1));
}

// Two vault objects on one file, as two processes of the program: what it
// costs one of them to take in the other's writes, and to find there are none.
void benchShared(int count)
{
    QRandomGenerator rng(42);
    QTemporaryDir dir;
    {
        // A third vault object seeds the store and is closed before reader and writer open, so
        // both start from the seeded state.
        auto seed = TallowickDatabase::open(dir.path());
        QList<NotePtr> notes;
        for (int i = 0; i < count; ++i)
            notes.append(generatedNote(rng, i));
        seed->putNotesBulk(notes);
    }
    auto reader = TallowickDatabase::open(dir.path());
    auto writer = TallowickDatabase::open(dir.path());
    const auto all = writer->allNotes();
    RawStore raw(dir.filePath(QStringLiteral("raw.sqlite3")));
    constexpr int kChanged = 100;
    std::vector<double> pullMs, rawMs;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> uuids;
        // Each round's 100 changes go through one writer->write call. The raw writes inside the
        // lambda are not timed here; they only keep the reference table in step with the writer's
        // changes.
        writer->write([&] {
            for (int i = 0; i < kChanged; ++i) {
                const NotePtr &n = all[qsizetype(rng.bounded(count))];
                n->body += u'.';
                writer->putNote(n);
                // uuids can repeat, because picks are random with replacement; the raw read then
                // fetches such a row more than once.
                uuids.push_back(n->uuid.toStdString());
                raw.write(uuids.back(), json::compact(n->toJson()));
            }
        });
        QElapsedTimer t;
        t.start();
        // The timed step: how long the reader takes to take in the writer's changes of this round.
        reader->refresh();
        pullMs.push_back(t.nsecsElapsed() / 1e6);
        // The least the reader must do: fetch the same rows by key and
        // decode them into notes.
        t.restart();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.db, "SELECT v FROM t WHERE k = ?1", -1, &st, nullptr);
        size_t decoded = 0;
        for (const std::string &uuid : uuids) {
            sqlite3_bind_text(st, 1, uuid.data(), int(uuid.size()), SQLITE_STATIC);
            // A key with no row is skipped. decoded counts only notes whose body is non-empty, and
            // is checked against zero below.
            if (sqlite3_step(st) == SQLITE_ROW) {
                const std::string_view v(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                         size_t(sqlite3_column_bytes(st, 0)));
                decoded += Note::fromJson(boost::json::parse(v).as_object()).body.size() > 0 ? 1 : 0;
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        rawMs.push_back(t.nsecsElapsed() / 1e6);
        if (decoded == 0)
            std::fprintf(stderr, "reference decoded nothing\n");
    }
    const double pull = medianMs(pullMs), rawRead = medianMs(rawMs);
    line(qPrintable(QStringLiteral("vault_take_in_%1_changes_of_%2").arg(kChanged).arg(count)), pull, "ms", 5,
         QStringLiteral("median; keyed raw read and decode of the same rows %1 ms, ratio %2x")
             .arg(rawRead, 0, 'f', 3)
             .arg(pull / rawRead, 0, 'f', 1));

    // 200 refreshes with nothing changed, each set beside one prefs().dataVersion() call. Times
    // are in microseconds (nsecs / 1e3).
    std::vector<double> idleUs, versionUs;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        reader->refresh();
        idleUs.push_back(t.nsecsElapsed() / 1e3);
        t.restart();
        reader->prefs().dataVersion();
        versionUs.push_back(t.nsecsElapsed() / 1e3);
    }
    const double idle = medianMs(idleUs), version = medianMs(versionUs);
    line("vault_refresh_nothing_changed", idle, "us", 200,
         QStringLiteral("median; a bare data_version query %1 us, ratio %2x")
             .arg(version, 0, 'f', 2)
             .arg(idle / version, 0, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any vault opens and lives until main returns.
    QCoreApplication app(argc, argv);
    // Vault sizes run smallest first; the bulk and shared-file stages follow, the latter at 10000
    // notes.
    for (int count : {1000, 10000, 50000})
        benchSize(count);
    benchBulk();
    benchShared(10000);
    return 0;
}
