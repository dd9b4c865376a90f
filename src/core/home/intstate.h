#pragma once

#include <QObject>

namespace tallowick {

// A registry-held integer that readers watch: every change of value emits
// `changed`, setting the same value again emits nothing.
class IntState : public QObject
{
    Q_OBJECT

public:
    explicit IntState(int initial = 0, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(initial)
    {}

    int value() const { return m_value; }

public Q_SLOTS:
    void setValue(int value);

Q_SIGNALS:
    void changed(int value);

private:
    int m_value;
};

} // namespace tallowick
