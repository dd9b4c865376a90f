#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tallowick {

// The text map of a note's typed properties. Keeps insertion order so a
// note's JSON form is written back in the order it was read.
//
// Lookups stay constant-time however many entries a map holds: a note read
// from a vault or a backup may carry tens of thousands of fields, and reading
// it must cost what the fields cost, not their square. Small maps (the usual
// case) scan their few entries and carry no index.
class FieldMap
{
public:
    using Entry = std::pair<QString, QString>;

    FieldMap() = default;
    FieldMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }

    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    std::optional<QString> get(const QString &key) const
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return std::nullopt;
        return m_entries[size_t(i)].second;
    }
    // The value, or the empty text when absent.
    QString value(const QString &key) const { return get(key).value_or(QString()); }
    void set(const QString &key, const QString &value)
    {
        const qsizetype i = indexOf(key);
        if (i >= 0) {
            m_entries[size_t(i)].second = value;
            return;
        }
        m_entries.emplace_back(key, value);
        if (!m_index.isEmpty())
            m_index.insert(key, qsizetype(m_entries.size()) - 1);
        else if (m_entries.size() > kScanLimit)
            rebuildIndex();
    }
    bool remove(const QString &key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        m_entries.erase(m_entries.begin() + i);
        // Positions after the removed entry moved; removal is rare enough
        // to pay for a fresh index.
        m_index.clear();
        if (m_entries.size() > kScanLimit)
            rebuildIndex();
        return true;
    }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }
    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Equal entries in equal order; the index is only a cache.
    bool operator==(const FieldMap &other) const { return m_entries == other.m_entries; }

private:
    // Up to this many entries a scan is cheaper than hashing.
    static constexpr size_t kScanLimit = 16;

    qsizetype indexOf(const QString &key) const
    {
        if (!m_index.isEmpty())
            return m_index.value(key, -1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return qsizetype(i);
        return -1;
    }
    void rebuildIndex()
    {
        m_index.clear();
        m_index.reserve(qsizetype(m_entries.size()));
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, qsizetype(i));
    }

    std::vector<Entry> m_entries;
    // Key → position in m_entries; filled only past kScanLimit entries.
    QHash<QString, qsizetype> m_index;
};

} // namespace tallowick
