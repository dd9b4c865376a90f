#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// The face of plain captures and of every kind the knowledge views do not
// shape themselves (moving packages, unknown kinds).
class CaptureFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("capture"); }
    QString label() const override { return QStringLiteral("Capture"); }
    MaterialIcon icon() const override
    {
        return MaterialIcon::named(QStringLiteral("edit_note"), MaterialIconStyle::Rounded);
    }
    QString bodyHint() const override { return QStringLiteral("Quick capture — body is the note"); }
    QList<NoteAction> actions() const override
    {
        return {
            {QStringLiteral("promote_distill"), QStringLiteral("Promote to distill"),
             MaterialIcon::named(QStringLiteral("auto_awesome"))},
            {QStringLiteral("open_sticky"), QStringLiteral("Open as sticky"),
             MaterialIcon::named(QStringLiteral("push_pin"), MaterialIconStyle::Outlined)},
        };
    }
};

} // namespace tallowick
