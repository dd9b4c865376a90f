/*
 * Generates a fixed list of moving-box notes for benchmarks: 2000 notes, each root followed
 * directly by its nine nests. Rooms and items are drawn from the caller's generator in a fixed
 * order, so equal generator states give equal lists.
 */
#pragma once

// The generated household move both moving benchmarks search: 200 bins and
// totes in six rooms, each with nine bags, every vessel holding 20 items.
// The same generator state always gives the same vessels.

#include "models/note.h"
#include "moving/movingpackage.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

constexpr int kBenchRoots = 200;
constexpr int kBenchNestsPerRoot = 9;
constexpr int kBenchItems = 20;

// Each item is one of 24 words plus a number from 0 to 99, for example "mug 37"; duplicates within
// a vessel are possible.
inline QStringList benchItems(QRandomGenerator &rng)
{
    static const char *kWords[] = {"kettle", "mug",     "plate",  "cable",   "lamp",   "towel",
                                   "book",   "charger", "spoon",  "candle",  "jacket", "scarf",
                                   "tape",   "frame",   "pillow", "blanket", "bowl",   "remote",
                                   "drill",  "glove",   "vase",   "sock",    "folder", "battery"};
    QStringList items;
    for (int i = 0; i < kBenchItems; ++i)
        items.append(
            QStringLiteral("%1 %2").arg(QLatin1String(kWords[rng.bounded(24)])).arg(rng.bounded(100)));
    return items;
}

inline QList<tallowick::NotePtr> benchVessels(QRandomGenerator &rng)
{
    using namespace tallowick;
    static const char *kRooms[] = {"Kitchen", "Garage", "Bedroom", "Office", "Hall", "Attic"};
    QList<NotePtr> notes;
    for (int r = 0; r < kBenchRoots; ++r) {
        const QString kind = r % 2 ? QStringLiteral("tote") : QStringLiteral("bin");
        auto root = std::make_shared<Note>(
            MovingPackage::createRoot(r / 2 + 1, kind, QLatin1String(kRooms[rng.bounded(6)])));
        MovingPackage(root).withItems(benchItems(rng));
        notes.append(root);
        for (int n = 1; n <= kBenchNestsPerRoot; ++n) {
            auto nest =
                std::make_shared<Note>(MovingPackage::createNest(QString(), QStringLiteral("bag"), *root, n));
            MovingPackage(nest).withItems(benchItems(rng));
            notes.append(nest);
        }
    }
    return notes;
}
