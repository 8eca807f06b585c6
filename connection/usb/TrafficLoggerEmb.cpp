#include "TrafficLoggerEmb.h"

#include "MarkerFile.h"
#include "platform/PrivateFile.h"

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

TrafficLoggerEmb &TrafficLoggerEmb::instance()
{
    static TrafficLoggerEmb logger;
    return logger;
}

TrafficLoggerEmb::TrafficLoggerEmb() : TrafficLoggerEmb(Options())
{
}

TrafficLoggerEmb::TrafficLoggerEmb(const Options &options) : mvSizeLimit(options.sizeLimit)
{
    // The state folder is only made when the log is wanted.
    const bool wanted = gfMarkerFileExists(options.marker);
    std::string folder = !options.folder.empty() ? options.folder : wanted ? gfUserStateFolder() : std::string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char name[260];
    snprintf(name, sizeof name, "%straffic_%04u%02u%02u_%02u%02u%02u.log", folder.c_str(),
             unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1), unsigned(local.tm_mday),
             unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec));
    mvFileName = name;

    if (!wanted)
        return;
    MutexLocker lock(mvFileM);
    mvEnabled = true;
    mvBytesWritten = 0;
    if (folder.empty()) {
        gfTransportLogWarning("TrafficLoggerEmb: no folder for the traffic log, logging without a file\n");
        return;
    }
    // A planted name is never followed or truncated: create it, or run without a file.
    int fd = platform::openPrivateFile(mvFileName.c_str(), platform::PrivateFileMode::CreateNew);
    if (fd < 0) {
        gfTransportLogWarning("TrafficLoggerEmb: cannot create %s, logging without a file\n",
                              mvFileName.c_str());
        return;
    }
    mvFile = fdopen(fd, "wb");
    if (!mvFile)
        close(fd);
}

TrafficLoggerEmb::~TrafficLoggerEmb()
{
    MutexLocker lock(mvFileM);
    if (mvFile)
        fclose(mvFile);
    mvFile = nullptr;
}

std::string TrafficLoggerEmb::formatReportBytes(const char *report, uint32_t length)
{
    uint32_t trailingZeros = 0;
    while (trailingZeros < length && report[length - 1 - trailingZeros] == 0)
        ++trailingZeros;
    const uint32_t dumped = length - trailingZeros;
    std::unique_ptr<char[]> line(new char[kLineBufferSize]);
    size_t used = 0;
    for (uint32_t i = 0; i < dumped && kLineBufferSize - used > 3; ++i)
        used += snprintf(line.get() + used, kLineBufferSize - used, "%02x ",
                         unsigned(static_cast<unsigned char>(report[i])));
    if (trailingZeros > 0 && kLineBufferSize - used > 16)
        used += snprintf(line.get() + used, kLineBufferSize - used, "(%04u more 0s)", trailingZeros);
    return std::string(line.get(), used);
}

void TrafficLoggerEmb::writeAll(const char *data, size_t length)
{
    while (length > 0) {
        size_t n = fwrite(data, 1, length, mvFile);
        if (n == 0)
            return;
        mvBytesWritten += n;
        data += n;
        length -= n;
    }
}

void TrafficLoggerEmb::logReport(const char *direction, const char *report, uint32_t length)
{
    if (!mvEnabled)
        return;
    MutexLocker lock(mvFileM);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char head[96];
    int headLength =
        snprintf(head, sizeof head, "%s, %06u, %04u bytes, %02u:%02u:%02u:%03u, ", direction, ++mvLineCounter,
                 length, unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec), 0u);
    std::string bytes = formatReportBytes(report, length);
    if (!mvFile)
        return;
    writeAll(head, size_t(headLength));
    writeAll(bytes.data(), bytes.size());
    writeAll("\n", 1);
    fflush(mvFile);
    if (mvSizeLimit != 0 && mvBytesWritten > mvSizeLimit) {
        fflush(mvFile);
        if (ftruncate(fileno(mvFile), 0) == 0)
            rewind(mvFile);
        mvBytesWritten = 0;
    }
}
