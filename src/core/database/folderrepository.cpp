/*
 * Provides folder access over the vault database: reads come back sorted by sortOrder, and writes
 * are stamped with the current time.
 */
#include "folderrepository.h"

#include "database/tallowickdatabase.h"

#include <algorithm>

namespace tallowick {

FolderRepository::FolderRepository(TallowickDatabase &database)
    : m_database(database)
{}

QList<FolderPtr> FolderRepository::getAll() const
{
    QList<FolderPtr> out = m_database.allFolders();
    // A stable sort keeps the vault's order among folders with equal sortOrder.
    std::stable_sort(out.begin(), out.end(),
                     [](const FolderPtr &a, const FolderPtr &b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void FolderRepository::upsert(const FolderPtr &folder)
{
    // The stamp also changes the caller's shared folder object.
    folder->modifiedAt = isotime::now();
    m_database.putFolder(folder);
}

void FolderRepository::remove(const QString &uuid)
{
    m_database.deleteFolder(uuid);
}

} // namespace tallowick
