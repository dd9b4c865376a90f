#pragma once

#include <QMetaType>
#include <QString>

namespace tallowick {

// One finished catch-up: how many notes arrived and from whom, as the text
// the user sees.
struct CatchUpReport
{
    QString message;

    bool operator==(const CatchUpReport &) const = default;
};

} // namespace tallowick

Q_DECLARE_METATYPE(tallowick::CatchUpReport)
