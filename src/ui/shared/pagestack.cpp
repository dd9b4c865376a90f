#include "shared/pagestack.h"

#include "shared/stackpage.h"
#include "shared/tallowickappbar.h"

namespace tallowick {

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("pageStack"));
    // The app bar reads this to tell a pushed page from the bottom one.
    setProperty(TallowickAppBar::kPageStackProperty, true);
}

PageStack *PageStack::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
    }
    return nullptr;
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
}

void PageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    // The hook runs while the page is still on the stack and whole.
    if (auto *page = qobject_cast<StackPage *>(top))
        page->closePage();
    removeWidget(top);
    setCurrentIndex(count() - 1);
    Q_EMIT popped(top);
    top->deleteLater();
}

void PageStack::popPage(QWidget *page)
{
    if (count() > 1 && widget(count() - 1) == page)
        pop();
}

} // namespace tallowick
