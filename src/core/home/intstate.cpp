/*
 * Stores the new value and emits changed only when it differs.
 */
#include "home/intstate.h"

namespace tallowick {

void IntState::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

} // namespace tallowick
