#include "FakePlatform.h"
#include "JsonRpcMessage.h"
#include "Module.h"
#include "ModuleFactory.h"
#include "Version.h"

#include <QTest>

#include <memory>
#include <set>
#include <typeinfo>

using namespace unifiedprotocol;

Q_DECLARE_METATYPE(ModuleType)
Q_DECLARE_METATYPE(RoleType)
Q_DECLARE_METATYPE(Version)
Q_DECLARE_METATYPE(std::string)

class TestModules : public QObject
{
    Q_OBJECT
private slots:
    void factory_data()
    {
        QTest::addColumn<ModuleType>("type");
        QTest::addColumn<RoleType>("role");
        QTest::addColumn<Version>("version");
        QTest::addColumn<QString>("madeClass"); // empty: no module

        QTest::newRow("protocol client")
            << ModuleType::Protocol << RoleType::Client << Version(1, 0) << QString();
        QTest::newRow("protocol server")
            << ModuleType::Protocol << RoleType::Server << Version(1, 0) << QString();
        QTest::newRow("authentication client")
            << ModuleType::Authentication << RoleType::Client << Version(1, 0) << QString();
        QTest::newRow("authentication server")
            << ModuleType::Authentication << RoleType::Server << Version(1, 0) << QString();
        QTest::newRow("extension client")
            << ModuleType::Extension << RoleType::Client << Version(1, 0) << QString();
        QTest::newRow("compositor client 1.1")
            << ModuleType::Compositor << RoleType::Client << Version(1, 1) << QString();
        QTest::newRow("pointer server 2.0")
            << ModuleType::Pointer << RoleType::Server << Version(2, 0) << QString();
        QTest::newRow("base 0.0") << ModuleType::Base << RoleType::Client << Version() << QString();
        QTest::newRow("unknown role")
            << ModuleType::Base << static_cast<RoleType>(2) << Version(1, 0) << QString();
    }

    void factory()
    {
        QFETCH(ModuleType, type);
        QFETCH(RoleType, role);
        QFETCH(Version, version);
        QFETCH(QString, madeClass);
        FakePlatform platform;
        std::unique_ptr<Module> module(createModule(type, role, version, &platform, nullptr));
        if (madeClass.isEmpty()) {
            QVERIFY(!module);
        } else {
            QVERIFY(module);
            QVERIFY(QString::fromLatin1(typeid(*module).name()).contains(madeClass));
        }
    }

    // A module destroyed before its listener was set says so.
    void destroyedWithoutListener_data()
    {
        QTest::addColumn<ModuleType>("type");
        QTest::addColumn<RoleType>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("compositor client")
            << ModuleType::Compositor << RoleType::Client << "CompositorModuleClient";
        QTest::newRow("compositor server")
            << ModuleType::Compositor << RoleType::Server << "CompositorModuleServer";
        QTest::newRow("pointer client") << ModuleType::Pointer << RoleType::Client << "PointerModuleClient";
        QTest::newRow("pointer server") << ModuleType::Pointer << RoleType::Server << "PointerModuleServer";
        QTest::newRow("resource client")
            << ModuleType::Resource << RoleType::Client << "ResourceModuleClient";
        QTest::newRow("resource server")
            << ModuleType::Resource << RoleType::Server << "ResourceModuleServer";
    }
    void destroyedWithoutListener()
    {
        QFETCH(ModuleType, type);
        QFETCH(RoleType, role);
        QFETCH(QString, name);
        FakePlatform platform;
        delete createModule(type, role, Version(1, 0), &platform, nullptr);
        QVERIFY(platform.logContains("~" + name.toStdString() + ":: EventListener not configured",
                                     Platform::Error));
    }

    void moduleOfMethod_data()
    {
        QTest::addColumn<std::string>("method");
        QTest::addColumn<ModuleType>("type");
        QTest::newRow("compositor") << std::string("compositor.shareSource") << ModuleType::Compositor;
        QTest::newRow("protocol") << std::string("protocol.connect") << ModuleType::Protocol;
        QTest::newRow("base") << std::string("base.setupModules") << ModuleType::Base;
        QTest::newRow("authentication") << std::string("authentication.start") << ModuleType::Authentication;
        QTest::newRow("resource") << std::string("resource.add") << ModuleType::Resource;
        QTest::newRow("pointer") << std::string("pointer.move") << ModuleType::Pointer;
        QTest::newRow("product") << std::string("lumicaster.clientNotification") << ModuleType::Extension;
        QTest::newRow("no dot, whole text") << std::string("pointer") << ModuleType::Pointer;
        QTest::newRow("no dot, unknown") << std::string("pointers") << ModuleType::Extension;
        QTest::newRow("only the first dot") << std::string("base.compositor.x") << ModuleType::Base;
        QTest::newRow("case matters") << std::string("Base.setupModules") << ModuleType::Extension;
        QTest::newRow("empty") << std::string() << ModuleType::Extension;
        QTest::newRow("leading dot") << std::string(".base") << ModuleType::Extension;
    }

    void moduleOfMethod()
    {
        QFETCH(std::string, method);
        QFETCH(ModuleType, type);
        QVERIFY(getModuleTypeFromMethod(method) == type);
    }

    void versionReading_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Version>("version");
        QTest::newRow("1.0") << std::string("1.0") << true << Version(1, 0);
        QTest::newRow("third part ignored") << std::string("1.0.7") << true << Version(1, 0);
        QTest::newRow("two digits") << std::string("12.34") << true << Version(12, 34);
        QTest::newRow("blanks and sign") << std::string(" +2. 3") << true << Version(2, 3);
        QTest::newRow("trailing text") << std::string("1x.2beta") << true << Version(1, 2);
        QTest::newRow("kept in 16 bits") << std::string("65537.-1") << true << Version(1, 65535);
        QTest::newRow("no dot") << std::string("1") << false << Version();
        QTest::newRow("no minor") << std::string("1.") << false << Version();
        QTest::newRow("no major") << std::string(".1") << false << Version();
        QTest::newRow("letter first") << std::string("a.1") << false << Version();
        QTest::newRow("minor letter") << std::string("1.b") << false << Version();
        QTest::newRow("beyond int32") << std::string("2147483648.0") << false << Version();
        QTest::newRow("int32 limit") << std::string("2147483647.0") << true << Version(65535, 0);
        QTest::newRow("empty") << std::string() << false << Version();
    }

    void versionReading()
    {
        QFETCH(std::string, text);
        QFETCH(bool, ok);
        QFETCH(Version, version);
        Version read(9, 9);
        QCOMPARE(Version::fromString(text, read), ok);
        QVERIFY(read == (ok ? version : Version(9, 9)));
    }

    void versionWritingAndOrder()
    {
        QCOMPARE(Version(1, 10).toString(), std::string("1.10"));
        QCOMPARE(Version(1, 0).toString(), std::string("1.0"));
        QCOMPARE(Version().toString(), std::string("0.0"));
        QCOMPARE(Version(65535, 7).toString(), std::string("65535.7"));

        const std::set<Version> versions{Version(2, 0), Version(1, 1), Version(1, 9), Version(1, 0),
                                         Version(1, 1)};
        std::string order;
        for (const Version &v : versions)
            order += v.toString() + " ";
        QCOMPARE(order, std::string("1.0 1.1 1.9 2.0 "));
        QVERIFY(Version(1, 1) == Version(1, 1));
        QVERIFY(Version(1, 1) != Version(1, 2));
    }

    void extensionModuleKeepsItsVersion()
    {
        struct ProductModule : ExtensionModule
        {
            using ExtensionModule::ExtensionModule;
            void handleResponse(const std::string &, const JsonRpcMessage &, int) override {}
            void handleMessage(const JsonRpcMessage &, const char *, uint32_t) override {}
            void handleMessage(const JsonRpcMessage &) override {}
        };
        FakePlatform platform;
        ProductModule module(&platform, nullptr, Version(1, 2));
        QVERIFY(module.getVersion() == Version(1, 2));
        module.timerEvent(3); // does nothing by default
    }
};

QTEST_APPLESS_MAIN(TestModules)
#include "tst_Modules.moc"
