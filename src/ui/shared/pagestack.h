#pragma once

#include <QStackedWidget>

namespace tallowick {

// The window's page stack: the home shell at the bottom, pushed pages above
// it. Only the top page shows. Screens find the stack they live in with of().
class PageStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);

    // The nearest stack among `widget`'s ancestors, or null.
    static PageStack *of(const QWidget *widget);

    void push(QWidget *page);
    // Takes the top page away (never the bottom one), running its closing hook first.
    void pop();
    // Pops `page` when it is the top page.
    void popPage(QWidget *page);

Q_SIGNALS:
    void popped(QWidget *page);
};

} // namespace tallowick
