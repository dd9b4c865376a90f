#pragma once

#include "shared/dialogchoice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tallowick {

// Asks the user something and answers later through a callback; the window
// keeps running meanwhile (dialogs open with open(), never exec()). Screens
// hold a runner they can be given, so a test answers a question without
// showing anything. Dismissing a dialog answers like its cancel button.
class DialogRunner
{
public:
    virtual ~DialogRunner() = default;

    // The runner that shows real dialogs.
    static DialogRunner &standard();
    // The frame every dialog of the window shares: modal over `parent`'s
    // window, deleted on close, its title as a bold heading in a column the
    // caller fills.
    static QDialog *makeDialog(QWidget *parent, const QString &title);

    // How the accept button of a confirmation looks: a destructive one (it
    // removes something) is drawn in the theme's danger colour.
    enum class Tone { Plain, Destructive };

    // Two buttons: `cancelLabel` answers false, `acceptLabel` true.
    virtual void confirm(QWidget *parent, const QString &title, const QString &text,
                         const QString &cancelLabel, const QString &acceptLabel,
                         std::function<void(bool)> done, Tone tone = Tone::Plain);
    // A removal's confirmation: "Cancel" and a destructive "Delete".
    // `onDelete` runs only when confirmed and while `parent`, the screen that
    // asked, still exists.
    void confirmDelete(QWidget *parent, const QString &title, const QString &text,
                       std::function<void()> onDelete);
    // One text field with a hint, focused. "Cancel" answers nothing; the
    // accept button answers the field's text as typed.
    virtual void askText(QWidget *parent, const QString &title, const QString &hint, const QString &initial,
                         const QString &acceptLabel, std::function<void(std::optional<QString>)> done);
    // A list of options; the index chosen, or -1 when dismissed.
    virtual void choose(QWidget *parent, const QString &title, const QStringList &options,
                        std::function<void(int)> done);

    // One row of a form: a text field, or a drop-down when `choices` is not
    // empty (its value is then the chosen entry's text).
    struct FormField
    {
        QString label;
        QString hint;
        QString value;
        QStringList choices = {};
    };
    // Several fields under one title; "Cancel" answers nothing, the accept
    // button the values in field order. The first field has the focus.
    virtual void askForm(QWidget *parent, const QString &title, const QList<FormField> &fields,
                         const QString &acceptLabel, std::function<void(std::optional<QStringList>)> done);
    // A number field labelled `label` with `suffix` after it, focused;
    // "Cancel" answers nothing, the accept button the field's text as typed.
    virtual void askNumber(QWidget *parent, const QString &title, const QString &label, const QString &suffix,
                           const QString &initial, const QString &acceptLabel,
                           std::function<void(std::optional<QString>)> done);
    // A scrolling list of rows with glyphs and subtitles, some of which may
    // not be chosen; the index chosen, or -1 when dismissed.
    virtual void chooseEntry(QWidget *parent, const QString &title, const QList<DialogChoice> &entries,
                             std::function<void(int)> done);
};

} // namespace tallowick
