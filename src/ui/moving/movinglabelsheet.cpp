/*
 * Turns moving packages into a printable PDF of box labels. labelFor copies a package's fields and
 * the text for its QR code, write lays the labels out two to a page, and paintLabel draws each one
 * in its half-page box, with qrModules supplying the code as a grid of dark and light cells. Every
 * size inside a label derives from the box height, so the design scales with the chosen page size.
 */
#include "moving/movinglabelsheet.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <qrencode.h>

namespace tallowick {

MovingLabelSheet::Label MovingLabelSheet::labelFor(const MovingPackage &root)
{
    Label label;
    // A number of zero or less gives an empty string, and the label then shows the path in large
    // type instead.
    label.number = root.number() > 0 ? QString::number(root.number()) : QString();
    label.kind = root.packageKind().toUpper();
    label.path = root.pathIndex();
    label.room = root.room();
    label.items = root.items().mid(0, kItemsShown);
    label.code = codeText(root.uuid(), root.pathIndex());
    return label;
}

QString MovingLabelSheet::codeText(const QString &uuid, const QString &path)
{
    // Only the path is percent-encoded, so spaces, slashes or '?' in it can't break the query; for
    // example, the path "A/1 b" becomes "A%2F1%20b".
    return QStringLiteral("tallowick:moving:") + uuid + QStringLiteral("?path=") +
           QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QList<QList<bool>> MovingLabelSheet::qrModules(const QString &text)
{
    QList<QList<bool>> rows;
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest code the text fits, at error level M in 8-bit
    // mode, case-sensitive; a null result leaves the list empty.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return rows;
    for (int y = 0; y < code->width; ++y) {
        QList<bool> row;
        row.reserve(code->width);
        for (int x = 0; x < code->width; ++x)
            row.append(code->data[y * code->width + x] & 1);
        rows.append(row);
    }
    QRcode_free(code);
    return rows;
}

bool MovingLabelSheet::write(const QString &path, const QList<Label> &labels, QPageSize::PageSizeId size)
{
    {
        // QPdfWriter reports nothing when it cannot open its file.
        QFile probe(path);
        // Opening for writing creates or truncates the file; the scope closes it again before
        // QPdfWriter takes the path.
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(size));
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Moving labels"));
    writer.setCreator(QStringLiteral("Tallowick"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    const QRectF area(0, 0, page.width(), page.height());
    const qreal gap = writer.resolution() * 0.25; // a quarter inch between the two labels
    // At 300 dpi the gap is 75 px, and each label gets half of what remains.
    const qreal half = (area.height() - gap) / 2;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Labels pair up by index: even ones take the top half and odd ones the bottom, and a new
        // page starts before every even index after the first, so five labels fill pages (0,1),
        // (2,3) and (4).
        if (i > 0 && i % 2 == 0)
            writer.newPage();
        const QRectF box(area.left(), i % 2 ? half + gap : 0, area.width(), half);
        paintLabel(painter, box, labels.at(i));
        // The cut line is drawn only when a bottom label follows, centred in the gap.
        if (i % 2 == 0 && i + 1 < labels.size()) {
            // Where to cut.
            QPen cut(QColor(0x99, 0x99, 0x99), 2, Qt::DashLine);
            painter.setPen(cut);
            painter.drawLine(QPointF(area.left(), half + gap / 2), QPointF(area.right(), half + gap / 2));
        }
    }
    return painter.end();
}

void MovingLabelSheet::paintLabel(QPainter &painter, const QRectF &box, const Label &label)
{
    const QColor ink(0x1A, 0x1A, 0x2E);
    const QColor muted(0x5C, 0x56, 0x70);
    const qreal unit = box.height() / 100.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, unit * 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(unit, unit, -unit, -unit), unit * 3, unit * 3);

    const QRectF inner = box.adjusted(unit * 5, unit * 5, -unit * 5, -unit * 5);
    const qreal qrSide = std::min(inner.height() * 0.55, inner.width() * 0.35);
    const QRectF qrBox(inner.right() - qrSide, inner.top(), qrSide, qrSide);
    const QList<QList<bool>> modules = qrModules(label.code);
    if (!modules.isEmpty()) {
        // A quiet zone of two modules keeps the code readable next to text.
        const qreal module = qrSide / (modules.size() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // Each dark cell is drawn half a pixel larger, so antialiased neighbours meet without
        // seams.
        for (int y = 0; y < modules.size(); ++y)
            for (int x = 0; x < modules.at(y).size(); ++x)
                if (modules.at(y).at(x))
                    painter.drawRect(QRectF(qrBox.left() + (x + 2) * module, qrBox.top() + (y + 2) * module,
                                            module + 0.5, module + 0.5));
    }

    const qreal textWidth = inner.width() - qrSide - unit * 4;
    QFont kindFont(QStringLiteral("Inter"));
    kindFont.setPixelSize(int(unit * 9));
    kindFont.setWeight(QFont::Bold);
    kindFont.setLetterSpacing(QFont::AbsoluteSpacing, unit * 1.2);
    painter.setFont(kindFont);
    painter.setPen(muted);
    const QRectF kindRect(inner.left(), inner.top(), textWidth, unit * 11);
    painter.drawText(kindRect, Qt::AlignLeft | Qt::AlignVCenter, label.kind);

    QFont numberFont(QStringLiteral("Inter"));
    numberFont.setPixelSize(int(unit * 38));
    numberFont.setWeight(QFont::Black);
    painter.setFont(numberFont);
    painter.setPen(ink);
    const QRectF numberRect(inner.left(), kindRect.bottom(), textWidth, unit * 40);
    painter.drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter,
                     label.number.isEmpty() ? label.path : label.number);

    QFont pathFont(QStringLiteral("Inter"));
    pathFont.setPixelSize(int(unit * 6.5));
    pathFont.setWeight(QFont::DemiBold);
    painter.setFont(pathFont);
    QString place = label.path;
    if (!label.room.isEmpty())
        place += QStringLiteral(" · ") + label.room;
    const QRectF placeRect(inner.left(), numberRect.bottom(), textWidth, unit * 9);
    painter.drawText(placeRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(place, Qt::ElideRight, int(textWidth)));

    QFont itemFont(QStringLiteral("Inter"));
    itemFont.setPixelSize(int(unit * 4.6));
    painter.setFont(itemFont);
    painter.setPen(muted);
    qreal y = placeRect.bottom() + unit * 2;
    const qreal line = unit * 6;
    const qreal itemsWidth = inner.width();
    for (const QString &item : label.items) {
        // Items stop at the first line that would cross the inner bottom, so a long list is cut
        // off rather than overflowing the label.
        if (y + line > inner.bottom())
            break;
        // Lines beside the QR code stay in the text column; once below it, they take the full
        // inner width.
        const QRectF r(inner.left(), y, y < qrBox.bottom() ? textWidth : itemsWidth, line);
        painter.drawText(
            r, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(QStringLiteral("• ") + item, Qt::ElideRight, int(r.width())));
        y += line;
    }
    if (label.items.isEmpty()) {
        painter.drawText(QRectF(inner.left(), y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("(no items listed)"));
    }
    painter.restore();
}

} // namespace tallowick
