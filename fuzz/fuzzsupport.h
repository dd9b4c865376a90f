#pragma once

#include "database/tallowickdatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string_view>

// What every fuzz target needs once per process: an application object (an
// event loop for sockets and futures) and, for targets that store, one vault
// in a temporary directory that lives as long as the process.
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

    static std::string_view text(const uint8_t *data, size_t size)
    {
        return {reinterpret_cast<const char *>(data), size};
    }
};
