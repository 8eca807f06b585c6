/*
 * Drives a child Python process over its standard streams: post writes a command line to its
 * input, and answer cuts the next line from what its output has delivered. The first line must
 * announce a port, so start has to succeed before port is of use. Answers carry no link to their
 * commands; they are matched by order alone, so each posted command's answer must be read before
 * the next one's.
 */
#include "PythonPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#ifndef LUMI_PYTHON
#define LUMI_PYTHON "python3"
#endif

PythonPeer::~PythonPeer()
{
    // Closing the write channel gives the script the end of its input and two seconds to leave by
    // itself before it is killed.
    if (mvProcess.state() != QProcess::NotRunning) {
        mvProcess.closeWriteChannel();
        if (!mvProcess.waitForFinished(2000)) {
            mvProcess.kill();
            mvProcess.waitForFinished(2000);
        }
    }
}

bool PythonPeer::start(const QStringList &arguments)
{
    // Error output goes to the test's own stderr, so it never mixes with the answer lines.
    mvProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mvProcess.start(QStringLiteral(LUMI_PYTHON), QStringList{QStringLiteral(LUMI_PEER_SCRIPT)} + arguments);
    if (!mvProcess.waitForStarted(60000))
        return false;
    // A hang guard: Python's start takes seconds when every core is busy.
    const QString first = answer(60000);
    if (!first.startsWith(QLatin1String("PORT ")))
        return false;
    // A malformed number converts to 0, which the return below treats as a failed start.
    mvPort = static_cast<quint16>(first.mid(5).toUInt());
    return mvPort != 0;
}

void PythonPeer::post(const QString &command)
{
    mvProcess.write(command.toUtf8() + '\n');
}

QString PythonPeer::answer(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Output is drained before the deadline and the process state are checked, so a line
        // already delivered is still returned after either has ended.
        mvPending += mvProcess.readAllStandardOutput();
        const int newline = mvPending.indexOf('\n');
        if (newline >= 0) {
            const QString line = QString::fromUtf8(mvPending.left(newline)).trimmed();
            // Bytes behind the newline stay for the next call, since one read can bring several
            // lines or part of one.
            mvPending.remove(0, newline + 1);
            return line;
        }
        if (deadline.hasExpired() || mvProcess.state() == QProcess::NotRunning)
            return QString();
        // The loop wakes on output, process end or the remaining time, whichever comes first, and
        // the outer loop then looks again.
        QEventLoop loop;
        QObject::connect(&mvProcess, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&mvProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QString PythonPeer::command(const QString &command, int timeoutMs)
{
    post(command);
    return answer(timeoutMs);
}

QByteArray PythonPeer::data(const QString &answer)
{
    const QStringList words = answer.split(QLatin1Char(' '));
    if (words.size() < 2 || words.at(0) != QLatin1String("DATA"))
        return QByteArray();
    return QByteArray::fromHex(words.at(1).toLatin1());
}
