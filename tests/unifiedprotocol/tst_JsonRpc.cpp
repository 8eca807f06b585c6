/*
 * Checks how JSON-RPC 2.0 messages are read from text and written back, how their ids compare and
 * convert, and how typed parameters are taken from a JSON object. Parsing and writing are driven
 * by tables in which a row holds either the expected outcome or the exact message of the refusal.
 * Texts that the writer accepts pass through written(), which gathers them in the shared list
 * writtenTexts. The last slot feeds that list to a python3 process and compares the result with
 * Python's own JSON output, so it depends on the writing tests having run before it in the same
 * process.
 */
#include "Exception.h"
#include "JsonRpcID.h"
#include "JsonRpcMessage.h"
#include "JsonRpcParameters.h"

#include <QProcess>
#include <QTest>

#include <json/reader.h>
#include <json/writer.h>

#include <map>

using namespace unifiedprotocol;

// Lets these types travel through the test tables, which store their cells by Qt meta-type.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(JsonRpcMessage)
Q_DECLARE_METATYPE(JsonRpcID)

namespace {

// Puts the kind in front of the value, so that int 5 and uint 5, or the number 1 and the string
// "1", give different texts. The accessor in a case must match its kind exactly, since asInt and
// the others throw for a foreign kind instead of converting.
std::string describeId(const JsonRpcID &id)
{
    switch (id.getType()) {
    case JSONRPC_ID_NULL:
        return "null";
    case JSONRPC_ID_INT:
        return "int:" + std::to_string(id.asInt());
    case JSONRPC_ID_UINT:
        return "uint:" + std::to_string(id.asUint());
    case JSONRPC_ID_INT64:
        return "int64:" + std::to_string(id.asInt64());
    case JSONRPC_ID_UINT64:
        return "uint64:" + std::to_string(id.asUint64());
    default:
        return "string:" + id.asString();
    }
}

// A null value becomes "-", which no JSON text equals, so absent params stand out in a table.
// FastWriter ends its output with a newline, which is why expected params look like "[42,23]\n".
std::string compact(const Json::Value &value)
{
    return value.isNull() ? std::string("-") : Json::FastWriter().write(value);
}

// Expects valid JSON: the result of parse isn't passed on, so a typo in a row would only show up
// later as a wrong value.
Json::Value json(const std::string &text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// Sets all the members whatever the type is, so rows can build combinations that the writer has to
// refuse or ignore, such as a response with both result and error.
JsonRpcMessage message(int type, const std::string &method, const JsonRpcID &id,
                       const Json::Value &params = Json::Value(), const Json::Value &result = Json::Value(),
                       const Json::Value &error = Json::Value())
{
    JsonRpcMessage m;
    m.setType(type);
    m.setMethod(method);
    m.setId(id);
    m.setParams(params);
    m.setResult(result);
    m.setError(error);
    return m;
}

// Every text our writer produced, checked against python's own JSON module at the end.
QStringList writtenTexts;

// toString comes first: when it throws, nothing is added, and the list holds only texts the writer
// really produced.
std::string written(const JsonRpcMessage &m)
{
    const std::string text = m.toString();
    writtenTexts << QString::fromStdString(text);
    return text;
}

// deepArray(2) gives "[[]]". The depth must not be negative, as the cast to size_t would turn it
// into a huge length.
std::string deepArray(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

// An array of `count` zeros.
std::string numbers(int count)
{
    // The comma goes in front of every element but the first: numbers(3) gives "[0,0,0]" and
    // numbers(0) gives "[]".
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += i ? ",0" : "0";
    return text + "]";
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the final check relies on that order.
class TestJsonRpc : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("type");       // 0 when refused
        QTest::addColumn<std::string>("id"); // or the refusal's message
        QTest::addColumn<std::string>("method");
        QTest::addColumn<std::string>("params");

        // The defaults describe a message with no method and null params, "-" being what compact()
        // returns for null.
        auto ok = [](const char *name, const std::string &text, int type, const std::string &id,
                     const std::string &method = "", const std::string &params = "-") {
            QTest::newRow(name) << text << type << id << method << params;
        };
        // Type 0 marks a refusal. The message then sits in the id column, and the last two columns
        // are not read.
        auto refused = [](const char *name, const std::string &text, const std::string &error) {
            QTest::newRow(name) << text << 0 << error << std::string() << std::string();
        };
        // Two spaces stand between the colons because -32603 has no table text of its own.
        const std::string versionInvalid = "code-32603 :  :: Json Rpc Version is not valid";
        const std::string notJson = "code-32700 : The JSON-Object is not JSON-Valid";
        const std::string badId = "code-32603 :  :: invalid id received";

        // The examples published with JSON-RPC 2.0, with this library's outcomes.
        ok("example positional request",
           R"({"jsonrpc": "2.0", "method": "subtract", "params": [42, 23], "id": 1})", 1, "int:1", "subtract",
           "[42,23]\n");
        // The type column reads 1 for a request, 2 for a notification, 3 for a result and 4 for an
        // error response.
        ok("example result", R"({"jsonrpc": "2.0", "result": 19, "id": 1})", 3, "int:1");
        // Json::Value keeps object members sorted by key, so "minuend" is written before
        // "subtrahend" although the input has them the other way round.
        ok("example named request",
           R"({"jsonrpc": "2.0", "method": "subtract", "params": {"subtrahend": 23, "minuend": 42}, "id": 3})",
           1, "int:3", "subtract", "{\"minuend\":42,\"subtrahend\":23}\n");
        ok("example notification", R"({"jsonrpc": "2.0", "method": "update", "params": [1,2,3,4,5]})", 2,
           "null", "update", "[1,2,3,4,5]\n");
        ok("example notification without params", R"({"jsonrpc": "2.0", "method": "foobar"})", 2, "null",
           "foobar");
        ok("example string id", R"({"jsonrpc": "2.0", "method": "foobar", "id": "1"})", 1, "string:1",
           "foobar");
        ok("example error response",
           R"({"jsonrpc": "2.0", "error": {"code": -32601, "message": "Method not found"}, "id": "1"})", 4,
           "string:1");
        // A null id is accepted when reading a response, while the writer refuses to produce one.
        ok("example error response with null id",
           R"({"jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse error"}, "id": null})", 4,
           "null");
        refused("example invalid json", R"({"jsonrpc": "2.0", "method": "foobar, "params": "bar", "baz])",
                notJson);
        // A number as method is turned into its text, "1". Having no id member, the message counts
        // as a notification.
        ok("example number method is a notification", R"({"jsonrpc": "2.0", "method": 1, "params": "bar"})",
           2, "null", "1", "\"bar\"\n");
        refused(
            "example invalid batch json",
            R"([{"jsonrpc": "2.0", "method": "sum", "params": [1,2,4], "id": "1"},{"jsonrpc": "2.0", "method"])",
            notJson);
        // A top-level array is valid JSON but has no version member, so it fails the version check
        // and not the parser. Batches are therefore refused as a whole.
        refused("example empty array", "[]", versionInvalid);
        refused("example array of one", "[1]", versionInvalid);
        refused("example batch", R"([{"jsonrpc": "2.0", "method": "notify_sum", "params": [1,2,4]}])",
                versionInvalid);

        // Classification and version.
        refused("empty text", "", "code-32700 : The JSON-Object is not JSON-Valid :: string is empty");
        refused("empty object", "{}", versionInvalid);
        // The version must be the string "2.0"; neither the number 2.0 nor a longer spelling such
        // as "2.00" passes.
        refused("version as number", R"({"jsonrpc":2.0,"method":"x"})", versionInvalid);
        refused("version 2.00", R"({"jsonrpc":"2.00","method":"x"})", versionInvalid);
        refused("neither method nor id", R"({"jsonrpc":"2.0"})", "code-32603 :  :: Invalid Packet");
        // The presence of the id member decides here, not its value: with "id":null this is a
        // request, without the member it would be a notification.
        ok("request with null id", R"({"jsonrpc":"2.0","method":"x","id":null})", 1, "null", "x");
        // A null method, in contrast, counts as no method, and the message is then judged by its
        // id and result.
        ok("null method falls to response", R"({"jsonrpc":"2.0","method":null,"id":1,"result":"OK"})", 3,
           "int:1");
        ok("boolean method", R"({"jsonrpc":"2.0","method":true})", 2, "null", "true");
        // An explicit null can't be told from missing params afterwards; both leave getParams()
        // null.
        ok("null params", R"({"jsonrpc":"2.0","method":"m","params":null})", 2, "null", "m");
        ok("comments allowed", "{\"jsonrpc\":\"2.0\", /* note */ \"method\":\"m\"}", 2, "null", "m");
        refused(
            "result and error", R"({"jsonrpc":"2.0","id":1,"result":1,"error":{}})",
            "code-32605 : The JSON sent is not a valid JSON-RPC Response object :: error and result can't be "
            "set at same time");
        // Null counts as not set, so this isn't a clash of result and error. The same rule makes a
        // lone null result fail in the next row.
        ok("null result with error", R"({"jsonrpc":"2.0","id":1,"result":null,"error":{"code":1}})", 4,
           "int:1");

        // Mended: such texts end in a JsonRpcException like every other refusal.
        refused("neither result nor error", R"({"jsonrpc":"2.0","id":1,"result":null})",
                "code-32605 : The JSON sent is not a valid JSON-RPC Response object :: result or error must "
                "be set");
        // Numbers and booleans are accepted as methods in their text form, but arrays and objects
        // are refused.
        refused(
            "method array", R"({"jsonrpc":"2.0","method":["a"],"id":1})",
            "code-32600 : The JSON sent is not a valid JSON-RPC Request object :: method must be a string");
        refused(
            "method object", R"({"jsonrpc":"2.0","method":{}})",
            "code-32600 : The JSON sent is not a valid JSON-RPC Request object :: method must be a string");
        // The text is well-formed; its nesting alone gets it refused, with the same message as
        // broken JSON.
        refused("params 2000 arrays deep",
                R"({"jsonrpc":"2.0","method":"m","params":)" + deepArray(2000) + "}", notJson);

        // Bounded: a packet of far more values than the protocol's widest message is refused as no
        // JSON before the reader builds them; separators in strings and comments are no values.
        const std::string notification = R"({"jsonrpc":"2.0","method":"m","params":)";
        // As many separators as would get an array refused, since a list of 20000 numbers is. Rows
        // that are accepted with this string prove that its commas weren't counted.
        const std::string commas(20000, ',');
        ok("5000 numbers", notification + numbers(5000) + "}", 2, "null", "m", numbers(5000) + "\n");
        refused("a million numbers", notification + numbers(1000000) + "}", notJson);
        ok("separators in a string", notification + "[\"" + commas + "\"]}", 2, "null", "m",
           "[\"" + commas + "\"]\n");
        // The JSON string starts with an escaped quote. A count that took this quote for the end
        // of the string would see 20000 separators and refuse the text.
        ok("an escaped quote stays in its string", notification + "[\"\\\"" + commas + "\"]}", 2, "null", "m",
           "[\"\\\"" + commas + "\"]\n");
        // The JSON reads ["\\",0,0,...]: the string is one escaped backslash, and the quote after
        // it closes the string. Taking that quote as escaped would leave the string open and hide
        // the numbers from the count. substr(1) drops the "[" of numbers(), because the array is
        // already open.
        refused("an escaped backslash ends its string",
                notification + "[\"\\\\\"," + numbers(20000).substr(1) + "}", notJson);
        ok("separators in a comment", "{\"jsonrpc\":\"2.0\",\"method\":\"m\" /*" + commas + "*/}", 2, "null",
           "m");
        // The newline ends the comment; without it the closing brace would be swallowed too.
        ok("separators in a line comment", "{\"jsonrpc\":\"2.0\",\"method\":\"m\" //" + commas + "\n}", 2,
           "null", "m");
        // The quote inside the comment must not open a string, or the 20000 numbers after it would
        // pass uncounted.
        refused("a quote in a comment hides no values",
                "{\"jsonrpc\":\"2.0\",\"method\":\"m\", /* \" */ \"params\":" + numbers(20000) + "}",
                notJson);

        // Ids.
        ok("id 5", R"({"jsonrpc":"2.0","id":5,"result":0})", 3, "int:5");
        // The id's kind follows from its value. The smallest 32-bit integer is still int,
        // 3000000000 exceeds 2147483647 and becomes uint, -3000000000 needs int64, and
        // 10000000000000000000 lies above the int64 maximum and becomes uint64.
        ok("id -2147483648", R"({"jsonrpc":"2.0","id":-2147483648,"result":0})", 3, "int:-2147483648");
        ok("id 3000000000", R"({"jsonrpc":"2.0","id":3000000000,"result":0})", 3, "uint:3000000000");
        ok("id -3000000000", R"({"jsonrpc":"2.0","id":-3000000000,"result":0})", 3, "int64:-3000000000");
        ok("id beyond int64", R"({"jsonrpc":"2.0","id":10000000000000000000,"result":0})", 3,
           "uint64:10000000000000000000");
        // A real number without a fraction is taken as an integer, so 7.0 and 7 name the same id,
        // while 1.5 below is refused.
        ok("id 7.0", R"({"jsonrpc":"2.0","id":7.0,"result":0})", 3, "int:7");
        // An empty string is a proper string id and is not treated as null.
        ok("id empty string", R"({"jsonrpc":"2.0","id":"","result":0})", 3, "string:");
        refused("id 1.5", R"({"jsonrpc":"2.0","id":1.5,"result":0})", badId);
        refused("id true", R"({"jsonrpc":"2.0","id":true,"result":0})", badId);
        refused("id array", R"({"jsonrpc":"2.0","method":"m","id":[1]})", badId);
        refused("id object", R"({"jsonrpc":"2.0","id":{},"result":0})", badId);
    }

    void parse()
    {
        QFETCH(std::string, text);
        QFETCH(int, type);
        QFETCH(std::string, id);
        QFETCH(std::string, method);
        QFETCH(std::string, params);
        try {
            const JsonRpcMessage m(text);
            // Reached only if the constructor accepted the text. The QVERIFY2 macro returns from
            // the slot on failure and doesn't throw, so the catch below can't mistake it for a
            // refusal.
            QVERIFY2(type != 0, "expected a refusal");
            QCOMPARE(m.getType(), type);
            QCOMPARE(describeId(m.getId()), id);
            QCOMPARE(m.getMethod(), method);
            QCOMPARE(compact(m.getParams()), params);
            // Result may be non-null only for type 3 and error only for type 4. An accepted type 3
            // row therefore needs a non-null result in its text.
            QCOMPARE(m.getResult().isNull(), type != 3);
            QCOMPARE(m.getError().isNull(), type != 4);
        } catch (const JsonRpcException &e) {
            // If a text that should be accepted is refused, the failure output shows the reason
            // the parser gave.
            QVERIFY2(type == 0, e.getFullText().c_str());
            QCOMPARE(e.getMessage(), id);
        }
    }

    void readIdIsWrittenBackAsInteger_data()
    {
        QTest::addColumn<std::string>("id");
        QTest::newRow("7.0") << std::string("7.0");
        QTest::newRow("3000000000") << std::string("3000000000");
        QTest::newRow("-3000000000") << std::string("-3000000000");
        QTest::newRow("uint64 max") << std::string("18446744073709551615");
        QTest::newRow("string") << std::string("\"r-1\"");
    }

    void readIdIsWrittenBackAsInteger()
    {
        QFETCH(std::string, id);
        // The id is pasted in as raw JSON, so the string row has to bring its own quotes.
        const JsonRpcMessage request(R"({"jsonrpc":"2.0","method":"m","id":)" + id + "}");
        JsonRpcMessage reply;
        reply.setType(JSONRPC_RESPONSE_RESULT);
        // Takes the id straight from the parsed request, the way a reply has to echo it. The kind
        // found while reading must survive until the reply is written, or large ids such as
        // 18446744073709551615 would come back changed.
        reply.setId(request.getId());
        reply.setResult("OK");
        // 7.0 was read as the int 7 and loses its fraction; the other ids come back exactly as
        // they were sent.
        const std::string expectedId = id == "7.0" ? "7" : id;
        QCOMPARE(written(reply), R"({"id":)" + expectedId + R"(,"jsonrpc":"2.0","result":"OK"})" + "\n");
    }

    void write_data()
    {
        QTest::addColumn<JsonRpcMessage>("message");
        QTest::addColumn<std::string>("text"); // or the refusal's message

        // Fills the params place, and for errors the result place too, where a row needs a later
        // argument of message().
        const Json::Value none;
        QTest::newRow("request with params")
            << message(1, "base.setupModules", JsonRpcID(7), json(R"([{"name":"compositor"}])"))
            << std::string(R"({"id":7,"jsonrpc":"2.0","method":"base.setupModules",)"
                           R"("params":[{"name":"compositor"}]})"
                           "\n");
        // Null params are left out of the text, while the empty array in the next row is kept:
        // having no params and having an empty list are different messages.
        QTest::newRow("request null params left out")
            << message(1, "m", JsonRpcID(1))
            << std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"m\"}\n");
        QTest::newRow("request empty params kept")
            << message(1, "m", JsonRpcID(1), Json::Value(Json::arrayValue))
            << std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[]}\n");
        QTest::newRow("request string id")
            << message(1, "m", JsonRpcID(std::string("a\"b")))
            << std::string("{\"id\":\"a\\\"b\",\"jsonrpc\":\"2.0\",\"method\":\"m\"}\n");
        // An id set on a notification is dropped without an error, since an id in the text would
        // turn it into a request for the reader.
        QTest::newRow("notification ignores id")
            << message(2, "protocol.disconnect", JsonRpcID(4))
            << std::string("{\"jsonrpc\":\"2.0\",\"method\":\"protocol.disconnect\"}\n");
        QTest::newRow("notification with escapes")
            << message(2, "x", JsonRpcID(),
                       json(R"({"text":"line\nbreak \\ \"quoted\" caf\u00e9 /","n":-1.5})"))
            << std::string(
                   "{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":{\"n\":-1.5,\"text\":\"line\\nbreak "
                   "\\\\ \\\"quoted\\\" caf\\u00e9 /\"}}\n");
        // The writer is more lenient than the reader here: parse() refuses a response that has
        // neither result nor error. The method is ignored for responses.
        QTest::newRow("response without result or error")
            << message(3, "ignored", JsonRpcID(3)) << std::string("{\"id\":3,\"jsonrpc\":\"2.0\"}\n");
        QTest::newRow("result response")
            << message(3, "", JsonRpcID(uint32_t(3000000000u)), none, json("{\"a\":[1]}"))
            << std::string("{\"id\":3000000000,\"jsonrpc\":\"2.0\",\"result\":{\"a\":[1]}}\n");
        QTest::newRow("error response")
            << message(4, "", JsonRpcID(int64_t(-3000000000LL)), none, none, json(R"({"code":1005})"))
            << std::string("{\"error\":{\"code\":1005},\"id\":-3000000000,\"jsonrpc\":\"2.0\"}\n");
        // The member that is set decides what gets written, so type 4 with only a result still
        // yields "result".
        QTest::newRow("type does not choose the member")
            << message(4, "", JsonRpcID(uint64_t(1)), none, Json::Value(true))
            << std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":true}\n");

        const std::string request = "code-32600 : The JSON sent is not a valid JSON-RPC Request object";
        const std::string response = "code-32605 : The JSON sent is not a valid JSON-RPC Response object";
        // A default-made message has no valid type, so setType must be called before toString; the
        // refusal is the same as for the unknown type 5.
        QTest::newRow("made without type")
            << JsonRpcMessage()
            << std::string("code-32700 : The JSON-Object is not JSON-Valid :: Invalid "
                           "Message Type has set");
        QTest::newRow("type 5") << message(5, "m", JsonRpcID(1))
                                << std::string(
                                       "code-32700 : The JSON-Object is not JSON-Valid :: Invalid Message "
                                       "Type has set");
        // An empty method string counts as not set.
        QTest::newRow("request without method")
            << message(1, "", JsonRpcID(1)) << request + " :: method is not set";
        // Reading accepts a request with a null id, but writing one is refused.
        QTest::newRow("request with null id") << message(1, "m", JsonRpcID()) << request + " :: Invalid id";
        QTest::newRow("notification without method")
            << message(2, "", JsonRpcID())
            << std::string("code-32604 : The JSON sent is not a valid JSON-RPC Notification object");
        QTest::newRow("response with null id") << message(3, "", JsonRpcID(), none, Json::Value(1))
                                               << response + " :: id must be number or string";
        // Both values must be non-null to clash; a null one counts as not set.
        QTest::newRow("response with both")
            << message(3, "", JsonRpcID(1), none, Json::Value(1), Json::Value(2))
            << response + " :: result and error set at same time";
    }

    void write()
    {
        QFETCH(JsonRpcMessage, message);
        QFETCH(std::string, text);
        try {
            // The row needs no flag for a refusal: if a message is written when it should be
            // refused, its JSON differs from the expected error text and the comparison fails.
            QCOMPARE(written(message), text);
        } catch (const JsonRpcException &e) {
            QCOMPARE(e.getMessage(), text);
        }
    }

    void idsOrderByKindThenValue()
    {
        // JsonRpcID is used as a map key, so two ids are the same entry when neither is less than
        // the other.
        std::map<JsonRpcID, int> table;
        table[JsonRpcID(int32_t(5))] = 1;
        table[JsonRpcID(uint32_t(5))] = 2;
        table[JsonRpcID(int64_t(5))] = 3;
        table[JsonRpcID(uint64_t(5))] = 4;
        table[JsonRpcID(std::string("5"))] = 5;
        table[JsonRpcID()] = 6;
        table[JsonRpcID()] = 7;
        table[JsonRpcID(int32_t(-1))] = 8;
        table[JsonRpcID(int32_t(5))] = 9;
        // Nine assignments leave seven entries: the second null id replaces 6 with 7, and the
        // second int 5 replaces 1 with 9. The value 5 in four number kinds and as a string makes
        // five separate keys.
        QCOMPARE(table.size(), size_t(7));
        QCOMPARE(table[JsonRpcID(int32_t(5))], 9);
        QCOMPARE(table[JsonRpcID()], 7);

        // Kinds sort as null, int, uint, int64, uint64, string, and the value matters only within
        // one kind. That is why uint 0 follows int 2147483647, and int64 -3000000000 follows uint
        // 3000000000.
        const std::vector<JsonRpcID> ascending{JsonRpcID(),
                                               JsonRpcID(int32_t(-7)),
                                               JsonRpcID(int32_t(2147483647)),
                                               JsonRpcID(uint32_t(0)),
                                               JsonRpcID(uint32_t(3000000000u)),
                                               JsonRpcID(int64_t(-3000000000LL)),
                                               JsonRpcID(int64_t(1)),
                                               JsonRpcID(uint64_t(0)),
                                               JsonRpcID(uint64_t(~0ULL)),
                                               JsonRpcID(std::string("")),
                                               JsonRpcID(std::string("A")),
                                               JsonRpcID(std::string("a"))};
        // Both directions are tested because std::map needs a strict order: if a < b held together
        // with b < a, lookups would go astray.
        for (size_t i = 0; i + 1 < ascending.size(); ++i) {
            QVERIFY2(ascending[i] < ascending[i + 1], describeId(ascending[i]).c_str());
            QVERIFY(!(ascending[i + 1] < ascending[i]));
        }
        // A parsed 3000000000 sorts after every int id.
        const JsonRpcID big = JsonRpcMessage(R"({"jsonrpc":"2.0","id":3000000000,"result":1})").getId();
        QVERIFY(JsonRpcID(int32_t(2147483647)) < big);
    }

    void idsConvertOnlyToTheirOwnKind()
    {
        const JsonRpcID id(int32_t(5));
        QCOMPARE(id.asInt(), 5);
        try {
            // The value 5 would fit into int64, but the kind decides, not the value. Callers have
            // to check getType() first, as describeId does.
            id.asInt64();
            QFAIL("converted an int id to int64");
        } catch (const JsonRpcIdConversionError &e) {
            QCOMPARE(e.getMessage(), std::string("Inavlid json Rpc ID coversion from Id type: int to int64"));
        }
        QVERIFY_EXCEPTION_THROWN(JsonRpcID().asString(), JsonRpcIdConversionError);
        QVERIFY_EXCEPTION_THROWN(JsonRpcID(std::string("5")).asUint(), JsonRpcIdConversionError);
        // A smaller kind is refused too, even for a value that fits, and text such as "5" is never
        // read as a number.
        QVERIFY_EXCEPTION_THROWN(JsonRpcID(uint64_t(5)).asUint(), JsonRpcIdConversionError);
        QCOMPARE(JsonRpcID(uint64_t(~0ULL)).asUint64(), ~0ULL);
        const JsonRpcID copy = JsonRpcID(std::string("abc"));
        // A copy made from another id must carry the text along with the kind.
        QCOMPARE(JsonRpcID(copy).asString(), std::string("abc"));
    }

    void parameterReaders_data()
    {
        QTest::addColumn<std::string>("object");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<std::string>("value"); // the output afterwards, as text
        QTest::addColumn<std::string>("error");

        QTest::newRow("string") << std::string(R"({"n":"abc"})") << "string" << std::string("abc")
                                << std::string();
        // A missing member isn't an error: the output keeps the value the caller put there, so a
        // default can be set before the call.
        QTest::newRow("string missing")
            << std::string("{}") << "string" << std::string("keep") << std::string();
        QTest::newRow("string given number") << std::string(R"({"n":1})") << "string" << std::string("keep")
                                             << std::string(" :n-required type is string");
        // An explicit null is reported as a wrong type, unlike a missing member.
        QTest::newRow("string given null") << std::string(R"({"n":null})") << "string" << std::string("keep")
                                           << std::string(" :n-required type is string");
        QTest::newRow("uint") << std::string(R"({"n":4294967295})") << "uint" << std::string("4294967295")
                              << std::string();
        // Whole-number reals pass as integers: 3.0 is read as 3, while 1.5 is refused for int
        // below.
        QTest::newRow("uint integral real")
            << std::string(R"({"n":3.0})") << "uint" << std::string("3") << std::string();
        // 77 is the value parameterReaders starts with, so seeing it again shows that a refused
        // value leaves the output untouched.
        QTest::newRow("uint given -1") << std::string(R"({"n":-1})") << "uint" << std::string("77")
                                       << std::string(" :n-required type is uint");
        // One above 4294967295, the largest value the uint reader accepts. It is reported, not
        // wrapped round to 0.
        QTest::newRow("uint given 2^32") << std::string(R"({"n":4294967296})") << "uint" << std::string("77")
                                         << std::string(" :n-required type is uint");
        QTest::newRow("int") << std::string(R"({"n":-2147483648})") << "int" << std::string("-2147483648")
                             << std::string();
        QTest::newRow("int given 3000000000") << std::string(R"({"n":3000000000})") << "int"
                                              << std::string("77") << std::string(" :n-required type is int");
        QTest::newRow("int given 1.5") << std::string(R"({"n":1.5})") << "int" << std::string("77")
                                       << std::string(" :n-required type is int");
        QTest::newRow("int given text") << std::string(R"({"n":"5"})") << "int" << std::string("77")
                                        << std::string(" :n-required type is int");
        QTest::newRow("bool") << std::string(R"({"n":false})") << "bool" << std::string("0") << std::string();
        // The "1" here is the initial true of the output, not the number from the object: bool
        // accepts no numbers.
        QTest::newRow("bool given 1") << std::string(R"({"n":1})") << "bool" << std::string("1")
                                      << std::string(" :n-required type is bool");
        // A null value behaves like an object without members, so nothing is read and nothing is
        // reported.
        QTest::newRow("bool on null object")
            << std::string("null") << "bool" << std::string("1") << std::string();
    }

    void parameterReaders()
    {
        QFETCH(std::string, object);
        QFETCH(QString, reader);
        QFETCH(std::string, value);
        QFETCH(std::string, error);
        const Json::Value params = json(object);
        // Starts with some text to show that the readers append to it and don't clear what earlier
        // calls reported.
        std::string errorText = "earlier";
        std::string out;
        if (reader == "string") {
            std::string s = "keep";
            getStringParameter(params, "n", s, errorText);
            out = s;
        } else if (reader == "uint") {
            unsigned int u = 77;
            getUintParameter(params, "n", u, errorText);
            out = std::to_string(u);
        } else if (reader == "int") {
            int i = 77;
            getIntParameter(params, "n", i, errorText);
            out = std::to_string(i);
        } else {
            // Starts as true, so that the row with false proves the output was written.
            // std::to_string gives "0" or "1" for a bool.
            bool b = true;
            getBoolParameter(params, "n", b, errorText);
            out = std::to_string(b);
        }
        QCOMPARE(out, value);
        QCOMPARE(errorText, "earlier" + error);
    }

    void parameterReadersCollectAndRefuseNonObjects()
    {
        const Json::Value params = json(R"({"a":1,"b":"x"})");
        std::string errorText;
        std::string s;
        int i = 0;
        getStringParameter(params, "a", s, errorText);
        getIntParameter(params, "b", i, errorText);
        // Several readers can share one error string and the caller checks it once at the end.
        // Each report begins with a space, which keeps them apart.
        QCOMPARE(errorText, std::string(" :a-required type is string :b-required type is int"));
        // A wrong container isn't reported through the error string: asking an array for a member
        // by name throws, so callers must make sure they pass an object or null.
        QVERIFY_EXCEPTION_THROWN(getIntParameter(json("[1]"), "a", i, errorText), Json::LogicError);
    }

    // Declared last: runs over every text the writer produced above.
    void writtenTextsAreCanonicalJson()
    {
        // Guards against passing with nothing to check. It also means this slot fails when it is
        // run alone, because the list is then empty.
        QVERIFY(writtenTexts.size() >= 10);
        const QString script = QStringLiteral(
            "import json, sys\n"
            "bad = 0\n"
            "for t in sys.stdin.read().split('\\x00')[:-1]:\n"
            "    canonical = json.dumps(json.loads(t), sort_keys=True, separators=(',', ':')) + '\\n'\n"
            "    if canonical != t:\n"
            "        bad += 1\n"
            "        print(repr(t), '!=', repr(canonical))\n"
            "print('bad', bad)\n");
        QProcess process;
        process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        // The blocking wait calls stand in for an event loop, which isn't running in this test
        // program.
        QVERIFY(process.waitForStarted());
        // A NUL byte ends each text, because the texts contain newlines themselves. It has to be
        // the character '\0'; a string literal "\0" would count as empty and add nothing.
        for (const QString &text : qAsConst(writtenTexts))
            process.write(text.toUtf8() + '\0');
        // The script reads its input to the end, so without closing the channel it would never
        // finish and the wait below would time out.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        // Checked before the output so that a Python traceback appears in the failure message.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        // Any mismatch prints a line of its own and raises the count, so this one comparison
        // covers all the texts.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("bad 0\n"));
    }
};

// The .moc include below supplies the meta-object code for the test class, which Qt needs to find
// its slots.
QTEST_APPLESS_MAIN(TestJsonRpc)
#include "tst_JsonRpc.moc"
