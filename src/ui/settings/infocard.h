#pragma once

#include "settings/settingscard.h"

#include <QStringList>

namespace tallowick {

// One device's identity in the pairing sheet: a bold title and one line of
// secondary text per entry; this device's own card has a highlighted border.
class InfoCard : public SettingsCard
{
    Q_OBJECT

public:
    InfoCard(const QString &title, const QStringList &lines, bool highlighted, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QStringList lines() const { return m_lines; }
    bool isHighlighted() const { return m_highlighted; }

private:
    QString m_title;
    QStringList m_lines;
    bool m_highlighted;
};

} // namespace tallowick
