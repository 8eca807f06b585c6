#include "VideoEncoder.h"

#include "ICLoggerModel.h"

#include <cstdarg>
#include <cstdio>

H264VideoEncoderLogger::~H264VideoEncoderLogger() = default;

void H264VideoEncoderLogger::Log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

void H264VideoEncoderLogger2ICLogger::Log(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gfLog(gLogDebug, QString::fromUtf8(text));
}

VideoEncoder::~VideoEncoder() = default;
