#pragma once

#include <QString>

namespace tallowick {

// The application's asset files ship inside the program as Qt resources under
// their repository paths ("assets/images/app_icon.png" → ":/assets/images/...").
inline QString assetPath(const QString &relative)
{
    return QStringLiteral(":/") + relative;
}

} // namespace tallowick
