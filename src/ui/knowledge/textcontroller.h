#pragma once

#include <QObject>
#include <QString>

namespace tallowick {

// The text of one field being edited, held apart from any widget: the
// knowledge screen owns the selected node's title and body this way, and the
// node page's fields show and change it. A page can be rebuilt (or replaced)
// without the typed text going anywhere.
class TextController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged();
    }

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};

} // namespace tallowick
