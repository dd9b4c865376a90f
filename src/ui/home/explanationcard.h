#pragma once

#include "home/tabmeta.h"

#include <QWidget>

class QLabel;

namespace tallowick {

// What the current tab is for: its glyph and kicker, the blurb, and the
// workflow line after a sparkle. Glass with a gold edge (tri-pane rail).
class ExplanationCard : public QWidget
{
    Q_OBJECT

public:
    explicit ExplanationCard(QWidget *parent = nullptr);

    void setTab(const TabMeta &meta);
    QString kickerText() const;
    QString blurbText() const;
    QString loopText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon;
    QLabel *m_kicker;
    QLabel *m_blurb;
    QLabel *m_sparkle;
    QLabel *m_loop;
};

} // namespace tallowick
