#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace tallowick {

class DebugCommandBus;
class DebugPanel;
class ServiceRegistry;

// Lays the programmer API over everything it wraps: the wrapped view fills
// the overlay, and a small round button sits 8 pixels from the right and
// bottom edges, with the command panel above it while open. The main
// window wraps its whole page stack in it, so the button is on every page.
//
// Building the overlay reads the command bus from the registry, which makes
// the bus (and registers its commands) with the window's first build.
class DebugPanelOverlay : public QWidget
{
    Q_OBJECT

public:
    // `child` may be null: the overlay then wraps nothing.
    DebugPanelOverlay(ServiceRegistry &registry, QWidget *child, QWidget *parent = nullptr);
    ~DebugPanelOverlay() override;

    static constexpr int kEdge = 8;
    static constexpr int kButtonSize = 40;
    static constexpr int kGap = 8;
    // Debug and close glyphs of the icon font.
    static constexpr char16_t kDebugIcon = 0xe868;
    static constexpr char16_t kCloseIcon = 0xe5cd;

    QWidget *child() const { return m_child; }
    DebugCommandBus *bus() const;
    DebugPanel *panel() const { return m_panel; }
    QToolButton *toggleButton() const { return m_button; }
    bool isOpen() const { return m_open; }

public Q_SLOTS:
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChrome();
    void raiseChrome();
    void restyleButton();

    QPointer<QWidget> m_child;
    QPointer<DebugCommandBus> m_bus;
    DebugPanel *m_panel = nullptr;
    QToolButton *m_button = nullptr;
    bool m_open = false;
};

} // namespace tallowick
