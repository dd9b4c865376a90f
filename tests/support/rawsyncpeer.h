#pragma once

#include "sync/syncwire.h"
#include "util/json.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWebSocket>

#include <boost/json.hpp>

// A bare WebSocket client that speaks sync messages by hand, so a test sees
// exactly what a host sends and in which order.
struct RawSyncPeer
{
    QStringList texts;
    bool closed = false;
    QWebSocket ws; // last: its signals may still reach the members above while it goes

    RawSyncPeer()
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { texts.append(t); });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(int port)
    {
        QSignalSpy connected(&ws, &QWebSocket::connected);
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        return connected.wait(5000);
    }

    void send(const char *event, const boost::json::object &data)
    {
        ws.sendTextMessage(tallowick::syncwire::encode(QString::fromLatin1(event), data));
    }

    QStringList events() const
    {
        QStringList out;
        for (const QString &t : texts)
            out.append(tallowick::syncwire::eventOf(envelope(t)));
        return out;
    }

    static boost::json::object envelope(const QString &text)
    {
        return boost::json::parse(text.toStdString()).as_object();
    }

    // The data of the index-th message received.
    boost::json::object data(qsizetype index) const
    {
        return envelope(texts.at(index)).at("data").as_object();
    }

    // Indices of the received messages with this event.
    QList<qsizetype> indicesOf(const QString &event) const
    {
        QList<qsizetype> out;
        const QStringList names = events();
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i] == event)
                out.append(i);
        return out;
    }
};
