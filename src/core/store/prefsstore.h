#pragma once

#include "store/storeerror.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tallowick {

// The device's durable store: one SQLite file in WAL mode, shared safely by
// every process of the program (main window, sticky windows, a headless node).
// It holds typed preferences and the vault's records, one row per record.
// Every write is a BEGIN IMMEDIATE transaction: its own, or the one a caller
// opened with beginWrite(), which the write then joins.
//
// Each record row carries the change number of the write that stored it, and
// removals leave a row in vault_removed with theirs, so a process can take in
// exactly what the others committed since it last looked (changesSince).
class PrefsStore
{
public:
    static constexpr const char *kFileName = "tallowick.sqlite3";
    // How long a write waits for another process's transaction before it
    // fails with "database is locked". Short, because the wait blocks the
    // caller's event loop.
    static constexpr int kBusyTimeoutMs = 1000;

    // Opens or creates the store. Never overwrites or repairs an existing
    // file: a file that is not a usable database raises StoreError.
    explicit PrefsStore(const QString &filePath);
    ~PrefsStore();
    PrefsStore(const PrefsStore &) = delete;
    PrefsStore &operator=(const PrefsStore &) = delete;

    QString path() const { return m_path; }

    // Typed reads: nothing when the key is absent; StoreError when it holds
    // another kind of value.
    std::optional<QString> getText(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    void setText(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);

    struct RecordRow
    {
        std::string uuid;
        std::string json;
    };
    // The rows of one vault collection in insertion order.
    std::vector<RecordRow> loadRecords(std::string_view collection) const;
    // One transaction (or part of the open one): insert or replace the given
    // rows (a replaced row keeps its place), delete the given uuids, and store
    // the id counter when given. Rows are stamped with the change number
    // after the stored one, which the transaction then stores.
    void writeRecords(std::string_view collection, const std::vector<RecordRow> &upserts,
                      const std::vector<std::string> &removals,
                      std::optional<std::pair<QString, qint64>> counter);

    // A write transaction held across several calls; StoreError when the
    // lock cannot be had within kBusyTimeoutMs. Reads and writes made until
    // commitWrite() or rollbackWrite() see and join it.
    void beginWrite();
    void commitWrite();
    void rollbackWrite() noexcept;
    bool inTransaction() const;
    // A read transaction: every read until endRead() sees one snapshot.
    void beginRead();
    void endRead() noexcept;

    // The number of the latest committed change to the vault's records.
    qint64 changeNumber() const;
    // Changes once another connection has committed anything (cheap: no I/O).
    qint64 dataVersion() const;

    struct Change
    {
        std::string collection;
        std::string uuid;
        std::string json; // empty for a removal
        bool removed = false;
    };
    // Every record stored or removed after change number `after`: removals
    // first, then stored rows by collection in insertion order.
    std::vector<Change> changesSince(qint64 after) const;

private:
    void exec(const char *sql);
    void migrate();
    // Runs fn in its own write transaction, or inside the caller's.
    template<class F>
    void writing(F &&fn);
    void setValue(const QString &key, const char *kind, const QString *text, qint64 number);
    std::optional<std::pair<QString, qint64>> read(const QString &key, const char *wantedKind) const;
    [[noreturn]] void fail(const std::string &what) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace tallowick
