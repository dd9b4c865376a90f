/*
 * Lays out one card: a bold, plain-text title, then one wrapped, mouse-selectable line per entry
 * in the theme's muted colour, with a stretch below that keeps them at the top. A highlighted card
 * swaps the default hairline border for violet.
 */
#include "settings/infocard.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tallowick {

InfoCard::InfoCard(const QString &title, const QStringList &lines, bool highlighted, QWidget *parent)
    : SettingsCard(parent)
    , m_title(title)
    , m_lines(lines)
    , m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("infoCard"));
    if (highlighted)
        setBorderColor(TallowickColors::violet());
    body()->setSpacing(4);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("infoCardTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    body()->addWidget(heading);
    // An empty list leaves only the title.
    for (const QString &line : lines) {
        auto *label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("infoCardLine"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The muted colour is read once, at construction, and is not updated here on a later theme
        // change.
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, TallowickTheme::current().mutedText);
        label->setPalette(pal);
        body()->addWidget(label);
    }
    body()->addStretch(1);
}

} // namespace tallowick
