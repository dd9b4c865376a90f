#pragma once

#include "registry/unimplementederror.h"

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallowick {

class ServiceRegistry;
class TallowickDatabase;

// One entry of the registry: how to create its object from the registry
// (reading other entries as it needs them), and what to do when the registry
// disposes it. Entries are defined once, as constants.
template<class T>
struct Provider
{
    const char *name;
    std::shared_ptr<T> (*create)(ServiceRegistry &);
    void (*dispose)(T &) = nullptr;
};

// The composition root of one process instance. Each entry's object is created
// on first read, kept for the registry's life, and never re-created; an entry
// may be replaced by an existing object before its first read. Objects are
// disposed (and released) in the reverse order of their creation.
class ServiceRegistry : public QObject
{
    Q_OBJECT

public:
    explicit ServiceRegistry(TallowickDatabase &database, QObject *parent = nullptr);
    ~ServiceRegistry() override;

    TallowickDatabase &database() const { return m_database; }

    template<class T>
    T &read(const Provider<T> &provider)
    {
        return *readShared(provider);
    }

    template<class T>
    std::shared_ptr<T> readShared(const Provider<T> &provider)
    {
        auto it = m_slots.find(&provider);
        if (it != m_slots.end()) {
            if (!it->second.object)
                throw std::logic_error(std::string("registry entry ") + provider.name + " depends on itself");
            return std::static_pointer_cast<T>(it->second.object);
        }
        m_slots.emplace(&provider, Slot{});
        std::shared_ptr<T> created;
        try {
            created = provider.create(*this);
        } catch (...) {
            m_slots.erase(&provider);
            throw;
        }
        adopt(&provider, created, provider.dispose);
        return created;
    }

    // Replaces an entry before its first read; raises std::logic_error after.
    template<class T>
    void override(const Provider<T> &provider, std::shared_ptr<T> object)
    {
        if (m_slots.count(&provider))
            throw std::logic_error(std::string("registry entry ") + provider.name + " is already in use");
        adopt(&provider, std::move(object), provider.dispose);
    }

    bool isCreated(const void *provider) const { return m_slots.count(provider) > 0; }

    // Disposes every entry, newest first. Safe to call more than once.
    void dispose();

private:
    struct Slot
    {
        std::shared_ptr<void> object;
        std::function<void()> dispose;
    };

    template<class T>
    void adopt(const void *key, std::shared_ptr<T> object, void (*disposer)(T &))
    {
        Slot slot;
        slot.object = object;
        if (disposer) {
            T *raw = object.get();
            slot.dispose = [raw, disposer] { disposer(*raw); };
        }
        m_slots[key] = std::move(slot);
        m_order.push_back(key);
    }

    TallowickDatabase &m_database;
    std::unordered_map<const void *, Slot> m_slots;
    std::vector<const void *> m_order;
};

} // namespace tallowick
