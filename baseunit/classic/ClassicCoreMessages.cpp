/*
 * Translates between the classic core connection's XML and plain values. A received text is vetted
 * and parsed by firstChildOf, then sorted by the name and command of its first child element; what
 * fits no case stays Ignored. The handshake and the display requests are filled into templates, so
 * free text in them must be escaped here. The other messages are built as DOM trees by kavroWith
 * and written by serialised, where Qt does the escaping. Nothing is kept between calls.
 */
#include "ClassicCoreMessages.h"

#include "PeerText.h"

#include <QDomDocument>

namespace {
constexpr int cIndentation = 1;

// A missing attribute reads as an empty text and is therefore false; so are True and 1.
bool flag(const QDomElement &element, const QString &name)
{
    return element.attribute(name) == QLatin1String("true");
}

// For the templates only. Going character by character keeps the ampersands it writes from being
// escaped again: the 3 characters a&b become the 7 characters a&amp;b.
QString escapedAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        // The templates enclose values in single quotes, so a bare apostrophe in a user name would
        // end the attribute early.
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The caller supplies the document, so that it outlives the returned element. The element is null
// when the text is refused, does not parse or has a root without child elements.
QDomElement firstChildOf(QDomDocument &document, const QString &text)
{
    // The order matters: a text that gfAcceptPeerXml refuses never reaches the parser.
    if (!gfAcceptPeerXml(text, QStringLiteral("the base unit's core connection")) ||
        !document.setContent(text))
        return QDomElement();
    return document.documentElement().firstChildElement();
}

// Attributes that are missing leave empty texts and false flags; the message still counts as a
// status.
void readStatus(const QDomElement &result, ClassicCoreMessage &message)
{
    message.mvKind = ClassicCoreMessage::StatusNotification;
    message.mvBaseUnitVersionNumber = result.attribute(QStringLiteral("baseUnitVersionNumber"));
    message.mvVersionOfClientSoftwareOnBaseUnit =
        result.attribute(QStringLiteral("versionOfClientSoftwareOnBaseUnit"));
    message.mvVersionOfButtonFirmwareOnBaseUnit =
        result.attribute(QStringLiteral("versionOfButtonFirmwareOnBaseUnit"));
    message.mvSupportsH264 = flag(result, QStringLiteral("supportsH264"));
    message.mvSupportsGracefulReconnection = flag(result, QStringLiteral("supportsGracefulReconnection"));
    message.mvLowMemoryMode = flag(result, QStringLiteral("lowMemoryMode"));
    message.mvMeetingRoomName = result.attribute(QStringLiteral("meetingRoomName"));
    message.mvOnDisplay = flag(result, QStringLiteral("onDisplay"));
}

void readNotify(const QDomElement &notify, ClassicCoreMessage &message)
{
    const QDomElement action = notify.firstChildElement(QStringLiteral("Action"));
    const QDomElement result = notify.firstChildElement(QStringLiteral("Result"));
    // The Action tells which command is being reported and the Result holds the values; without
    // either one the message stays Ignored.
    if (action.isNull() || result.isNull())
        return;
    const QString command = action.attribute(QStringLiteral("command"));
    if (command == QLatin1String("getStatus")) {
        readStatus(result, message);
    } else if (command == QLatin1String("addToDisplay")) {
        message.mvKind = ClassicCoreMessage::AddToDisplayResult;
        message.mvExecuted = flag(result, QStringLiteral("executed"));
        message.mvError = result.attribute(QStringLiteral("error"), QStringLiteral("2")).toInt();
    } else if (command == QLatin1String("getProjectorStatus")) {
        message.mvKind = ClassicCoreMessage::ProjectorStatus;
        message.mvProjectorStatus = result.attribute(QStringLiteral("status"));
    }
}

QString serialised(const QDomDocument &document)
{
    return document.toString(cIndentation);
}

// Root Kavro, one child of the given name; returns that child.
QDomElement kavroWith(QDomDocument &document, const QString &childName)
{
    QDomElement root = document.createElement(QStringLiteral("Kavro"));
    document.appendChild(root);
    QDomElement child = document.createElement(childName);
    root.appendChild(child);
    return child;
}
} // namespace

ClassicCoreMessage gfParseCoreMessage(const QString &text)
{
    ClassicCoreMessage message;
    QDomDocument document;
    const QDomElement first = firstChildOf(document, text);
    // A null element has an empty tag name, so a failed parse matches neither branch and needs no
    // check of its own.
    if (first.tagName() == QLatin1String("Action")) {
        const QString command = first.attribute(QStringLiteral("command"));
        if (command == QLatin1String("setPrefix")) {
            message.mvKind = ClassicCoreMessage::SetPrefix;
            message.mvPrefix = first.attribute(QStringLiteral("prefix"));
        } else if (command == QLatin1String("getStatus")) {
            message.mvKind = ClassicCoreMessage::GetStatus;
        }
    } else if (first.tagName() == QLatin1String("Notify")) {
        readNotify(first, message);
    }
    return message;
}

QString gfBuildHandshake(const QString &userName, const QString &version)
{
    // Both values go into a single arg call, which replaces the markers in one pass. With two
    // chained calls, a user name containing %2 would have the version inserted into it.
    return QStringLiteral("<Kavro><Action command='handshake' userName='%1' version='%2'/></Kavro>")
        .arg(escapedAttribute(userName), escapedAttribute(version));
}

QString gfBuildAddToDisplay(bool meOnly)
{
    return QStringLiteral("<Kavro><Action command='addToDisplay' meOnly='%1'/></Kavro>")
        .arg(meOnly ? QStringLiteral("true") : QStringLiteral("false"));
}

QString gfBuildRemoveFromDisplay()
{
    return QStringLiteral("<Kavro><Action command='removeFromDisplay'/></Kavro>");
}

QString gfBuildShowMessage(const QString &title, const QString &message)
{
    QDomDocument document;
    QDomElement action = kavroWith(document, QStringLiteral("Action"));
    action.setAttribute(QStringLiteral("command"), QStringLiteral("showMessage"));
    // Title and message are set unescaped, because the DOM writer escapes them; escaping them here
    // as well would do it twice.
    action.setAttribute(QStringLiteral("title"), title);
    action.setAttribute(QStringLiteral("message"), message);
    return serialised(document);
}

// Answers the Base Unit's getStatus with the layout that readNotify expects of a received status:
// a Notify holding an Action with the command and a Result with the values.
QString gfBuildClientStatus(const QString &serialNumber, const QString &macAddress,
                            const QString &buttonFirmwareVersion, const QString &userName)
{
    QDomDocument document;
    QDomElement notify = kavroWith(document, QStringLiteral("Notify"));
    QDomElement action = document.createElement(QStringLiteral("Action"));
    action.setAttribute(QStringLiteral("command"), QStringLiteral("getStatus"));
    notify.appendChild(action);
    QDomElement result = document.createElement(QStringLiteral("Result"));
    result.setAttribute(QStringLiteral("serialNumber"), serialNumber);
    result.setAttribute(QStringLiteral("macAddress"), macAddress);
    // The attribute's name in the message differs from the parameter's; the Base Unit sees
    // dongleFirmwareVersion.
    result.setAttribute(QStringLiteral("dongleFirmwareVersion"), buttonFirmwareVersion);
    result.setAttribute(QStringLiteral("userName"), userName);
    notify.appendChild(result);
    return serialised(document);
}

// Echoes the request, so the reply carries its command and other attributes. An addToDisplay
// Action with executed true comes back as a Notify with that Action followed by a Result whose
// executed is true.
QString gfBuildExecutedReply(const QString &received, bool executed)
{
    QDomDocument source;
    const QDomElement action = firstChildOf(source, received);
    if (action.tagName() != QLatin1String("Action"))
        return QString();
    QDomDocument document;
    QDomElement notify = kavroWith(document, QStringLiteral("Notify"));
    // The element belongs to the parsed source document, so the reply needs a copy of its own;
    // passing true brings the child nodes along.
    notify.appendChild(document.importNode(action, true));
    QDomElement result = document.createElement(QStringLiteral("Result"));
    result.setAttribute(QStringLiteral("executed"),
                        executed ? QStringLiteral("true") : QStringLiteral("false"));
    notify.appendChild(result);
    return serialised(document);
}
