/*
 * Gives the cipher tests file access to the test PKI, a log callback that collects lines, and a
 * runner for outside programs. The lines go to one list shared by the whole process, so a test has
 * to clear it before it looks for its own messages.
 */
#include "CryptoTestSupport.h"

#include <QFile>
#include <QProcess>

#include <cstdarg>
#include <cstdio>

namespace {
QStringList gLog;
}

QString pkiPath(const QString &relative)
{
    return QStringLiteral(LUMI_TEST_PKI_DIR "/") + relative;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void captureSecureLog(int level, const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    // Cuts a longer message to 1023 characters and the terminator.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    gLog << QStringLiteral("%1: %2").arg(level).arg(QString::fromLatin1(message));
}

QStringList capturedSecureLog()
{
    return gLog;
}

bool secureLogContains(const QString &text)
{
    for (const QString &line : gLog)
        if (line.contains(text))
            return true;
    return false;
}

void clearSecureLog()
{
    gLog.clear();
}

ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(60000))
        return result;
    process.write(input);
    // Signals end of input; a tool that reads its input to the end would otherwise wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return result;
    // A crash gives -1, as do the early returns above, which also leave the output empty.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}
