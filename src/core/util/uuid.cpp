/*
 * Produces a new random UUID as text without the surrounding braces.
 */
#include "uuid.h"

#include <QUuid>

namespace tallowick {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace tallowick
