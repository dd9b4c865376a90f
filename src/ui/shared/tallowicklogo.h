#pragma once

#include <QPixmap>
#include <QWidget>

namespace tallowick {

// The product's logo at a given height: the app icon or the full logo, the
// mark when that image is missing, and the gold word "Tallowick" when neither
// image loads.
class TallowickLogo : public QWidget
{
    Q_OBJECT

public:
    explicit TallowickLogo(int size, bool useAppIcon = false, QWidget *parent = nullptr);

    // Which image is shown: the resource path, or empty for the text form.
    QString shownImage() const { return m_source; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QString m_source;
    QPixmap m_image;
};

} // namespace tallowick
