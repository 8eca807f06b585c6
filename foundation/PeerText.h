#pragma once

#include <QString>

// Helpers for text that arrives from a peer and is parsed or logged.

// Whether XML text from a peer may be parsed: it has no document type declaration and no entity
// reference other than the five predefined ones and character references. Entities declared in a
// document type can expand far beyond the text's own length, and no message of the Base Unit's
// protocols declares any. A refused text is logged in one warning line naming the source (the text
// itself is not logged).
bool gfAcceptPeerXml(const QString &text, const QString &source);

// Peer text made fit for one log line: backslashes and control characters (line breaks included)
// written as escapes, so the text can neither break the line nor forge another, and cut after
// maxCharacters with the full length stated.
QString gfPeerTextForLog(const QString &text, int maxCharacters = 1024);
