#pragma once

#include "models/folder.h"

#include <QList>

namespace tallowick {

class TallowickDatabase;

// Folder rules over the vault. Folder writes are never pushed to peers.
class FolderRepository
{
public:
    explicit FolderRepository(TallowickDatabase &database);

    // Every folder by sortOrder.
    QList<FolderPtr> getAll() const;
    // Stamps modifiedAt and stores.
    void upsert(const FolderPtr &folder);
    // Notes that name the folder keep naming it.
    void remove(const QString &uuid);

private:
    TallowickDatabase &m_database;
};

} // namespace tallowick
