#pragma once

#include <QString>

#include <optional>

namespace tallowick {

class PrefsStore;

// The Pi desk base URL the user last submitted, kept as a text preference so
// every window and run of the program finds it. The bridge is handed the
// text and stores nothing itself.
class PiHostSetting
{
public:
    static inline const QString kKey = QStringLiteral("tallowick2.pi_moving_host");

    explicit PiHostSetting(PrefsStore &store);

    // Nothing when never set or set to an empty text.
    std::optional<QString> load() const;
    // Stores the text trimmed (an empty text too) and returns what it stored.
    QString save(const QString &text);

private:
    PrefsStore &m_store;
};

} // namespace tallowick
