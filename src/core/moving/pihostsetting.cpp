/*
 * Reads and writes the Pi desk host as one text preference, through the store it was handed.
 */
#include "pihostsetting.h"

#include "store/prefsstore.h"

namespace tallowick {

PiHostSetting::PiHostSetting(PrefsStore &store)
    : m_store(store)
{}

std::optional<QString> PiHostSetting::load() const
{
    const auto host = m_store.getText(kKey);
    // An empty stored text, which save writes for blank input, reads as unset.
    if (!host || host->isEmpty())
        return std::nullopt;
    return host;
}

QString PiHostSetting::save(const QString &text)
{
    const QString host = text.trimmed();
    m_store.setText(kKey, host);
    return host;
}

} // namespace tallowick
