/*
 * Seeds a face's scaffold into a field map. promote and sectionize use it before setting their own
 * values.
 */
#include "noteface.h"

namespace tallowick {

bool NoteFace::seedScaffold(FieldMap &fields) const
{
    bool added = false;
    for (const QString &key : fieldScaffoldKeys()) {
        if (!fields.contains(key)) {
            fields.set(key, QString());
            added = true;
        }
    }
    return added;
}

} // namespace tallowick
