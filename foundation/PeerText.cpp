#include "PeerText.h"

#include "ICLoggerModel.h"

namespace {
bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

// The length of a predefined or character reference starting at the ampersand at index, 0 when the
// text there is a reference to any other entity, -1 when it is no reference at all (a bare ampersand
// the parser refuses by itself, or one inside a comment or CDATA section).
int referenceLength(const QString &text, int index)
{
    int end = index + 1;
    if (end < text.size() && text.at(end) == QLatin1Char('#')) {
        ++end;
        const bool hex = end < text.size() && text.at(end) == QLatin1Char('x');
        if (hex)
            ++end;
        const int digits = end;
        const auto isDigit = [hex](QChar c) {
            const ushort code = c.unicode();
            return (code >= '0' && code <= '9') ||
                   (hex && ((code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F')));
        };
        while (end < text.size() && isDigit(text.at(end)))
            ++end;
        if (end == digits || end >= text.size() || text.at(end) != QLatin1Char(';'))
            return -1;
        return end + 1 - index;
    }
    while (end < text.size() && isNameCharacter(text.at(end)))
        ++end;
    if (end == index + 1 || end >= text.size() || text.at(end) != QLatin1Char(';'))
        return -1;
    static const char *const predefined[] = {"lt", "gt", "amp", "apos", "quot"};
    const QStringRef name = text.midRef(index + 1, end - index - 1);
    for (const char *known : predefined)
        if (name == QLatin1String(known))
            return end + 1 - index;
    return 0;
}
} // namespace

bool gfAcceptPeerXml(const QString &text, const QString &source)
{
    bool accepted = !text.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive);
    for (int index = text.indexOf(QLatin1Char('&')); accepted && index >= 0;
         index = text.indexOf(QLatin1Char('&'), index + 1))
        accepted = referenceLength(text, index) != 0;
    if (!accepted)
        gfLog(gLogWarn, QStringLiteral("Refused a message of %1 characters from %2: it declares a document "
                                       "type or refers to an entity.")
                            .arg(text.size())
                            .arg(source));
    return accepted;
}

QString gfPeerTextForLog(const QString &text, int maxCharacters)
{
    const int shown = qMin(text.size(), qMax(0, maxCharacters));
    QString out;
    out.reserve(shown + 16);
    for (int i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        const ushort code = c.unicode();
        if (code == '\\')
            out += QLatin1String("\\\\");
        else if (code == '\n')
            out += QLatin1String("\\n");
        else if (code == '\r')
            out += QLatin1String("\\r");
        else if (code == '\t')
            out += QLatin1String("\\t");
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0) || code == 0x2028 ||
                 code == 0x2029)
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (shown < text.size())
        out += QStringLiteral("... (cut, %1 characters in all)").arg(text.size());
    return out;
}
