#pragma once

#include <QByteArray>
#include <QString>

namespace tallowick {

// Bytes from the system's secure random source, each drawn uniformly from 0 to 255.
QByteArray secureRandomBytes(int count);

// prefix followed by the first `digits` hex digits of a fresh v4 UUID
// ("dev_3f9c0a...", "pair_...").
QString uuidPrefixedId(const char *prefix, int digits);

} // namespace tallowick
