/*
 * Checks the wording and stored fields of the protocol's errors: two lookups from code to text,
 * the family of exception classes, and a default-made ReplyStatus. Qt Test calls a slot ending in
 * _data first, then runs the slot of the same name once for each row it added. The exception rows
 * carry ready-made error objects, so one short slot can compare the message and the full text of
 * them all. The last two slots have no rows and build their objects themselves. No state passes
 * between the tests, so they can run alone or in another order.
 */
#include "ErrorCodes.h"
#include "Exception.h"
#include "JsonRpcID.h"

#include <QTest>

#include <memory>

using namespace unifiedprotocol;

using ExceptionPtr = std::shared_ptr<Exception>;
// addColumn and QFETCH can only carry types known to Qt's meta-type system. The shared_ptr makes
// an error copyable into a row while the object keeps its derived class; a row holding Exception
// by value would slice it.
Q_DECLARE_METATYPE(ExceptionPtr)
Q_DECLARE_METATYPE(std::string)

namespace {
// Both strings end up in the expected location suffix, so changing one changes what getFullText
// must return.
const char *const File = "Protocol.cpp";
const char *const Function = "unifiedprotocol::Protocol::connect";
} // namespace

class TestErrors : public QObject
{
    Q_OBJECT
private slots:
    void moduleErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::string>("text");
        // 1000 and codes outside the table, such as 1234 and 0, give the same "Invalid", so a
        // caller can't tell them apart by the text.
        QTest::newRow("1000") << 1000 << std::string("Invalid");
        QTest::newRow("unknown 1234") << 1234 << std::string("Invalid");
        QTest::newRow("unknown 0") << 0 << std::string("Invalid");
        // Texts are compared character for character, so a wording change in the table has to be
        // repeated in these rows.
        QTest::newRow("1001") << 1001 << std::string("Module listerner not configured");
        QTest::newRow("1003") << 1003 << std::string("Required parameter not(/invalid) received");
        QTest::newRow("1007") << 1007 << std::string("Response not received");
        QTest::newRow("2001") << 2001 << std::string("Unsupported client type");
        QTest::newRow("3100") << 3100 << std::string("Slot does not exist");
        QTest::newRow("3101") << 3101 << std::string("Unsharing not allowed");
        QTest::newRow("4001") << 4001 << std::string("Resource addition failed");
        QTest::newRow("5002") << 5002 << std::string("No common authentication box type found");
        QTest::newRow("5003") << 5003 << std::string("Undefined authentication error");
    }

    void moduleErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(std::string, text);
        QCOMPARE(errorCodeToString(code), text);
    }

    void jsonRpcTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::string>("text");
        QTest::newRow("-32600") << -32600
                                << std::string("The JSON sent is not a valid JSON-RPC Request object");
        QTest::newRow("-32601") << -32601
                                << std::string("The method being requested is not available on this server");
        QTest::newRow("-32602") << -32602
                                << std::string(
                                       "Invalid method parameters (invalid name and/or type) recognised");
        // An empty text is the result both for the listed code -32603 and for codes this lookup
        // doesn't know. The module code 1001 has a text in errorCodeToString but none here, which
        // shows that the two lookups don't fall back on each other.
        QTest::newRow("-32603 is empty") << -32603 << std::string();
        QTest::newRow("-32604") << -32604
                                << std::string("The JSON sent is not a valid JSON-RPC Notification object");
        QTest::newRow("-32605") << -32605
                                << std::string("The JSON sent is not a valid JSON-RPC Response object");
        QTest::newRow("-32700") << -32700 << std::string("The JSON-Object is not JSON-Valid");
        QTest::newRow("unknown") << -32000 << std::string();
        QTest::newRow("module code") << 1001 << std::string();
    }

    void jsonRpcTexts()
    {
        QFETCH(int, code);
        QFETCH(std::string, text);
        QCOMPARE(jsonRpcErrorText(code), text);
    }

    void exceptionTexts_data()
    {
        // The message column serves getMessage and what alike; fullText is the message with its
        // closing dot and, when known, the place of the throw.
        QTest::addColumn<ExceptionPtr>("error");
        QTest::addColumn<std::string>("message");
        QTest::addColumn<std::string>("fullText");
        const std::string at = std::string(" [") + File + "::" + Function + ":665]";
        // Takes ownership of e. The shared_ptr is made from a plain Exception pointer, so it
        // deletes through the base class, and Exception's destructor must stay virtual for the
        // derived errors.
        auto add = [](const char *name, Exception *e, const std::string &message, const std::string &full) {
            QTest::newRow(name) << ExceptionPtr(e) << message << full;
        };

        add("located", new Exception("Timer not registered", File, Function, 665), "Timer not registered",
            "Timer not registered." + at);
        // A message that already ends in a dot gets no second one: "Done." stays "Done." before
        // the location.
        add("ends in a dot", new Exception("Done.", File, Function, 665), "Done.", "Done." + at);
        // With an empty message the dot is still added, so the full text starts with ". [".
        add("empty message", new Exception("", File, Function, 665), "", "." + at);
        add("line 0", new Exception("x", File, Function, 0), "x", "x.");
        add("no file", new Exception("x", nullptr, Function, 12), "x", "x.");
        add("no function", new Exception("x", File, nullptr, 12), "x", "x.");

        const std::string request = "The JSON sent is not a valid JSON-RPC Request object";
        // The message is "code", the number, " : ", the table text, then " :: " and the detail.
        // The dash in "code-32600" is the number's own minus sign.
        add("json-rpc with detail", new JsonRpcException(-32600, "method is not set", File, Function, 665),
            "code-32600 : " + request + " :: method is not set",
            "code-32600 : " + request + " :: method is not set." + at);
        // The constructor without a detail leaves out the " :: " as well.
        add("json-rpc without detail", new JsonRpcException(-32604, nullptr, nullptr, 0),
            "code-32604 : The JSON sent is not a valid JSON-RPC Notification object",
            "code-32604 : The JSON sent is not a valid JSON-RPC Notification object.");
        // -32603 has an empty table text, which leaves two spaces between the colons. Other tests
        // compare against this exact spacing.
        add("json-rpc with empty table text",
            new JsonRpcException(-32603, "Invalid Packet", nullptr, nullptr, 0),
            "code-32603 :  :: Invalid Packet", "code-32603 :  :: Invalid Packet.");
        // Code 0 drops the whole "code... : " prefix, but the separator before the detail stays,
        // so the message begins with a space.
        add("json-rpc code 0", new JsonRpcException(0, "odd", nullptr, nullptr, 0), " :: odd", " :: odd.");

        add("invalid operation",
            new InvalidOperationError(ModuleType::Compositor, "shareSource", File, Function, 665),
            "Invalid operation: shareSource performed", "Invalid operation: shareSource performed." + at);
        // Module errors join their detail with ". ", not with the " :: " of JsonRpcException.
        add("invalid operation with detail",
            new InvalidOperationError(ModuleType::Compositor, "shareSource", "not connected", File, Function,
                                      665),
            "Invalid operation: shareSource performed. not connected",
            "Invalid operation: shareSource performed. not connected." + at);
        add("invalid parameter",
            new InvalidParameterError(ModuleType::Protocol, "supportedProtocols", "2.0", nullptr, nullptr, 0),
            "Received wrong value for parameter: supportedProtocols, value: 2.0",
            "Received wrong value for parameter: supportedProtocols, value: 2.0.");
        // An empty detail counts as none; otherwise the message would end in a stray ". ".
        add("invalid parameter with empty detail",
            new InvalidParameterError(ModuleType::Protocol, "p", "v", "", nullptr, nullptr, 0),
            "Received wrong value for parameter: p, value: v",
            "Received wrong value for parameter: p, value: v.");
        add("parameter not configured",
            new ParameterNotConfiguredError(ModuleType::Base, "clientType", nullptr, nullptr, 0),
            "Mandatory parameter: clientType is not configured",
            "Mandatory parameter: clientType is not configured.");
        add("parameter not configured with detail",
            new ParameterNotConfiguredError(ModuleType::Base, "clientType", "set it first", nullptr, nullptr,
                                            0),
            "Mandatory parameter: clientType is not configured. set it first",
            "Mandatory parameter: clientType is not configured. set it first.");
        add("listener not configured",
            new ListenerNotConfiguredError(ModuleType::Pointer, nullptr, nullptr, 0),
            "Listener is not configured for the module", "Listener is not configured for the module.");
        // Neither module is named in the text. A handler that needs them must ask the object, as
        // typedErrorsKeepTheirFields does.
        add("dependent module",
            new DependentModuleNotConfiguredError(ModuleType::Pointer, ModuleType::Compositor, nullptr,
                                                  nullptr, 0),
            "Dependent module is not configured", "Dependent module is not configured.");
        // The source ID comes first in the constructor but last in the text. Both are strings, so
        // swapped arguments would compile; the differing values here would reveal it.
        add("pointer attached",
            new PointerAttachedtoSourceError(ModuleType::Pointer, "source-7", "pointer-2", nullptr, nullptr,
                                             0),
            "Pointer: pointer-2 is attached to sharedSource: source-7",
            "Pointer: pointer-2 is attached to sharedSource: source-7.");
        // JsonError takes its message as it is. The "code-32700" prefix is part of the passed
        // string and isn't added a second time.
        add("json error keeps the replaced message",
            new JsonError(ModuleType::Resource, "code-32700 : The JSON-Object is not JSON-Valid", nullptr,
                          nullptr, 0),
            "code-32700 : The JSON-Object is not JSON-Valid",
            "code-32700 : The JSON-Object is not JSON-Valid.");
        add("id conversion", new JsonRpcIdConversionError("int", "int64", nullptr, nullptr, 0),
            "Inavlid json Rpc ID coversion from Id type: int to int64",
            "Inavlid json Rpc ID coversion from Id type: int to int64.");
    }

    void exceptionTexts()
    {
        QFETCH(ExceptionPtr, error);
        QFETCH(std::string, message);
        QFETCH(std::string, fullText);
        QCOMPARE(error->getMessage(), message);
        // Wrapped in std::string so that characters are compared and both sides of QCOMPARE have
        // the same type.
        QCOMPARE(std::string(error->what()), message);
        QCOMPARE(error->getFullText(), fullText);
    }

    void typedErrorsKeepTheirFields()
    {
        const JsonRpcException rpc(-32605, "x", nullptr, nullptr, 0);
        QCOMPARE(rpc.getCode(), -32605);
        QCOMPARE(rpc.getErrorText(), std::string("The JSON sent is not a valid JSON-RPC Response object"));

        // Distinct values for source, pointer and line show that the constructor stores each in
        // its own field.
        const PointerAttachedtoSourceError attached(ModuleType::Pointer, "source", "pointer", File, Function,
                                                    3);
        QCOMPARE(attached.getSharedSourceID(), std::string("source"));
        QCOMPARE(attached.getPointerID(), std::string("pointer"));
        QCOMPARE(attached.getFile(), File);
        QCOMPARE(attached.getLine(), 3);

        // Caught as the base class, as a general handler would do it. getModuleType must give the
        // first argument, Pointer, and the cast must still reach the dependent module, Compositor,
        // which fails if the throw or catch loses the derived part.
        try {
            throw DependentModuleNotConfiguredError(ModuleType::Pointer, ModuleType::Compositor, File,
                                                    Function, 9);
        } catch (const ModuleError &error) {
            QVERIFY(error.getModuleType() == ModuleType::Pointer);
            QVERIFY(dynamic_cast<const DependentModuleNotConfiguredError &>(error).getDependentModule() ==
                    ModuleType::Compositor);
        }
    }

    void replyStatusStartsAsSuccess()
    {
        // A fresh status holds error code 1000, not 0, so code that looks for success must not
        // test errorCode against zero.
        const ReplyStatus status;
        QCOMPARE(int(status.status), 0);
        QCOMPARE(int(status.errorCode), 1000);
        QVERIFY(status.errorMessage.empty());
    }
};

// Runs the slots without creating an application object. The .moc include below is needed because
// a class with Q_OBJECT is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestErrors)
#include "tst_Errors.moc"
