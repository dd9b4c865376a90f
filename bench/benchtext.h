#pragma once

// Deterministic filler text for generated benchmark vaults: the same seed
// always gives the same words, so runs compare like with like.

#include <QRandomGenerator>
#include <QString>

inline QString benchWords(QRandomGenerator &rng, int length)
{
    static const char *kWords[] = {"vault",  "note",   "focus", "garden", "river", "ledger",
                                   "quiet",  "amber",  "north", "signal", "paper", "lamp",
                                   "thread", "harbor", "cedar", "violet"};
    QString out;
    while (out.size() < length) {
        out += QLatin1String(kWords[rng.bounded(16)]);
        out += u' ';
    }
    return out.left(length);
}
