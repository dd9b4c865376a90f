#pragma once

#include "database/tallowickdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string_view>

// What fuzz targets share: an application object (an event loop for sockets
// and futures), once per process; a vault that lives as long as the process,
// for a target that needs a running server in front of it; and fresh vaults
// for targets that can afford one per input.
struct FuzzSupport
{
    static QCoreApplication &app()
    {
        static int argc = 1;
        static char name[] = "tallowick-fuzz";
        static char *argv[] = {name, nullptr};
        static QCoreApplication instance(argc, argv);
        return instance;
    }

    static tallowick::TallowickDatabase &vault()
    {
        app();
        static QTemporaryDir dir;
        static std::unique_ptr<tallowick::TallowickDatabase> db =
            tallowick::TallowickDatabase::open(dir.path());
        return *db;
    }

    // A vault of its own in a fresh directory. Targets whose inputs store
    // take one per input: no input sees what earlier ones stored, so a crash
    // replays from its input alone, and the speed does not fall as a shared
    // vault would grow.
    struct FreshVault
    {
        FreshVault()
        {
            app();
            db = tallowick::TallowickDatabase::open(dir.path());
        }
        // In memory where the system offers it: creating a store on disk
        // waits for the disk, which would bound the fuzzer's pace.
        QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/tallowick-fuzz-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/tallowick-fuzz-XXXXXX")};
        std::unique_ptr<tallowick::TallowickDatabase> db;
    };

    static std::string_view text(const uint8_t *data, size_t size)
    {
        return {reinterpret_cast<const char *>(data), size};
    }
};
