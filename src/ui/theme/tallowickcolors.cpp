#include "theme/tallowickcolors.h"

namespace tallowick {

QColor TallowickColors::parseSticky(const QString &text)
{
    QString digits = text;
    if (const qsizetype hash = digits.indexOf(u'#'); hash >= 0)
        digits.remove(hash, 1);
    bool ok = false;
    const qulonglong v = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok)
        return defaultNote();
    // Only the low 32 bits carry the colour; longer texts wrap as an integer would.
    const quint32 argb = quint32(v & 0xFFFFFFFFull);
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

} // namespace tallowick
