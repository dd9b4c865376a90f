/*
 * Draws secure random bytes one at a time from the system generator and builds prefixed
 * identifiers from a fresh UUID's hex digits.
 */
#include "securerandom.h"

#include "util/uuid.h"

#include <QRandomGenerator>

namespace tallowick {

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    auto *rng = QRandomGenerator::system();
    for (char &b : bytes)
        b = char(rng->bounded(256));
    return bytes;
}

QString uuidPrefixedId(const char *prefix, int digits)
{
    // Dashes are removed before the cut, so digits counts hex characters only; asking for more
    // than 32 keeps the whole UUID.
    return QLatin1String(prefix) + newUuid().remove(u'-').left(digits);
}

} // namespace tallowick
