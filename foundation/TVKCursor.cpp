#include "TVKCursor.h"

namespace {
const int gRegistered = qRegisterMetaType<TVKCursor>("TVKCursor");
}

TVKCursor::TVKCursor() = default;
