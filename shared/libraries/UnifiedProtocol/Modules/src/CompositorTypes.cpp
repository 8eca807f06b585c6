#include "CompositorTypes.h"

#include <map>

namespace unifiedprotocol {

namespace {

const char *const LayoutNames[] = {"auto", "full", "quadrant1", "quadrant2", "quadrant3", "quadrant4"};
const char *const SourceNames[] = {"audio/video", "slideShow"};
const char *const TransitionNames[] = {"auto",      "none",       "fade",    "dissolve",
                                       "slideLeft", "slideRight", "slideUp", "slideDown"};
const char *const EncryptionNames[] = {"INVALID", "NULL", "SALSA20"};

template <size_t N> std::string nameOf(const char *const (&names)[N], int value)
{
    return value >= 0 && size_t(value) < N ? names[value] : std::string();
}

template <size_t N>
int valueOf(const char *const (&names)[N], const std::string &text, int unknown, int first = 0)
{
    for (size_t i = size_t(first); i < N; ++i) {
        if (text == names[i])
            return int(i);
    }
    return unknown;
}

} // namespace

std::string layoutOptionToString(int option)
{
    return nameOf(LayoutNames, option);
}

LayoutOption stringToLayoutOption(const std::string &text)
{
    return static_cast<LayoutOption>(valueOf(LayoutNames, text, LAYOUT_AUTO));
}

std::string sourceTypeToString(int type)
{
    return nameOf(SourceNames, type);
}

SourceType stringToSourceType(const std::string &text)
{
    return static_cast<SourceType>(valueOf(SourceNames, text, SOURCE_SLIDESHOW));
}

std::string transitionToString(int transition)
{
    return nameOf(TransitionNames, transition);
}

Transition stringToTransition(const std::string &text)
{
    return static_cast<Transition>(valueOf(TransitionNames, text, TRANSITION_AUTO));
}

std::string encryptionTypeToString(int type)
{
    return nameOf(EncryptionNames, type);
}

EncryptionType stringToEncryptionType(const std::string &text)
{
    // "INVALID" is no type a peer may choose: only "NULL" and "SALSA20" read as one.
    return static_cast<EncryptionType>(valueOf(EncryptionNames, text, ENCRYPTION_INVALID, ENCRYPTION_NULL));
}

} // namespace unifiedprotocol
