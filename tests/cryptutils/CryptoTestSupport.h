#pragma once

// Shared pieces of the cipher-library tests: the test PKI's paths, a capturing log callback for
// the secure channel, and a runner for the openssl and base64 tools.

#include <QByteArray>
#include <QString>
#include <QStringList>

// A path inside the test PKI made by scripts/make-test-pki.sh ("root.pem", "client/certificate").
QString pkiPath(const QString &relative);
QByteArray readAll(const QString &path);

// The secure channel's log callback for tests: keeps "level: message" lines.
void captureSecureLog(int level, const char *format, ...);
QStringList capturedSecureLog();
bool secureLogContains(const QString &text);
void clearSecureLog();

struct ToolResult
{
    int exitCode = -1;
    QByteArray output;
};
// Runs a program with the arguments and standard input; output is standard output.
ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {});
