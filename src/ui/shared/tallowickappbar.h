#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tallowick {

class TallowickLogo;

// The bar at the top of a page: the small app-icon logo (only on a page with
// nothing to go back to), a bold one-line title, the page's actions on the
// right and a hairline underneath. A page counts as pushed when it sits above
// another in a stack marked with the property "tallowickPageStack".
class TallowickAppBar : public QWidget
{
    Q_OBJECT

public:
    TallowickAppBar(const QString &title, const QList<QWidget *> &actions = {}, bool showLogo = true,
                    QWidget *parent = nullptr);

    static constexpr int kPreferredHeight = 56;
    static constexpr const char *kPageStackProperty = "tallowickPageStack";

    bool isLogoShown() const;
    QString title() const;
    void setTitle(const QString &title);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool hasPageBelow() const;
    void refreshLogo();
    void restyle();

    bool m_showLogo;
    QHBoxLayout *m_row;
    TallowickLogo *m_logo;
    QLabel *m_title;
};

} // namespace tallowick
