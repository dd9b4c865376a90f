/*
 * Builds a plain vertical page: an enlarged bold heading, then selectable word-wrapped body text,
 * then stretch below.
 */
#include "placeholderwindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tallowick {

PlaceholderWindow::PlaceholderWindow(const QString &heading, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(heading, this);
    QFont f = title->font();
    // Scales the label's inherited size, so a 10-point default heading becomes 16 points.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("placeholderText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);
    layout->addWidget(body);
    // The stretch takes the spare height, keeping both labels at the top.
    layout->addStretch(1);
}

} // namespace tallowick
