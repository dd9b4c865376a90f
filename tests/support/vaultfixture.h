#pragma once

#include "database/tallowickdatabase.h"
#include "util/json.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh vault in its own temporary directory; reopen() closes and loads it
// again from the store file, as a new process would.
struct VaultFixture
{
    QTemporaryDir dir;
    std::unique_ptr<tallowick::TallowickDatabase> db;

    VaultFixture() { db = tallowick::TallowickDatabase::open(dir.path()); }
    void reopen()
    {
        db.reset();
        db = tallowick::TallowickDatabase::open(dir.path());
    }
    QString storePath() const { return dir.filePath(QStringLiteral("tallowick.sqlite3")); }
};

inline boost::json::object parseObject(const char *text)
{
    return boost::json::parse(text).as_object();
}
