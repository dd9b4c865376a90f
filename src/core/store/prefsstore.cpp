/*
 * Wraps one SQLite connection holding typed preferences and the vault's record rows, each stamped
 * with a change number. The constructor opens the file, sets WAL and a busy timeout, and migrates
 * the schema under a write lock. Writes go through writing(), which joins an open transaction or
 * makes its own. writeRecords() and changesSince() share the change counter in vault_changes, so
 * another process can fetch only what was committed after the number it last saw.
 */
#include "prefsstore.h"

#include <sqlite3.h>

#include <algorithm>

namespace tallowick {

namespace {

// Owns one prepared statement for the length of a call.
class Stmt
{
public:
    // A failed prepare throws at construction, so a Stmt in scope always holds a prepared
    // statement for the destructor to finalize.
    Stmt(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("prepare failed: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    void text(int i, std::string_view s)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer, such as the
        // temporary UTF-8 array in the QString overload, may go away right after the bind.
        sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    void text(int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        text(i, std::string_view(u.constData(), size_t(u.size())));
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    // True while a row is available.
    bool step()
    {
        // Any result other than a row or done, including SQLITE_BUSY once the busy timeout runs
        // out, becomes a StoreError carrying the connection's message.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(sqlite3_errmsg(m_db));
    }
    // Resets and clears bindings after one step, so the same statement can be rebound and run
    // again inside the loops of writeRecords().
    void run()
    {
        step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    std::string_view columnText(int i) const
    {
        // A NULL column gives a null pointer and reads as an empty view. The view points into
        // SQLite's buffer and stays valid only until the next step or until the statement is
        // finalized, so callers copy it at once.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
    }
    qint64 columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

PrefsStore::PrefsStore(const QString &filePath)
    : m_path(filePath)
{
    const QByteArray path = filePath.toUtf8();
    // The connection is opened without SQLite's own mutex, so one PrefsStore must not be used from
    // two threads at once.
    const int rc = sqlite3_open_v2(path.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // When open fails before a handle exists there is no connection to ask, so the message
        // comes from the result code. A handle that does exist is still closed before the throw.
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError(msg);
    }
    try {
        // Opening may wait longer than a write: another process may be in
        // the middle of a large import just as this one starts.
        sqlite3_busy_timeout(m_db, 5000);
        // Reading the schema first makes a file that is not a database fail
        // here, before anything could be written to it.
        exec("SELECT count(*) FROM sqlite_master");
        // A file that opens but cannot be written, such as one with read-only permissions, is
        // refused here rather than on its first write.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw StoreError("the store is read-only");
        {
            Stmt mode(m_db, "PRAGMA journal_mode=WAL");
            mode.step();
        }
        // Applied to this connection only, so each open sets it again.
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA journal_size_limit=8388608");
        migrate();
        // After the longer wait allowed during opening, later writes fall back to the short
        // timeout.
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void PrefsStore::migrate()
{
    constexpr qint64 kSchemaVersion = 1;
    const auto version = [this] {
        Stmt s(m_db, "PRAGMA user_version");
        s.step();
        return s.columnInt(0);
    };
    // A store already at this schema is opened without taking the write
    // lock, so a process starting beside a busy one does not wait on it.
    if (version() >= kSchemaVersion)
        return;
    // BEGIN IMMEDIATE takes the write lock before the version is read again. Another process may
    // have migrated between the first check and the lock, and the second check then skips all the
    // DDL.
    exec("BEGIN IMMEDIATE");
    try {
        if (version() < kSchemaVersion) {
            exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                 "kind TEXT NOT NULL CHECK (kind IN ('text','int','bool')), value NOT NULL)");
            exec("CREATE TABLE IF NOT EXISTS vault_records (collection TEXT NOT NULL, uuid TEXT NOT NULL, "
                 "seq INTEGER NOT NULL, json TEXT NOT NULL, PRIMARY KEY (collection, uuid))");
            exec("CREATE INDEX IF NOT EXISTS vault_records_order ON vault_records (collection, seq)");
            // Files written before change numbers existed get the column;
            // their rows count as already seen by everyone (change 0).
            bool hasRev = false;
            {
                Stmt cols(m_db, "PRAGMA table_info(vault_records)");
                // In table_info rows, column 1 is the column name.
                while (cols.step())
                    hasRev = hasRev || cols.columnText(1) == "rev";
            }
            if (!hasRev)
                exec("ALTER TABLE vault_records ADD COLUMN rev INTEGER NOT NULL DEFAULT 0");
            exec("CREATE INDEX IF NOT EXISTS vault_records_rev ON vault_records (rev)");
            exec("CREATE TABLE IF NOT EXISTS vault_removed (collection TEXT NOT NULL, uuid TEXT NOT NULL, "
                 "rev INTEGER NOT NULL, PRIMARY KEY (collection, uuid))");
            exec("CREATE INDEX IF NOT EXISTS vault_removed_rev ON vault_removed (rev)");
            exec("CREATE TABLE IF NOT EXISTS vault_changes (id INTEGER PRIMARY KEY CHECK (id = 1), "
                 "number INTEGER NOT NULL)");
            // OR IGNORE keeps an existing counter row and its number.
            exec("INSERT OR IGNORE INTO vault_changes (id, number) VALUES (1, 0)");
            // Set last and inside the transaction, so a failed step rolls back and leaves version
            // 0 for the next open to retry.
            exec("PRAGMA user_version = 1");
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

PrefsStore::~PrefsStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

void PrefsStore::exec(const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite's error text is owned by SQLite and freed here after being copied into the
        // exception's message.
        std::string msg = err ? err : sqlite3_errmsg(m_db);
        sqlite3_free(err);
        throw StoreError(msg);
    }
}

void PrefsStore::fail(const std::string &what) const
{
    throw StoreError(what);
}

// Text values come back in first and numbers in second. For example, a key stored by setInt and
// read with getText throws "holds int, not text".
std::optional<std::pair<QString, qint64>> PrefsStore::read(const QString &key, const char *wantedKind) const
{
    Stmt s(m_db, "SELECT kind, value FROM prefs WHERE key = ?1");
    s.text(1, key);
    if (!s.step())
        return std::nullopt;
    const std::string kind(s.columnText(0));
    if (kind != wantedKind)
        fail("preference \"" + key.toStdString() + "\" holds " + kind + ", not " + wantedKind);
    if (kind == "text")
        return std::make_pair(fromUtf8(s.columnText(1)), qint64(0));
    return std::make_pair(QString(), s.columnInt(1));
}

std::optional<QString> PrefsStore::getText(const QString &key) const
{
    auto v = read(key, "text");
    if (!v)
        return std::nullopt;
    return v->first;
}

std::optional<qint64> PrefsStore::getInt(const QString &key) const
{
    auto v = read(key, "int");
    if (!v)
        return std::nullopt;
    return v->second;
}

std::optional<bool> PrefsStore::getBool(const QString &key) const
{
    auto v = read(key, "bool");
    if (!v)
        return std::nullopt;
    // Any nonzero stored number reads as true.
    return v->second != 0;
}

bool PrefsStore::contains(const QString &key) const
{
    Stmt s(m_db, "SELECT 1 FROM prefs WHERE key = ?1");
    s.text(1, key);
    return s.step();
}

QStringList PrefsStore::keys() const
{
    Stmt s(m_db, "SELECT key FROM prefs ORDER BY key");
    QStringList out;
    while (s.step())
        out.append(fromUtf8(s.columnText(0)));
    return out;
}

template<class F>
void PrefsStore::writing(F &&fn)
{
    // Inside a caller's transaction, fn's changes commit or roll back with that transaction, and
    // an exception is left for the caller to handle.
    if (inTransaction()) {
        fn();
        return;
    }
    exec("BEGIN IMMEDIATE");
    try {
        fn();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void PrefsStore::setValue(const QString &key, const char *kind, const QString *text, qint64 number)
{
    writing([&] {
        // The upsert also replaces the kind, so setText on a key that held an int turns it into a
        // text key.
        Stmt s(m_db, "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        s.text(1, key);
        s.text(2, std::string_view(kind));
        // A null text pointer selects the numeric bind; setText always passes a pointer, even to
        // an empty string.
        if (text)
            s.text(3, *text);
        else
            s.integer(3, number);
        s.run();
    });
}

void PrefsStore::setText(const QString &key, const QString &value)
{
    setValue(key, "text", &value, 0);
}

void PrefsStore::setInt(const QString &key, qint64 value)
{
    setValue(key, "int", nullptr, value);
}

void PrefsStore::setBool(const QString &key, bool value)
{
    setValue(key, "bool", nullptr, value ? 1 : 0);
}

void PrefsStore::remove(const QString &key)
{
    writing([&] {
        Stmt s(m_db, "DELETE FROM prefs WHERE key = ?1");
        s.text(1, key);
        s.run();
    });
}

std::vector<PrefsStore::RecordRow> PrefsStore::loadRecords(std::string_view collection) const
{
    Stmt s(m_db, "SELECT uuid, json FROM vault_records WHERE collection = ?1 ORDER BY seq");
    s.text(1, collection);
    std::vector<RecordRow> rows;
    while (s.step())
        rows.push_back({std::string(s.columnText(0)), std::string(s.columnText(1))});
    return rows;
}

void PrefsStore::writeRecords(std::string_view collection, const std::vector<RecordRow> &upserts,
                              const std::vector<std::string> &removals,
                              std::optional<std::pair<QString, qint64>> counter)
{
    writing([&] {
        // Read inside the write lock, so two processes can never stamp the same number. The number
        // is bumped even when both lists are empty.
        const qint64 change = changeNumber() + 1;
        if (!upserts.empty()) {
            Stmt maxSeq(m_db, "SELECT COALESCE(MAX(seq), 0) FROM vault_records WHERE collection = ?1");
            maxSeq.text(1, collection);
            maxSeq.step();
            // New rows continue after the collection's highest seq. On a conflict seq is left as
            // it was, so a replaced row keeps its place. Example: max seq 4, upserts new A then
            // existing B: A gets 5, B keeps its old seq and the 6 goes unused.
            qint64 seq = maxSeq.columnInt(0);
            Stmt put(
                m_db,
                "INSERT INTO vault_records (collection, uuid, seq, json, rev) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT (collection, uuid) DO UPDATE SET json = excluded.json, rev = excluded.rev");
            for (const RecordRow &row : upserts) {
                put.text(1, collection);
                put.text(2, row.uuid);
                put.integer(3, ++seq);
                put.text(4, row.json);
                put.integer(5, change);
                put.run();
            }
            // A record stored again after a removal is no longer removed.
            Stmt anyRemoved(m_db, "SELECT EXISTS (SELECT 1 FROM vault_removed WHERE collection = ?1)");
            anyRemoved.text(1, collection);
            anyRemoved.step();
            if (anyRemoved.columnInt(0) != 0) {
                Stmt back(m_db, "DELETE FROM vault_removed WHERE collection = ?1 AND uuid = ?2");
                for (const RecordRow &row : upserts) {
                    back.text(1, collection);
                    back.text(2, row.uuid);
                    back.run();
                }
            }
        }
        // Removals run after upserts, so a uuid listed in both ends up deleted and marked removed.
        if (!removals.empty()) {
            Stmt del(m_db, "DELETE FROM vault_records WHERE collection = ?1 AND uuid = ?2");
            Stmt mark(m_db, "INSERT INTO vault_removed (collection, uuid, rev) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT (collection, uuid) DO UPDATE SET rev = excluded.rev");
            for (const std::string &uuid : removals) {
                del.text(1, collection);
                del.text(2, uuid);
                del.run();
                mark.text(1, collection);
                mark.text(2, uuid);
                mark.integer(3, change);
                mark.run();
            }
        }
        {
            Stmt number(m_db, "UPDATE vault_changes SET number = ?1 WHERE id = 1");
            number.integer(1, change);
            number.run();
        }
        if (counter) {
            Stmt s(m_db, "INSERT INTO prefs (key, kind, value) VALUES (?1, 'int', ?2) "
                         "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
            // The counter is written as an int preference in the same transaction as the rows.
            s.text(1, counter->first);
            s.integer(2, counter->second);
            s.run();
        }
    });
}

void PrefsStore::beginWrite()
{
    // IMMEDIATE takes the write lock now, waiting up to the busy timeout, instead of at the first
    // write.
    exec("BEGIN IMMEDIATE");
}

void PrefsStore::commitWrite()
{
    try {
        exec("COMMIT");
    } catch (...) {
        // A failed COMMIT is rolled back, so the connection is never left inside the transaction.
        rollbackWrite();
        throw;
    }
}

void PrefsStore::rollbackWrite() noexcept
{
    if (inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool PrefsStore::inTransaction() const
{
    // SQLite reports autocommit as off exactly while a transaction is open.
    return sqlite3_get_autocommit(m_db) == 0;
}

void PrefsStore::beginRead()
{
    // A deferred BEGIN; in WAL mode the snapshot is fixed by the first read that follows.
    exec("BEGIN");
}

void PrefsStore::endRead() noexcept
{
    // Does nothing when no transaction is open; a failed COMMIT is ignored so this can stay
    // noexcept.
    if (inTransaction())
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

qint64 PrefsStore::changeNumber() const
{
    Stmt s(m_db, "SELECT number FROM vault_changes WHERE id = 1");
    // Reads as 0 when the counter row is absent.
    return s.step() ? s.columnInt(0) : 0;
}

qint64 PrefsStore::dataVersion() const
{
    // The number changes when another connection commits to the file, not for this connection's
    // own commits.
    Stmt s(m_db, "PRAGMA data_version");
    s.step();
    return s.columnInt(0);
}

std::vector<PrefsStore::Change> PrefsStore::changesSince(qint64 after) const
{
    std::vector<Change> out;
    {
        // The removals come in the order SQLite returns them. A uuid that was stored again after
        // its removal has lost its mark in writeRecords(), so it appears only as a stored row.
        Stmt s(m_db, "SELECT collection, uuid FROM vault_removed WHERE rev > ?1");
        s.integer(1, after);
        while (s.step())
            out.push_back({std::string(s.columnText(0)), std::string(s.columnText(1)), {}, true});
    }
    // Sorted here, not by the query: an ORDER BY on (collection, seq) lets
    // SQLite walk the whole ordering index instead of the few changed rows.
    struct Row
    {
        qint64 seq;
        Change change;
    };
    std::vector<Row> rows;
    Stmt s(m_db, "SELECT collection, uuid, json, seq FROM vault_records WHERE rev > ?1");
    s.integer(1, after);
    while (s.step())
        rows.push_back({s.columnInt(3),
                        {std::string(s.columnText(0)), std::string(s.columnText(1)),
                         std::string(s.columnText(2)), false}});
    // Orders by collection name, then seq. Example: rows (b,2),(a,7),(a,3) come out as
    // (a,3),(a,7),(b,2).
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.change.collection != b.change.collection ? a.change.collection < b.change.collection
                                                          : a.seq < b.seq;
    });
    for (Row &row : rows)
        out.push_back(std::move(row.change));
    return out;
}

} // namespace tallowick
