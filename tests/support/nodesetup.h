#pragma once

// Data directories and environments for real nodes that tests start side by
// side in one network namespace.

#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>

#include <sqlite3.h>

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The sync port is a device setting; a test vault gets a free one so nodes
// of tests running side by side do not meet on the default port.
inline bool presetSyncPort(const QString &dir, quint16 port)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open((dir + QStringLiteral("/tallowick.sqlite3")).toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray sql =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN "
        "('text','int','bool')), value NOT NULL);"
        "INSERT INTO prefs VALUES ('lan_port', 'int', " +
        QByteArray::number(port) + ");";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The test's own environment with the programmer API configured as given
// (and not as the shell running the tests happens to have it).
inline QProcessEnvironment nodeEnvironment(const QByteArray &token = {}, bool lan = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TALLOWICK_API_TOKEN"));
    env.remove(QStringLiteral("TALLOWICK_API_LAN"));
    if (!token.isEmpty())
        env.insert(QStringLiteral("TALLOWICK_API_TOKEN"), QString::fromUtf8(token));
    if (lan)
        env.insert(QStringLiteral("TALLOWICK_API_LAN"), QStringLiteral("1"));
    return env;
}
