#include "theme/tallowickfonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSet>

namespace tallowick {

namespace {

// Where Debian's fonts-inter and fonts-material-design-icons-iconfont put
// their files; Inter is usually known to fontconfig already, but registering
// it keeps the offscreen platform and odd setups consistent.
const char *const kSystemFonts[] = {
    "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
    "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
    "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
    "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
};

const char *const kBundledFonts[] = {
    ":/assets/fonts/CormorantGaramond-SemiBold.ttf",
    ":/assets/fonts/CormorantGaramond-Bold.ttf",
};

} // namespace

QStringList TallowickFonts::loadAll()
{
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        for (const char *path : kSystemFonts) {
            if (QFile::exists(QString::fromLatin1(path)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        }
        for (const char *path : kBundledFonts)
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    }
    QStringList available;
    const QStringList families = QFontDatabase::families();
    for (const char *name : {"Inter", "Cormorant Garamond", "Material Icons"}) {
        if (families.contains(QString::fromLatin1(name)))
            available << QString::fromLatin1(name);
    }
    return available;
}

} // namespace tallowick
