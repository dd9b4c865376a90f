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
// every process of the program (main window, sticky windows). It holds typed
// preferences and the vault's records, one row per record. Every write is
// its own BEGIN IMMEDIATE transaction and has committed when a call returns.
class PrefsStore
{
public:
    static constexpr const char *kFileName = "tallowick.sqlite3";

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
    // One transaction: insert or replace the given rows (a replaced row keeps
    // its place), delete the given uuids, and store the id counter when given.
    void writeRecords(std::string_view collection, const std::vector<RecordRow> &upserts,
                      const std::vector<std::string> &removals, std::optional<std::pair<QString, qint64>> counter);

private:
    void exec(const char *sql);
    void setValue(const QString &key, const char *kind, const QString *text, qint64 number);
    std::optional<std::pair<QString, qint64>> read(const QString &key, const char *wantedKind) const;
    [[noreturn]] void fail(const std::string &what) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace tallowick
