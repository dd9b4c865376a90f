#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tallowick {

// A Pi desk answer the bridge cannot use. what() is the text form the
// moving screen shows: "PiBridgeException: " and the message.
class PiBridgeException : public std::exception
{
public:
    explicit PiBridgeException(const QString &message);

    QString message() const { return m_message; }
    QString toString() const;
    const char *what() const noexcept override { return m_text.constData(); }

private:
    QString m_message;
    QByteArray m_text;
};

} // namespace tallowick
