#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tallowick {

// The text map of a note's typed properties. Keeps insertion order so a
// note's JSON form is written back in the order it was read.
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

    bool contains(const QString &key) const { return find(key) != m_entries.end(); }
    std::optional<QString> get(const QString &key) const
    {
        auto it = find(key);
        if (it == m_entries.end())
            return std::nullopt;
        return it->second;
    }
    // The value, or the empty text when absent.
    QString value(const QString &key) const { return get(key).value_or(QString()); }
    void set(const QString &key, const QString &value)
    {
        auto it = findMutable(key);
        if (it == m_entries.end())
            m_entries.emplace_back(key, value);
        else
            it->second = value;
    }
    bool remove(const QString &key)
    {
        auto it = findMutable(key);
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool operator==(const FieldMap &other) const = default;

private:
    std::vector<Entry>::const_iterator find(const QString &key) const
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->first == key)
                return it;
        return m_entries.end();
    }
    std::vector<Entry>::iterator findMutable(const QString &key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->first == key)
                return it;
        return m_entries.end();
    }

    std::vector<Entry> m_entries;
};

} // namespace tallowick
