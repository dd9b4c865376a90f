#pragma once

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"
#include "util/json.h"

#include <QMap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A port nobody listens on right now, for hosts that must not take the
// default sync port.
inline int freeSyncPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// One device of a sync test: its own data directory, vault, settings,
// identity and sync service on a free port, and the note repository every
// local write goes through (linked to the sync service, as in the program).
struct SyncDevice
{
    QTemporaryDir dir;
    std::unique_ptr<tallowick::TallowickDatabase> db;
    std::unique_ptr<tallowick::SettingsService> settings;
    std::unique_ptr<tallowick::IdentityService> identity;
    std::unique_ptr<tallowick::SyncService> sync;
    std::unique_ptr<tallowick::NoteRepository> notes;
    int port = 0;

    // With a vault given, the device belongs to that vault from its first
    // start (the same person's other device).
    explicit SyncDevice(const QString &name, const QString &role = QString(),
                        const std::optional<tallowick::VaultIdentity> &vault = std::nullopt)
    {
        using namespace tallowick;
        db = TallowickDatabase::open(dir.path());
        if (vault)
            db->prefs().setText(IdentityService::kVaultKey,
                                QString::fromStdString(json::compact(vault->toJson())));
        settings = std::make_unique<SettingsService>(db->prefs());
        settings->init();
        identity = std::make_unique<IdentityService>(db->prefs());
        identity->init(name, QStringLiteral("desktop"));
        port = freeSyncPort();
        db->prefs().setInt(SettingsService::kLanPortKey, port);
        if (!role.isEmpty())
            db->prefs().setText(SettingsService::kDeviceRoleKey, role);
        sync = std::make_unique<SyncService>(*db);
        sync->attach(identity.get(), settings.get());
        notes = std::make_unique<NoteRepository>(*db, sync.get());
    }
    ~SyncDevice()
    {
        notes.reset();
        sync->dispose();
        sync.reset();
    }

    // Runs the bootstrap to its end; its failure is raised here. A bootstrap
    // that never finishes fails the running test with a message instead of
    // blocking until the test runner kills the process.
    [[nodiscard]] bool bootstrap()
    {
        QFuture<void> done = sync->bootstrap();
        if (!QTest::qWaitFor([&] { return done.isFinished(); }, 10000)) {
            QTest::qFail(
                qPrintable(QStringLiteral("bootstrap of %1 did not finish within 10 s").arg(deviceName())),
                __FILE__, __LINE__);
            return false;
        }
        done.waitForFinished();
        return true;
    }

    QString deviceId() const { return identity->device().deviceId; }
    QString deviceName() const { return identity->device().deviceName; }
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    // This device trusts the other one, as typed into the pairing sheet.
    void trust(const SyncDevice &other)
    {
        identity->trustPeerManual(other.deviceId(), other.deviceName(),
                                  other.identity->device().fingerprint());
    }

    tallowick::NotePtr write(const QString &title, const QString &body = QString())
    {
        auto note = std::make_shared<tallowick::Note>(tallowick::Note::create(title, body));
        notes->upsert(note);
        return note;
    }

    // Live notes by uuid, as "title|body|version", the form two devices
    // must agree on once they have converged.
    QMap<QString, QString> liveNotes() const
    {
        QMap<QString, QString> out;
        for (const auto &n : db->allNotes())
            if (!n->tombstone)
                out.insert(n->uuid, n->title + QLatin1Char('|') + n->body + QLatin1Char('|') +
                                        QString::number(n->version));
        return out;
    }

    int dirtyCount() const
    {
        int count = 0;
        for (const auto &n : db->allNotes())
            count += n->dirty ? 1 : 0;
        return count;
    }
};
