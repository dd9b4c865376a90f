#pragma once

#include <QString>

namespace tallowick {

// A fresh random (version 4) UUID in its lower-case 36-character form.
QString newUuid();

} // namespace tallowick
