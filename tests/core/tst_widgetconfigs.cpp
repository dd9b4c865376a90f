/*
 * Tests WidgetConfigService, which keeps a list of widget configs as JSON text under one
 * preference key. Each test writes that text straight into the preferences, builds a service on
 * the same preferences and calls `init()` to decode it. After that, `configs()` gives the list,
 * `upsert` replaces an entry by uuid or appends one and writes the whole list back, and `remove`
 * drops entries by uuid. A second service on the same preferences sees what the first one wrote.
 */
#include "models/decodeerror.h"
#include "services/widgetconfigservice.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

class TestWidgetConfigs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLenientlyAndWritesFullForm()
    {
        VaultFixture v;
        v.db->prefs().setText(WidgetConfigService::kKey,
                              QStringLiteral("[{\"uuid\":\"a\",\"mode\":\"sideways\",\"folderId\":\"f\","
                                             "\"sprintId\":\"s\",\"modifiedAt\":\"2024-01-02T03:04:05Z\"}]"));
        WidgetConfigService service(v.db->prefs());
        service.init();
        QCOMPARE(service.configs().size(), 1);
        const WidgetConfig c = service.configs().first();
        // The unknown mode "sideways" falls back to Normal, and the missing title becomes
        // "Widget".
        QCOMPARE(c.mode, WidgetMode::Normal);
        QCOMPARE(c.title, QStringLiteral("Widget"));
        QCOMPARE(c.folderId, std::optional<QString>(QStringLiteral("f")));
        QCOMPARE(c.sprintId, std::optional<QString>(QStringLiteral("s")));
        QVERIFY(c.noteIds.isEmpty());
        // Writing back emits every field in full form, including nulls, an empty noteIds and a
        // timestamp with milliseconds.
        service.upsert(c);
        QCOMPARE(
            v.db->prefs().getText(WidgetConfigService::kKey).value(),
            QStringLiteral("[{\"uuid\":\"a\",\"title\":\"Widget\",\"mode\":\"normal\",\"folderId\":\"f\","
                           "\"noteIds\":[],\"sprintId\":\"s\",\"scheduleId\":null,"
                           "\"modifiedAt\":\"2024-01-02T03:04:05.000Z\"}]"));
    }

    void upsertReplacesAndDeleteRemovesEveryCopy()
    {
        VaultFixture v;
        v.db->prefs().setText(WidgetConfigService::kKey,
                              QStringLiteral("[{\"uuid\":\"d\",\"title\":\"one\"},{\"uuid\":\"k\"},"
                                             "{\"uuid\":\"d\",\"title\":\"two\"}]"));
        WidgetConfigService service(v.db->prefs());
        service.init();
        // This is the first of the two "d" entries.
        WidgetConfig renamed = service.configs().first();
        renamed.title = QStringLiteral("renamed");
        service.upsert(renamed);
        QCOMPARE(service.configs()[0].title, QStringLiteral("renamed"));
        // upsert replaced only the first matching entry; the second "d" keeps the title "two".
        QCOMPARE(service.configs()[2].title, QStringLiteral("two"));
        service.remove(QStringLiteral("d"));
        // remove drops both "d" entries, leaving only "k".
        QCOMPARE(service.configs().size(), 1);
        service.upsert(WidgetConfig::create(WidgetMode::LiveSprint, QStringLiteral("Sprint")));

        WidgetConfigService reloaded(v.db->prefs());
        reloaded.init();
        // The reloaded list is "k" followed by the appended LiveSprint config, and it equals what
        // the first service holds.
        QCOMPARE(reloaded.configs().size(), 2);
        QCOMPARE(reloaded.configs()[1].mode, WidgetMode::LiveSprint);
        QCOMPARE(reloaded.configs()[1], service.configs()[1]);
    }

    void undecodableListFailsAndStaysStored()
    {
        VaultFixture v;
        const QString stored = QStringLiteral("[{\"title\":\"no uuid\"}]");
        v.db->prefs().setText(WidgetConfigService::kKey, stored);
        WidgetConfigService service(v.db->prefs());
        // An entry without a uuid makes init throw DecodeError instead of skipping that entry.
        QVERIFY_THROWS_EXCEPTION(DecodeError, service.init());
        // The failed decode leaves the stored text exactly as it was.
        QCOMPARE(v.db->prefs().getText(WidgetConfigService::kKey).value(), stored);
    }
};

QTEST_APPLESS_MAIN(TestWidgetConfigs)
#include "tst_widgetconfigs.moc"
