#pragma once

#include "moving/movingpackage.h"

#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace tallowick {

// Box labels as a PDF: two to a page, each with the package's number and
// kind in large type, its path, room and first items, and a QR code naming
// the vessel (uuid and path) so a phone can find it in the vault again.
class MovingLabelSheet
{
public:
    struct Label
    {
        QString number; // empty when the vessel has none
        QString kind;
        QString path;
        QString room;
        QStringList items;
        QString code;
    };

    static constexpr int kItemsShown = 8;

    static Label labelFor(const MovingPackage &root);
    // The text the QR code carries.
    static QString codeText(const QString &uuid, const QString &path);
    // False when the file cannot be written.
    static bool write(const QString &path, const QList<Label> &labels, QPageSize::PageSizeId size);
    // The QR code's modules (true = dark), row by row; empty when the text
    // cannot be encoded.
    static QList<QList<bool>> qrModules(const QString &text);

private:
    static void paintLabel(QPainter &painter, const QRectF &box, const Label &label);
};

} // namespace tallowick
