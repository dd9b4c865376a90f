#pragma once

#include "home/tabmeta.h"

#include <QWidget>

namespace tallowick {

// The compact layout's strip above the content: the tab's kicker and its
// blurb cut to two lines with an ellipsis.
class CompactExplanation : public QWidget
{
    Q_OBJECT

public:
    explicit CompactExplanation(QWidget *parent = nullptr);

    void setTab(const TabMeta &meta);
    QString kicker() const { return m_kicker; }
    QString blurb() const { return m_blurb; }
    // The blurb as drawn at the current width: at most two lines.
    QStringList shownBlurbLines() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_kicker;
    QString m_blurb;
};

} // namespace tallowick
