#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace tallowick {

// An insertion-ordered map uuid -> live record. Replacing a uuid keeps its
// position; new uuids are appended. Holds shared objects so every reader sees
// (and may change) the same record.
template<class T>
class RecordMap
{
public:
    using Ptr = std::shared_ptr<T>;

    void clear()
    {
        m_items.clear();
        m_index.clear();
    }
    qsizetype size() const { return qsizetype(m_items.size()); }

    Ptr get(const QString &uuid) const
    {
        auto it = m_index.constFind(uuid);
        return it == m_index.constEnd() ? Ptr() : m_items[size_t(*it)];
    }

    void put(const Ptr &record)
    {
        auto it = m_index.constFind(record->uuid);
        if (it != m_index.constEnd()) {
            m_items[size_t(*it)] = record;
            return;
        }
        m_index.insert(record->uuid, qsizetype(m_items.size()));
        m_items.push_back(record);
    }

    bool remove(const QString &uuid)
    {
        auto it = m_index.find(uuid);
        if (it == m_index.end())
            return false;
        const qsizetype pos = *it;
        m_index.erase(it);
        m_items.erase(m_items.begin() + pos);
        for (auto i = m_index.begin(); i != m_index.end(); ++i)
            if (*i > pos)
                --*i;
        return true;
    }

    QList<Ptr> all() const { return QList<Ptr>(m_items.begin(), m_items.end()); }
    const std::vector<Ptr> &items() const { return m_items; }

private:
    std::vector<Ptr> m_items;
    QHash<QString, qsizetype> m_index;
};

} // namespace tallowick
