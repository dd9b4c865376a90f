/*
 * Implements the registry's teardown: the destructor disposes every entry, newest first.
 */
#include "serviceregistry.h"

namespace tallowick {

ServiceRegistry::ServiceRegistry(TallowickDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{}

ServiceRegistry::~ServiceRegistry()
{
    dispose();
}

void ServiceRegistry::dispose()
{
    // m_order lists keys in adoption order, so popping from the back disposes the newest first.
    while (!m_order.empty()) {
        const void *key = m_order.back();
        m_order.pop_back();
        auto it = m_slots.find(key);
        if (it == m_slots.end())
            continue;
        // The slot is moved out and erased before its disposer runs, so isCreated reports false
        // during that disposer.
        Slot slot = std::move(it->second);
        m_slots.erase(it);
        if (slot.dispose)
            slot.dispose();
        slot.object.reset();
    }
}

} // namespace tallowick
