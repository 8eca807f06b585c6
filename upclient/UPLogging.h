#pragma once

#include "Exception.h"
#include "ICLoggerModel.h"

#include <QString>

// The unified client's log helpers: its debug lines, and the protocol library's exceptions with
// their full text (message, source file, function and line).
inline void upLogDebug(const QString &text)
{
    gfLog(gLogDebug, text);
}

inline QString upExceptionText(const unifiedprotocol::Exception &e)
{
    return QString::fromStdString(e.getFullText());
}
