/*
 * Declarations of the settings building blocks, all in the settingswidgets namespace and all
 * creating widgets owned by the given parent. Only names of Qt classes are forward-declared, so
 * pages that include this header pull in no widget headers.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tallowick::settingswidgets {

// The small building blocks the settings pages are made of.
QLabel *textLabel(const QString &text, QWidget *parent, const char *name = nullptr);
QLabel *sectionLabel(const QString &text, QWidget *parent);
QLabel *heading(const QString &text, QWidget *parent);
// labels and values are parallel lists; current picks the checked button by value.
QButtonGroup *segmented(const QStringList &labels, const QStringList &values, const QString &current,
                        const QString &name, QWidget *parent, QVBoxLayout *into);
QWidget *buttonRow(const QList<QWidget *> &buttons, QWidget *parent);
QString checkedValue(QButtonGroup *group);
void checkValue(QButtonGroup *group, const QString &value);
// muted receives the subtitle label so it can be re-coloured when the theme changes.
QCheckBox *switchRow(const QString &title, const QString &subtitle, bool on, const QString &name,
                     QWidget *parent, QVBoxLayout *into, QList<QPointer<QWidget>> &muted);
QLineEdit *field(const QString &label, const QString &text, const QString &name, QWidget *parent);
QString errorText(const std::exception &e);

} // namespace tallowick::settingswidgets
