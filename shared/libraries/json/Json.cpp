#include "Json.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace {

enum class Token
{
    None,
    ObjectOpen,
    ObjectClose,
    ArrayOpen,
    ArrayClose,
    Colon,
    Comma,
    String,
    Number,
    True,
    False,
    Null
};

class Reader
{
public:
    explicit Reader(const QString &text) : mText(text) {}

    QVariant value(int &index, bool &success, int depth);

private:
    void skipWhitespace(int &index) const;
    Token nextToken(int &index) const;
    Token lookAhead(int index) const { return nextToken(index); }
    bool literalAt(int index, QLatin1String literal) const;
    QVariant object(int &index, bool &success, int depth);
    QVariant array(int &index, bool &success, int depth);
    QVariant string(int &index, bool &success) const;
    QVariant number(int &index) const;

    const QString &mText;
};

void Reader::skipWhitespace(int &index) const
{
    while (index < mText.size()) {
        const QChar c = mText.at(index);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            break;
        ++index;
    }
}

bool Reader::literalAt(int index, QLatin1String literal) const
{
    return mText.size() - index >= literal.size() && mText.midRef(index, literal.size()) == literal;
}

Token Reader::nextToken(int &index) const
{
    skipWhitespace(index);
    if (index >= mText.size())
        return Token::None;
    const char c = mText.at(index).toLatin1(); // characters above 255 become 0: no token
    ++index;
    switch (c) {
    case '{':
        return Token::ObjectOpen;
    case '}':
        return Token::ObjectClose;
    case '[':
        return Token::ArrayOpen;
    case ']':
        return Token::ArrayClose;
    case ':':
        return Token::Colon;
    case ',':
        return Token::Comma;
    case '"':
        return Token::String;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return Token::Number;
    default:
        break;
    }
    --index;
    if (literalAt(index, QLatin1String("true"))) {
        index += 4;
        return Token::True;
    }
    if (literalAt(index, QLatin1String("false"))) {
        index += 5;
        return Token::False;
    }
    if (literalAt(index, QLatin1String("null"))) {
        index += 4;
        return Token::Null;
    }
    return Token::None;
}

QVariant Reader::value(int &index, bool &success, int depth)
{
    switch (lookAhead(index)) {
    case Token::ObjectOpen:
        return object(index, success, depth + 1);
    case Token::ArrayOpen:
        return array(index, success, depth + 1);
    case Token::String:
        return string(index, success);
    case Token::Number:
        return number(index);
    case Token::True:
        nextToken(index);
        return QVariant(true);
    case Token::False:
        nextToken(index);
        return QVariant(false);
    case Token::Null:
        nextToken(index);
        return QVariant();
    default:
        success = false;
        return QVariant();
    }
}

QVariant Reader::object(int &index, bool &success, int depth)
{
    if (depth > gJsonMaxDepth) {
        success = false;
        return QVariantMap();
    }
    QVariantMap map;
    nextToken(index); // "{"
    for (;;) {
        const Token token = lookAhead(index);
        if (token == Token::None) {
            success = false;
            return QVariantMap();
        }
        if (token == Token::Comma) {
            nextToken(index);
            continue;
        }
        if (token == Token::ObjectClose) {
            nextToken(index);
            return map;
        }
        const QString key = string(index, success).toString();
        if (!success)
            return QVariantMap();
        if (nextToken(index) != Token::Colon) {
            success = false;
            return QVariantMap();
        }
        const QVariant item = value(index, success, depth);
        if (!success)
            return QVariantMap();
        map[key] = item;
    }
}

QVariant Reader::array(int &index, bool &success, int depth)
{
    if (depth > gJsonMaxDepth) {
        success = false;
        return QVariantList();
    }
    QVariantList list;
    nextToken(index); // "["
    for (;;) {
        const Token token = lookAhead(index);
        if (token == Token::None) {
            success = false;
            return QVariantList();
        }
        if (token == Token::Comma) {
            nextToken(index);
            continue;
        }
        if (token == Token::ArrayClose) {
            nextToken(index);
            return list;
        }
        const QVariant item = value(index, success, depth);
        if (!success)
            return QVariantList();
        list.append(item);
    }
}

QVariant Reader::string(int &index, bool &success) const
{
    skipWhitespace(index);
    ++index; // the opening quote, not checked
    QString result;
    while (index < mText.size()) {
        const QChar c = mText.at(index++);
        if (c == QLatin1Char('"'))
            return result;
        if (c != QLatin1Char('\\')) {
            result.append(c);
            continue;
        }
        if (index >= mText.size())
            break;
        const QChar escaped = mText.at(index++);
        switch (escaped.unicode()) {
        case '"':
            result.append(QLatin1Char('"'));
            break;
        case '\\':
            result.append(QLatin1Char('\\'));
            break;
        case '/':
            result.append(QLatin1Char('/'));
            break;
        case 'b':
            result.append(QChar(8));
            break;
        case 'f':
            result.append(QChar(12));
            break;
        case 'n':
            result.append(QChar(10));
            break;
        case 'r':
            result.append(QChar(13));
            break;
        case 't':
            result.append(QChar(9));
            break;
        case 'u':
            if (mText.size() - index < 4) {
                success = false;
                return QVariant();
            }
            result.append(QChar(static_cast<ushort>(mText.midRef(index, 4).toUShort(nullptr, 16))));
            index += 4;
            break;
        default: // any other escaped character is dropped with its backslash
            break;
        }
    }
    success = false;
    return QVariant();
}

QVariant Reader::number(int &index) const
{
    static const QString numberChars = QStringLiteral("0123456789+-.eE");
    skipWhitespace(index);
    const int start = index;
    while (index < mText.size() && numberChars.contains(mText.at(index)))
        ++index;
    const QStringRef text = mText.midRef(start, index - start);
    if (text.contains(QLatin1Char('.')))
        return text.toDouble();
    if (text.startsWith(QLatin1Char('-')))
        return text.toLongLong();
    return text.toULongLong();
}

QByteArray quoted(const QString &text)
{
    // Control characters without a short escape go out as \u00XX: written raw they would not
    // read back as JSON.
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '"':
            escaped += QLatin1String("\\\"");
            break;
        case 8:
            escaped += QLatin1String("\\b");
            break;
        case 12:
            escaped += QLatin1String("\\f");
            break;
        case 10:
            escaped += QLatin1String("\\n");
            break;
        case 13:
            escaped += QLatin1String("\\r");
            break;
        case 9:
            escaped += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return '"' + escaped.toUtf8() + '"';
}

template <typename Entries>
QByteArray serializeEntries(const Entries &entries, const char *open, const char *close)
{
    QByteArrayList parts;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QByteArray item = gfJsonSerialize(it.value());
        if (item.isNull())
            return QByteArray();
        parts.append(quoted(it.key()) + " : " + item);
    }
    return QByteArray(open) + parts.join(", ") + close;
}

QByteArray serializeDouble(double value)
{
    if (!std::isfinite(value))
        return QByteArray(); // JSON has no text for these
    QByteArray text = QByteArray::number(value, 'g', 20);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

} // namespace

QVariant gfJsonParse(const QString &json, bool &success)
{
    success = true;
    if (json.isNull())
        return QVariant();
    int index = 0;
    return Reader(json).value(index, success, 0);
}

QByteArray gfJsonSerialize(const QVariant &data, bool &success)
{
    success = true;
    const QByteArray result = gfJsonSerialize(data);
    success = !result.isNull();
    return result;
}

QByteArray gfJsonSerialize(const QVariant &data)
{
    const int type = data.userType();
    if (!data.isValid())
        return QByteArrayLiteral("null");
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QByteArrayList parts;
        for (const QVariant &item : data.toList()) {
            const QByteArray text = gfJsonSerialize(item);
            if (text.isNull())
                return QByteArray();
            parts.append(text);
        }
        return "[ " + parts.join(", ") + " ]";
    }
    if (type == QMetaType::QVariantHash)
        return serializeEntries(data.toHash(), "{ ", " }");
    if (type == QMetaType::QVariantMap)
        return serializeEntries(data.toMap(), "{ ", " }");
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return quoted(data.toString());
    if (type == QMetaType::Double)
        return serializeDouble(data.toDouble());
    if (type == QMetaType::Bool)
        return data.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    if (type == QMetaType::ULongLong)
        return QByteArray::number(data.toULongLong());
    if (data.canConvert(QMetaType::LongLong))
        return QByteArray::number(data.toLongLong());
    if (data.canConvert(QMetaType::Long))
        return QByteArray::number(static_cast<qlonglong>(data.value<long>()));
    if (data.canConvert(QMetaType::QString))
        return quoted(data.toString());
    return QByteArray();
}
