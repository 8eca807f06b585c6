/*
 * Keeps the last outcome of an object as a record of code, arguments and source site, and turns it
 * into readable text on demand. SetError fills the record and, for a negative code, hands the
 * built text to the current log sink, which forwards it to its callback. The handler's lock is
 * recursive because SetError calls GetErrorString, which calls GetErrorLocation, and all three
 * take it. Messages are wide text while log output is narrow, so the two UTF-8 converters sit
 * between them.
 */
#include "VXErrorHandler.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct TableEntry
{
    int code;
    const wchar_t *text;
};

// TableText searches this front to back, so the order of the rows is free. FillArguments fills the
// texts, not printf: "%s" is the only placeholder it knows, and a text can use at most two.
const TableEntry kErrorTable[] = {
    {-6527001, L"Failed to create object: %s"},
    {-6527002, L"Function reentry is not allowed: %s"},
    {-6527003, L"Out of memory! Failed to allocate %s bytes memory."},
    {-6527004, L"Failed to init object: %s"},
    {-6527005, L"Receiver version is too old to support this operation: %s"},
    {-6528001, L"No TCP connection could be built to IP:%s Port:%s"},
    {-6528002, L"The connection has been gracefully closed."},
    {-6528004, L"It's invliad to specify empty port number vector (vecPort) to OpenConnect()."},
    {-6528005, L"Previous network thread is still busy at closing itself, please wait a moment then retry."},
    {-6528006,
     L"It's OK to build connection, but server handshake was failed. This problem is probably caused "
     L"by anti-virus or firewall software."},
    {-6528101, L"%s command failed to receive response packet within %s seconds."},
    {-6528102, L"Device ROLL aliveness message timeout."},
    {-6528103, L"Device returned fail on getting video position."},
    {-6528105, L"Device returned fail on getting video duration."},
    {-6528104, L"Can't init any UDP broadcast socket between this port range: %s"},
    {-6528201, L"Failed to open screen capture engine: %s"},
    {-6528202, L"Failed to start screen capture engine."},
    {-6528203, L"Already tried to send image block several times, but still failed."},
    {-6528205, L"Failed to load JPEG encoder library."},
    {-6528206, L"Failed to open jpeg file engine: %s"},
    {-6528207, L"Failed to open H264 encoder library: %s"},
    {-6528301, L"The receiver rejected the login of user %s."},
    {-6528302, L"Unable to start play image due to device is occupied."},
    {-6528303, L"Device returned fail on stopping play image."},
    {-6528304, L"Device returned fail on playing video stream."},
    {-6528305, L"No available inbound port could be found for video. Please check your firewall setting."},
    {-6528306, L"The client is disconnected from the receiver."},
    {-6528307, L"Device returned fail on stopping video stream."},
    {-6528308, L"Device returned fail on pausing video stream."},
    {-6528309, L"Device returned fail on setting video volume."},
    {-6528310, L"Device returned fail on seeking video stream."},
    {-6528313, L"Can't open video file: %s"},
    {-6528314, L"Unsupported video file format."},
    {-6528315, L"Internal error - Failed to convert video offset: %s"},
    {-6528316,
     L"The projector is in the conference mode. Only the conference admin can assign someone to project."},
    {-6528317, L"There is already a %s logged in."},
    {-6528318, L"Device returned fail on hiding screen."},
    {-6528319, L"Internal error - BackupAccel() failed."},
    {-6528320, L"Failed to change Windows display setting for better projection performance: %s."},
    {-6528321, L"Device returned fail on changing value -> name:%s, value:%s"},
    {-6528322, L"Failed to create log file \"%s\""},
    {-6528323, L"Device is busy. Can't play video at this moment."},
    {-6528324, L"This program does not have JPEG encoder for device JPEG image requirement."},
    {-6528325, L"File does not exist: %s"},
    {-6528326, L"Receiver is too old to support network quality in prebuf mode."},
    {-6528401, L"The TV output component is not installed, so this operation cannot proceed."},
    {-6528402, L"Internal error - no start function."},
    {-6528403, L"Internal error - no stop function."},
    {-6528405, L"The TV output component is too old for this function; please upgrade it."},
    {-6528406, L"Internal error - the TV output component cannot be started."},
    {-6528501, L"The video streaming server could not be initialised at port %s."},
    {-6528502, L"The video streaming server could not be shut down."},
    {-6528503, L"The video streaming server could not register file %s."},
    {-6528504, L"The video streaming server could not unregister file %s."},
    {-6528505, L"Video streaming server is not running."},
    {-6528506, L"Video streaming server can not have multiple instances"},
    {-6528507, L"The functions of the video streaming server library could not be loaded."},
    {-6528601, L"Registration with the streaming transport failed."},
    {-6528602, L"Unregistration from the streaming transport failed."},
    {-6528603, L"The streaming transport is not enabled."},
    {-6528604, L"The functions of the streaming transport library could not be loaded."},
    {-6528701, L"No server socket can be bound successfully."},
    {-6528801, L"Failed to build connection to the specified Sender address!"},
};

// Puts the arguments in for the text's "%s" in order.
std::wstring FillArguments(const wchar_t *text, const std::wstring &arg1, const std::wstring &arg2)
{
    std::wstring result;
    const std::wstring *args[] = {&arg1, &arg2};
    int used = 0;
    for (const wchar_t *p = text; *p; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            // A third "%s" would be dropped without text. Inserted arguments are not scanned
            // again, so a "%s" inside an argument stays as it is.
            if (used < 2)
                result += *args[used++];
            // Skips the 's'; the loop's own step then moves past it. Reading p[1] above stays in
            // bounds because the terminating zero follows the last character.
            ++p;
        } else {
            result += *p;
        }
    }
    return result;
}

} // namespace

std::string VXNarrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The mask keeps the lead byte within 0xF0 to 0xF7 even when the value is beyond the
            // Unicode range.
            out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring VXWiden(const std::string &text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; a byte below 0xC0 stands for
        // itself.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The shifted mask strips the length marker: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
        // For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
        uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
        size_t j = 1;
        // The bounds test ends a sequence cut off by the end of the text; its value is then made
        // of the bits read so far.
        for (; j <= static_cast<size_t>(extra) && i + j < text.size(); ++j)
            value = (value << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        out += static_cast<wchar_t>(value);
        // j counts the bytes actually consumed and is at least 1, so the outer loop always
        // advances.
        i += j;
    }
    return out;
}

VXLogSink::~VXLogSink()
{
    // fclose must not be given a null pointer.
    if (m_stream)
        std::fclose(m_stream);
}

void VXLogSink::SetCallback(PrintCallback callback, void *context)
{
    // Callback and context change under one lock.
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
    m_context = context;
}

void VXLogSink::SetLevel(int threshold)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_threshold = threshold;
}

bool VXLogSink::IsActive(int level) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A lower number is more urgent: threshold 500 lets 300 and 500 through but stops 600. The
    // initial threshold of 0 stops every VXLogLevel value until SetLevel raises it.
    return m_callback && level <= m_threshold;
}

void VXLogSink::Forward(int level, const char *format, va_list args)
{
    PrintCallback callback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Print comes here without a test of its own, and after PrintAt's test another thread may
        // have changed the settings.
        if (!m_callback || level > m_threshold)
            return;
        callback = m_callback;
    }
    // Called after the lock is released, because the mutex is not recursive and a callback that
    // uses this sink's locking methods would otherwise deadlock. A call already under way can
    // therefore still reach a callback that SetCallback has just replaced.
    callback(this, level, format, args);
}

void VXLogSink::Print(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Forward(level, format, args);
    va_end(args);
}

void VXLogSink::PrintAt(VXLogSink *sink, const char *file, int line, int level, const char *format, ...)
{
    // Tested first so that an inactive level doesn't pay for building the format string.
    if (!sink || !sink->IsActive(level))
        return;
    // The location goes into the format (its '%' doubled), so the caller's arguments pass through unchanged.
    std::string located = format;
    for (char c : " [" + VXErrorHandler::BaseName(file) + ":" + std::to_string(line) + "]") {
        located += c;
        if (c == '%')
            located += '%';
    }
    va_list args;
    // va_start must name the last declared parameter, so it takes format although located is what
    // gets printed.
    va_start(args, format);
    sink->Forward(level, located.c_str(), args);
    va_end(args);
}

// Starting at the embedded sink keeps m_logger non-null, which SetError relies on when it
// dereferences it.
VXErrorHandler::VXErrorHandler() : m_logger(&m_embeddedSink)
{
}

VXErrorHandler::~VXErrorHandler() = default;

// Reads the record without locking; GetErrorString calls it with the lock held.
std::wstring VXErrorHandler::BuildString(const Record &record) const
{
    std::wstring message;
    if (record.code >= 0) {
        message = L"OK";
    } else if (const wchar_t *text = TableText(record.code)) {
        message = FillArguments(text, record.arg1, record.arg2);
    } else {
        // Codes missing from the table are taken as negated errno values: -2 with argument "x"
        // gives "No such file or directory x" before the location. If the system has no text
        // either, argument 1 stands alone.
        message = SystemErrorText(-record.code);
        if (!message.empty() && !record.arg1.empty())
            message += L' ';
        message += record.arg1;
    }
    return message + L" [" + record.file + L":" + std::to_wstring(record.line) + L"]";
}

std::wstring VXErrorHandler::GetErrorString()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Refreshes the stored location, so the record holds both texts when SaveError or CopyError
    // takes it.
    GetErrorLocation();
    m_current.message = BuildString(m_current);
    return m_current.message;
}

int VXErrorHandler::GetErrorCode()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_current.code;
}

// There is one slot, so a second save overwrites the first.
void VXErrorHandler::SaveError()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_saved = m_current;
}

void VXErrorHandler::RestoreError()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The saved record stays and can be restored again. Without an earlier save this resets the
    // outcome to code 0.
    m_current = m_saved;
}

void VXErrorHandler::CopyError(VXErrorHandler &other)
{
    if (&other == this)
        return;
    // Copy out under the other's lock first: two objects copying each other must not deadlock.
    Record copy;
    {
        std::lock_guard<std::recursive_mutex> guard(other.m_lock);
        copy = other.m_current;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Only the record is taken over: the logger stays, and a copied error is not logged again.
    m_current = copy;
}

std::wstring VXErrorHandler::GetErrorLocation()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_current.location = m_current.file + L":" + std::to_wstring(m_current.line);
    return m_current.location;
}

void VXErrorHandler::SetLogger(VXLogSink *logger)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Null switches back to the embedded sink. A sink passed in is not owned and must outlive its
    // use here.
    m_logger = logger ? logger : &m_embeddedSink;
}

VXLogSink *VXErrorHandler::GetLogger()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_logger;
}

void VXErrorHandler::SetError(int code, const std::wstring &arg1, const std::wstring &arg2, int line,
                              const char *file)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_current.code = code;
    m_current.arg1 = arg1;
    m_current.arg2 = arg2;
    m_current.line = line;
    // The file goes with the line for every outcome, so a location never pairs one site's file
    // with another's line.
    m_current.file = VXWiden(BaseName(file));
    // Successes and answer values replace the previous error but are not logged.
    if (code >= 0)
        return;
    // Testing first avoids building the text for nobody. The log callback runs while this thread
    // holds the handler's lock, so other threads using this handler wait until it returns.
    if (m_logger->IsActive(VX_LOG_ERROR))
        m_logger->Print(VX_LOG_ERROR, "ErrorCode=%d -> %s", code, VXNarrow(GetErrorString()).c_str());
}

const wchar_t *VXErrorHandler::TableText(int code)
{
    for (const TableEntry &entry : kErrorTable)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

std::wstring VXErrorHandler::SystemErrorText(int error)
{
    // Only numbers the system knows have a text; strerror_r would invent "Unknown error N".
    if (error <= 0 || !strerrordesc_np(error))
        return std::wstring();
    char buffer[256];
    // This is the GNU form of strerror_r, which may return a static text and leave the buffer
    // untouched, so only the returned pointer is used.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return VXWiden(text ? text : "");
}

std::string VXErrorHandler::BaseName(const char *path)
{
    std::string name = path ? path : "";
    const size_t cut = name.find_last_of("/\\");
    // Both separators count: "src\net/Foo.cpp" gives "Foo.cpp". A null path or one ending in a
    // separator gives an empty name.
    return cut == std::string::npos ? name : name.substr(cut + 1);
}
