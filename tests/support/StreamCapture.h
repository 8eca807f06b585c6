#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Sends the process's standard error (or output) to a file while it lives; text() reads what arrived.
class StreamCapture
{
public:
    explicit StreamCapture(FILE *stream = stderr) : mvStream(stream), mvFd(fileno(stream))
    {
        mvFile.open();
        std::fflush(mvStream);
        mvSaved = dup(mvFd);
        dup2(mvFile.handle(), mvFd);
    }
    ~StreamCapture() { restore(); }

    QByteArray text()
    {
        std::fflush(mvStream);
        mvFile.seek(0);
        return mvFile.readAll();
    }
    void restore()
    {
        if (mvSaved < 0)
            return;
        std::fflush(mvStream);
        dup2(mvSaved, mvFd);
        close(mvSaved);
        mvSaved = -1;
    }

private:
    FILE *mvStream;
    int mvFd;
    int mvSaved = -1;
    QTemporaryFile mvFile;
};
