#pragma once

#include <QWidget>

namespace tallowick {

// A page that can be pushed over the home shell. The stack calls closePage()
// while the page is still whole, just before it is taken off and deleted, so
// a page can write what it holds (the note editor's closing save).
class StackPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void closePage() {}
};

} // namespace tallowick
