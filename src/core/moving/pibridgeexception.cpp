/*
 * Builds the what() text once, after m_message is set (it is declared first), so what() returns
 * bytes this object keeps.
 */
#include "pibridgeexception.h"

namespace tallowick {

PiBridgeException::PiBridgeException(const QString &message)
    : m_message(message)
    , m_text(toString().toUtf8())
{}

QString PiBridgeException::toString() const
{
    return QStringLiteral("PiBridgeException: ") + m_message;
}

} // namespace tallowick
