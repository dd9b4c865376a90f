#pragma once

#include <QObject>

class QApplication;

namespace tallowick {

// The application-wide scroll behaviour: lists and scroll areas scroll when
// dragged with the mouse as with a finger (text editors keep drag-to-select),
// and horizontal scrollbars show their thumb only while they scroll.
class TallowickScrollBehavior : public QObject
{
    Q_OBJECT

public:
    // Installs one behaviour on the application; it lives as long as the app.
    static TallowickScrollBehavior *install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TallowickScrollBehavior(QObject *parent);
};

} // namespace tallowick
