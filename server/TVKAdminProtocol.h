#pragma once

#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>

// The XML of the classic admin channel, as pure functions: received texts in, records out, and the
// replies and notifications back to texts. No sockets, no session state.

// One message from the Base Unit. Only the document's first node counts, and only when it is an
// element (the root, whatever its name); of the root only the first child node, again only when it
// is an element.
struct TVKAdminMessage
{
    enum Kind
    {
        Ignored,              // well-formed, but no command (for example Alive)
        Action,               // an "Action" element; mvCommand is its "command" attribute
        DataConnectionActive, // the Base Unit has its data connection
    };

    bool mvWellFormed = false;
    Kind mvKind = Ignored;
    QString mvCommand;
    QDomElement mvElement;

    // The attribute's text, or the fallback when the attribute is absent.
    QString mpAttribute(const QString &name, const QString &fallback = QString()) const;
    // "true" exactly is true; anything else false.
    bool mpFlag(const QString &name) const;
    // Base-10 integer; a text that is not one gives 0.
    int mpInteger(const QString &name, const QString &fallback = QString()) const;
    float mpFloat(const QString &name, const QString &fallback = QString()) const;
};

TVKAdminMessage gfParseAdminMessage(const QString &text);

// The decrypted payload of keyEvent and keyCombinationEvent: the root element's attributes.
struct TVKKeyDocument
{
    bool mvValid = false;
    QString mvKey = QStringLiteral("-1");
    QString mvText;
    int mvModifiers = 0;
    bool mvPressed = true;
};

TVKKeyDocument gfParseKeyDocument(const QString &text);

using TVKAttributeList = QList<QPair<QString, QString>>;

// Kavro/Notify holding a copy of the received Action element, then a Result with the attributes and,
// when errorReason is not empty, an Error element inside it. One space of indentation per level.
QString gfBuildAdminReply(const QDomElement &action, const TVKAttributeList &result,
                          const QString &errorReason = QString(),
                          const QString &errorDescription = QString());

// "20.0" as "20": the shortest form with up to six significant digits.
QString gfShortestDecimal(float value);

// Root Kavro with one element of the given name carrying the attributes, serialised with one space
// of indentation.
QString gfBuildKavroElement(const QString &elementName, const TVKAttributeList &attributes);
