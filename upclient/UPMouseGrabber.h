#pragma once

#include "TVKCursor.h"

#include <QObject>
#include <QStringList>

class UPServer;

// Stand-in for the mouse grabber and its sampling thread, which come with the pointer side of the
// unified client: it keeps the session owner's calls for the tests. Lives on the owner's thread.
class UPMouseGrabber : public QObject
{
    Q_OBJECT
public:
    explicit UPMouseGrabber(UPServer *owner);
    ~UPMouseGrabber() override;

    void mpStart();
    void mpStop();
    void setTransformation(int x, int y, float scaleX, float scaleY);

    bool isStarted() const { return mvStarted; }
    // "start", "stop", "transform x y scaleX scaleY".
    const QStringList &calls() const { return mvCalls; }

signals:
    void sgMouseChanged(int aPosX, int aPosY, TVKCursor acCursor);
    void sgResetMouseCursors();

private:
    bool mvStarted = false;
    QStringList mvCalls;
};
