#pragma once

#include "UPTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TVKConnectionClient;
class TVKTimestampProvider;

// Stand-in for the grabber thread and its video pipeline, which come with the capture side of the
// unified client: it takes the session owner's calls and keeps them, in order, for the tests.
// Lives on the owner's thread; not thread-safe.
class UPScreenGrabberThread : public QObject
{
    Q_OBJECT
public:
    explicit UPScreenGrabberThread(TVKTimestampProvider *provider);
    ~UPScreenGrabberThread() override;

    void backupComposition() { mvCalls << QStringLiteral("backupComposition"); }
    void start() { mvCalls << QStringLiteral("start"); }
    void pause() { mvCalls << QStringLiteral("pause"); }
    void resume() { mvCalls << QStringLiteral("resume"); }
    void setScreenGrabberParameters(const UPScreenGrabberParameters &parameters);
    void setTcpStreamingParameters(const QString &ipAddress, TVKConnectionClient *connectionClient);
    void setDescriptor(const QString &descriptor);

    // What arrived: "start", "pause", "resume", "backupComposition", "parameters",
    // "tcp <host>", "descriptor <text>".
    const QStringList &calls() const { return mvCalls; }
    void clearCalls() { mvCalls.clear(); }
    int parameterPushes() const { return mvParameterPushes; }
    const UPScreenGrabberParameters &parameters() const { return mvParameters; }
    TVKTimestampProvider *timestampProvider() const { return mvProvider; }
    TVKConnectionClient *connectionClient() const { return mvConnectionClient; }

private:
    TVKTimestampProvider *mvProvider;
    TVKConnectionClient *mvConnectionClient = nullptr;
    QStringList mvCalls;
    int mvParameterPushes = 0;
    UPScreenGrabberParameters mvParameters;
};
