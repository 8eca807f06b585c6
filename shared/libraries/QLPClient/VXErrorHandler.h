#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

// Log levels of the mirroring library.
enum VXLogLevel : int
{
    VX_LOG_ERROR = 300,
    VX_LOG_WARN = 500,
    VX_LOG_OPERATION = 600,
    VX_LOG_DETAIL = 700,
};

// The library's printf-style log target. Without a print callback (as in this program) it logs
// nothing: each call costs one test.
class VXLogSink
{
public:
    using PrintCallback = void (*)(VXLogSink *sink, int level, const char *format, va_list args);

    VXLogSink() = default;
    ~VXLogSink();
    VXLogSink(const VXLogSink &) = delete;
    VXLogSink &operator=(const VXLogSink &) = delete;

    void SetCallback(PrintCallback callback, void *context = nullptr);
    void *GetContext() const { return m_context; }
    void SetLevel(int threshold);
    bool IsActive(int level) const;

    void Print(int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // Appends " [file:line]" to the format; the file is reduced to its base name.
    static void PrintAt(VXLogSink *sink, const char *file, int line, int level, const char *format, ...)
        __attribute__((format(printf, 5, 6)));

private:
    void Forward(int level, const char *format, va_list args);

    mutable std::mutex m_lock;
    FILE *m_stream = nullptr; // closed by the destructor when open
    int m_threshold = 0;
    PrintCallback m_callback = nullptr;
    void *m_context = nullptr;
};

// The last outcome of an object: a code (negative an error, 0 success, positive an answer value),
// two text arguments for the error table and the source location that recorded it. All access is
// under the object's lock, so a worker thread may record while another thread reads.
class VXErrorHandler
{
public:
    VXErrorHandler();
    virtual ~VXErrorHandler();
    VXErrorHandler(const VXErrorHandler &) = delete;
    VXErrorHandler &operator=(const VXErrorHandler &) = delete;

    // "OK", the table text with both arguments, or the system's text for the negated code followed
    // by argument 1; then " [file:line]".
    virtual std::wstring GetErrorString();
    virtual int GetErrorCode();
    virtual void SaveError();
    virtual void RestoreError();
    virtual void CopyError(VXErrorHandler &other);
    virtual std::wstring GetErrorLocation();
    virtual void SetLogger(VXLogSink *logger);
    virtual VXLogSink *GetLogger();

    // Records an outcome; negative codes also keep the file's base name and are logged at level 300.
    // Use VX_SET_ERROR, which passes the recording site.
    void SetError(int code, const std::wstring &arg1, const std::wstring &arg2, int line, const char *file);

    // The table text of a code, or nullptr when the code has none.
    static const wchar_t *TableText(int code);
    // The system's text for an error number; empty when the system has none.
    static std::wstring SystemErrorText(int error);
    // The part of a path after its last '/' or '\'.
    static std::string BaseName(const char *path);

private:
    struct Record
    {
        int code = 0;
        std::wstring message, arg1, arg2;
        int line = 0;
        std::wstring file, location;
    };
    std::wstring BuildString(const Record &record) const;

    std::recursive_mutex m_lock;
    Record m_current;
    Record m_saved;
    VXLogSink m_embeddedSink;
    VXLogSink *m_logger;
};

#define VX_SET_ERROR(handler, code, arg1, arg2)                                                              \
    (handler)->SetError((code), (arg1), (arg2), __LINE__, __FILE__)
#define VX_LOG(handler, level, ...)                                                                          \
    VXLogSink::PrintAt((handler)->GetLogger(), __FILE__, __LINE__, (level), __VA_ARGS__)

// Wide and narrow text (UTF-8) of the library's names and arguments.
std::string VXNarrow(const std::wstring &text);
std::wstring VXWiden(const std::string &text);
