/*
 * Checks how the engine's backup, restore and switch functions treat machine settings, using a
 * FakeSession's in-memory registry and composition state. Each test writes the starting values,
 * calls one or more of the functions and reads the registry back through value(). A backup holding
 * 9 stands for nothing saved: a backup run overwrites it, and most restores leave it behind. The
 * session is made anew for each test, so no value carries over.
 */
#include "EngineFixture.h"
#include "GrabixSettings.h"

#include <QTest>

// Backups of the machine settings the engine changes, over an in-memory store.
class EngineSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvSession.reset(new FakeSession); }
    void cleanup() { mvSession.reset(); }
    void leftoverBackupsAreKept();
    void freshBackupsRecordTheCurrentState();
    void restoresWriteNineExceptComposition();
    void compositionFollowsTheSwitchSetting_data();
    void compositionFollowsTheSwitchSetting();
    void unknownCompositionWritesNoBackup();
    void failedWritesReportFalse();

private:
    // The start value is one that no test expects, so a read that stores nothing cannot pass for a
    // match.
    quint32 value(const char *key, const char *name)
    {
        quint32 v = 12345;
        mvSession->registry.read(key, name, &v);
        return v;
    }

    std::unique_ptr<FakeSession> mvSession;
};

// The current state differs from the backups on purpose: composition is 0 against a saved 1, and
// the consent level 2 against a saved 5. Taking a new backup over them would lose the values still
// to be restored.
void EngineSettingsTest::leftoverBackupsAreKept()
{
    auto &r = mvSession->registry;
    r.write(kGrabixKey, "Dwm.Composition.Backup", 1);
    r.write(kVantuKey, "Acceleration.Level.Backup", 3);
    r.write(kGrabixKey, "UACLevel.Backup", 5);
    r.write(kGrabixKey, "SecureDesktop.Backup", 0);
    r.write(kPolicyKey, "ConsentPromptBehaviorAdmin", 2);
    mvSession->composition->state = 0;
    QVERIFY(GrabixSystemSettings::mpBackup());
    QCOMPARE(value(kGrabixKey, "Dwm.Composition.Backup"), 1u);
    QCOMPARE(value(kVantuKey, "Acceleration.Level.Backup"), 3u);
    QCOMPARE(value(kGrabixKey, "UACLevel.Backup"), 5u);
}

void EngineSettingsTest::freshBackupsRecordTheCurrentState()
{
    auto &r = mvSession->registry;
    // The 9 here must give way to the current state, 1, just as the missing backups are filled in.
    r.write(kGrabixKey, "Dwm.Composition.Backup", 9);
    r.write(kDisplayDeviceKey, "Acceleration.Level", 4);
    r.write(kPolicyKey, "ConsentPromptBehaviorAdmin", 2);
    r.write(kPolicyKey, "PromptOnSecureDesktop", 1);
    mvSession->composition->state = 1;
    QVERIFY(GrabixSystemSettings::mpBackup());
    QCOMPARE(value(kGrabixKey, "Dwm.Composition.Backup"), 1u);
    QCOMPARE(value(kVantuKey, "Acceleration.Level.Backup"), 4u);
    QCOMPARE(value(kGrabixKey, "UACLevel.Backup"), 2u);
    QCOMPARE(value(kGrabixKey, "SecureDesktop.Backup"), 1u);
}

void EngineSettingsTest::restoresWriteNineExceptComposition()
{
    auto &r = mvSession->registry;
    r.write(kGrabixKey, "Dwm.Composition.Backup", 0);
    r.write(kVantuKey, "Acceleration.Level.Backup", 3);
    r.write(kGrabixKey, "UACLevel.Backup", 5);
    r.write(kGrabixKey, "SecureDesktop.Backup", 1);
    r.write(kDirectDrawKey, "EmulationOnly", 1);
    QVERIFY(RestoreGrabixSystemSettings());
    QVERIFY(RestoreDwmComposition());
    QCOMPARE(value(kVantuKey, "Acceleration.Level.Backup"), 9u);
    QCOMPARE(value(kGrabixKey, "UACLevel.Backup"), 9u);
    QCOMPARE(value(kGrabixKey, "SecureDesktop.Backup"), 9u);
    QCOMPARE(value(kPolicyKey, "ConsentPromptBehaviorAdmin"), 5u);
    QCOMPARE(value(kPolicyKey, "PromptOnSecureDesktop"), 1u);
    QCOMPARE(value(kDirectDrawKey, "EmulationOnly"), 0u);
    // The composition backup is the exception: it keeps its 0 after the restore instead of turning
    // to 9.
    QCOMPARE(value(kGrabixKey, "Dwm.Composition.Backup"), 0u);
    // A second restore finds nothing to bring back.
    QVERIFY(!RestoreGrabixSystemSettings());
    QVERIFY(!RestoreAccelerationLevel());
}

void EngineSettingsTest::compositionFollowsTheSwitchSetting_data()
{
    QTest::addColumn<int>("disableComposition"); // -1: value missing
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("result");
    // With switching forbidden the call answers true although composition stays on.
    QTest::newRow("switching forbidden") << 0 << 1 << true;
    QTest::newRow("already off") << 1 << 0 << true;
    QTest::newRow("on, cannot switch") << 1 << 1 << false;
    QTest::newRow("default, cannot switch") << -1 << 1 << false;
}

void EngineSettingsTest::compositionFollowsTheSwitchSetting()
{
    QFETCH(int, disableComposition);
    QFETCH(int, state);
    QFETCH(bool, result);
    // For -1 nothing is written, so the function meets a missing value and has to use its default.
    if (disableComposition >= 0)
        mvSession->registry.write(kGrabixKey, "DisableDesktopComposition", quint32(disableComposition));
    mvSession->composition->state = state;
    QCOMPARE(SetDwmComposition(false), result);
    // In all four rows the state stays as it was, whatever the call answers.
    QCOMPARE(mvSession->composition->state, state);
}

void EngineSettingsTest::unknownCompositionWritesNoBackup()
{
    mvSession->composition->state = 9;
    QVERIFY(!BackupDwmComposition());
    // Not even the key may be created when the state is neither on nor off.
    QVERIFY(!mvSession->registry.hasKey(kGrabixKey));
}

void EngineSettingsTest::failedWritesReportFalse()
{
    mvSession->registry.write(kVantuKey, "Acceleration.Level.Backup", 2);
    // The backup is written first, since writes to this key fail from here on.
    mvSession->registry.failingKeys.insert(kVantuKey);
    mvSession->registry.failingKeys.insert(kDirectDrawKey);
    QVERIFY(!RestoreAccelerationLevel());
    QVERIFY(!SetDirectDrawEmulationOnly(1));
    // A restore that fails must keep the backup at 2; marking it 9 would lose the saved level.
    QCOMPARE(value(kVantuKey, "Acceleration.Level.Backup"), 2u);
}

QTEST_GUILESS_MAIN(EngineSettingsTest)
#include "tst_EngineSettings.moc"
