/*
 * Free functions that create the widgets the settings pages repeat, give them object names and
 * flags, and add them to a caller's parent or layout. A segmented row keeps each option's value in
 * a "segmentValue" property on its button, which checkedValue and checkValue read back, so callers
 * deal in values rather than button ids. switchRow hands its subtitle to the caller's muted list
 * so the caller can re-colour it later.
 */
#include "settings/settingswidgets.h"

#include "shared/flowlayout.h"
#include "theme/tallowicktheme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallowick::settingswidgets {

QLabel *textLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so text such as a device name is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A null name leaves the label's object name unset.
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setObjectName(QStringLiteral("sectionLabel"));
    label->setFont(TallowickTheme::sectionLabel());
    QPalette pal = label->palette();
    // The colour is written into this label's palette once, at creation.
    pal.setColor(QPalette::WindowText, TallowickTheme::sectionLabelColor());
    label->setPalette(pal);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = textLabel(text, parent, "subheading");
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A row of exclusive buttons, one per value, the current one checked.
QButtonGroup *segmented(const QStringList &labels, const QStringList &values, const QString &current,
                        const QString &name, QWidget *parent, QVBoxLayout *into)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    row->setProperty("tallowickSegmented", true);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    // values must hold at least as many entries as labels: label i pairs with values.at(i), and
    // button ids run 0, 1, 2 in label order.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *b = new QPushButton(labels.at(i), row);
        b->setObjectName(name + QStringLiteral("_") + values.at(i));
        b->setCheckable(true);
        // If current matches no value, no button starts checked and checkedValue returns an empty
        // string until one is pressed.
        b->setChecked(values.at(i) == current);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("segmentValue", values.at(i));
        // A lone button is "first"; three labels give first, middle, last.
        b->setProperty("segmentPosition", i == 0 ? "first" : (i == labels.size() - 1 ? "last" : "middle"));
        group->addButton(b, int(i));
        h->addWidget(b, 1);
    }
    into->addWidget(row);
    return group;
}

// Buttons side by side, wrapping onto the next line where the page is narrow.
QWidget *buttonRow(const QList<QWidget *> &buttons, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *b : buttons) {
        // Each button is reparented to the row, so it is deleted with the row.
        b->setParent(row);
        flow->addWidget(b);
    }
    return row;
}

QString checkedValue(QButtonGroup *group)
{
    // An empty string when no button is checked.
    return group->checkedButton() ? group->checkedButton()->property("segmentValue").toString() : QString();
}

void checkValue(QButtonGroup *group, const QString &value)
{
    // In an exclusive group, checking one button unchecks the others; a value that matches no
    // button leaves the selection as it was.
    for (QAbstractButton *b : group->buttons())
        if (b->property("segmentValue").toString() == value)
            b->setChecked(true);
}

// A switch with a title and, beneath it, a muted subtitle.
QCheckBox *switchRow(const QString &title, const QString &subtitle, bool on, const QString &name,
                     QWidget *parent, QVBoxLayout *into, QList<QPointer<QWidget>> &muted)
{
    auto *box = new QCheckBox(title, parent);
    box->setObjectName(name);
    box->setProperty("tallowickSwitch", true);
    box->setChecked(on);
    box->setCursor(Qt::PointingHandCursor);
    into->addWidget(box);
    auto *sub = textLabel(subtitle, parent);
    // Indents the subtitle by 30 pixels.
    sub->setContentsMargins(30, 0, 0, 0);
    // The QPointer in the caller's list turns null if this label is deleted with a rebuilt row.
    muted.append(sub);
    into->addWidget(sub);
    return box;
}

QLineEdit *field(const QString &label, const QString &text, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // The label is both placeholder and tooltip, so it can still be read once the field holds
    // text.
    edit->setPlaceholderText(label);
    edit->setToolTip(label);
    edit->setClearButtonEnabled(true);
    return edit;
}

QString errorText(const std::exception &e)
{
    // what() is decoded as UTF-8.
    return QString::fromUtf8(e.what());
}

} // namespace tallowick::settingswidgets
