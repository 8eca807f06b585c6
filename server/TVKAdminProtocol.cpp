#include "TVKAdminProtocol.h"

#include "PeerText.h"

#include <QDomDocument>

QString TVKAdminMessage::mpAttribute(const QString &name, const QString &fallback) const
{
    return mvElement.hasAttribute(name) ? mvElement.attribute(name) : fallback;
}

bool TVKAdminMessage::mpFlag(const QString &name) const
{
    return mpAttribute(name) == QLatin1String("true");
}

int TVKAdminMessage::mpInteger(const QString &name, const QString &fallback) const
{
    bool ok = false;
    const int value = mpAttribute(name, fallback).toInt(&ok, 10);
    return ok ? value : 0;
}

float TVKAdminMessage::mpFloat(const QString &name, const QString &fallback) const
{
    bool ok = false;
    const float value = mpAttribute(name, fallback).toFloat(&ok);
    return ok ? value : 0.0f;
}

TVKAdminMessage gfParseAdminMessage(const QString &text)
{
    TVKAdminMessage message;
    QDomDocument document;
    if (!gfAcceptPeerXml(text, QStringLiteral("the base unit's admin connection")) ||
        !document.setContent(text))
        return message;
    message.mvWellFormed = true;
    const QDomNode root = document.firstChild();
    if (!root.isElement())
        return message;
    const QDomNode first = root.firstChild();
    if (!first.isElement())
        return message;
    const QDomElement element = first.toElement();
    if (element.tagName() == QLatin1String("Action")) {
        message.mvKind = TVKAdminMessage::Action;
        message.mvElement = element;
        message.mvCommand = element.attribute(QStringLiteral("command"));
    } else if (element.tagName() == QLatin1String("DataConnectionActive")) {
        message.mvKind = TVKAdminMessage::DataConnectionActive;
        message.mvElement = element;
    }
    return message;
}

TVKKeyDocument gfParseKeyDocument(const QString &text)
{
    TVKKeyDocument key;
    QDomDocument document;
    if (!gfAcceptPeerXml(text, QStringLiteral("the base unit's key event")) || !document.setContent(text))
        return key;
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return key;
    TVKAdminMessage reader;
    reader.mvElement = root;
    key.mvValid = true;
    key.mvKey = reader.mpAttribute(QStringLiteral("k"), QStringLiteral("-1"));
    key.mvText = reader.mpAttribute(QStringLiteral("t"));
    key.mvModifiers = reader.mpInteger(QStringLiteral("m"), QStringLiteral("0"));
    key.mvPressed = reader.mpAttribute(QStringLiteral("p"), QStringLiteral("true")) == QLatin1String("true");
    return key;
}

QString gfBuildAdminReply(const QDomElement &action, const TVKAttributeList &result,
                          const QString &errorReason, const QString &errorDescription)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Kavro"));
    document.appendChild(root);
    QDomElement notify = document.createElement(QStringLiteral("Notify"));
    root.appendChild(notify);
    notify.appendChild(document.importNode(action, true));
    QDomElement resultElement = document.createElement(QStringLiteral("Result"));
    for (const auto &attribute : result)
        resultElement.setAttribute(attribute.first, attribute.second);
    if (!errorReason.isEmpty()) {
        QDomElement error = document.createElement(QStringLiteral("Error"));
        error.setAttribute(QStringLiteral("errorReason"), errorReason);
        error.setAttribute(QStringLiteral("errorDescription"), errorDescription);
        resultElement.appendChild(error);
    }
    notify.appendChild(resultElement);
    return document.toString(1);
}

QString gfShortestDecimal(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

QString gfBuildKavroElement(const QString &elementName, const TVKAttributeList &attributes)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Kavro"));
    document.appendChild(root);
    QDomElement element = document.createElement(elementName);
    for (const auto &attribute : attributes)
        element.setAttribute(attribute.first, attribute.second);
    root.appendChild(element);
    return document.toString(1);
}
