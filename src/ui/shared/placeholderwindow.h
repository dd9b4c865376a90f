#pragma once

#include <QWidget>

namespace tallowick {

// A plain window with a heading and a line of text, shown where a screen is
// not available yet.
class PlaceholderWindow : public QWidget
{
    Q_OBJECT

public:
    PlaceholderWindow(const QString &heading, const QString &text, QWidget *parent = nullptr);
};

} // namespace tallowick
