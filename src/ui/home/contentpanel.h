#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace tallowick {

// Holds all nine tab screens in one stack, in tab order, showing one. It is
// either full-bleed (a near-opaque night surface with a violet line on its
// left edge) or a floating glass card; the shell replaces the whole panel,
// and with it every screen, when it needs the other form or layout.
class ContentPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Form { FullBleed, Card };
    using ScreenFactory = std::function<QWidget *(int index, QWidget *parent)>;

    ContentPanel(Form form, const ScreenFactory &factory, QWidget *parent = nullptr);

    // Room around the card: the card's own 12 on top, right and bottom, and a
    // gutter on the left that only its shadow uses.
    static constexpr int kCardMargin = 12;
    static constexpr int kCardShadowGutter = 16;
    static constexpr int kCardRadius = 16;

    Form form() const { return m_form; }
    int count() const;
    QWidget *screen(int index) const;
    QWidget *currentScreen() const;
    void setCurrentIndex(int index);
    // Extra room under the screens that keeps them clear of the window's
    // debug button where it lies over the panel; the card keeps its margins.
    int buttonClearance() const { return m_clearance; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QRect cardRect() const;
    QMargins baseMargins() const;
    void updateClearance();

    Form m_form;
    QStackedWidget *m_stack;
    int m_clearance = 0;
};

} // namespace tallowick
