#pragma once

#include <QEvent>
#include <QString>

// Custom events of the classic sharing server. Numbers are unique per receiving class only; each
// receiver checks its own numbers and passes every event on to QObject::event.

// To a session: the Base Unit acknowledged frames.
class TVKFrameProcessedEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1000);
    TVKFrameProcessedEvent(int count, float frameRate) : QEvent(cType), mvCount(count), mvFrameRate(frameRate)
    {
    }
    int mpGetCount() const { return mvCount; }
    float mpGetFrameRate() const { return mvFrameRate; }

private:
    int mvCount;
    float mvFrameRate;
};

// To the server's private part: a named command ("sendAudioHeaders", "restartKeyboardMouseControlThread").
class TVKCommandEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1002);
    explicit TVKCommandEvent(const QString &command) : QEvent(cType), mvCommand(command) {}
    QString mpGetCommand() const { return mvCommand; }

private:
    QString mvCommand;
};

// To the server's private part: a free text a client sent.
class TVKServerSideMessageEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1004);
    TVKServerSideMessageEvent(const QString &sessionID, const QString &message)
        : QEvent(cType), mvSessionID(sessionID), mvMessage(message)
    {
    }
    QString mpGetSessionID() const { return mvSessionID; }
    QString mpGetMessage() const { return mvMessage; }

private:
    QString mvSessionID;
    QString mvMessage;
};

// To an admin or data channel object, from its connection thread: a received message text.
class TVKServerSideAdminConnectionMessageEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1000);
    explicit TVKServerSideAdminConnectionMessageEvent(const QString &text) : QEvent(cType), mvText(text) {}
    QString mpGetText() const { return mvText; }

private:
    QString mvText;
};

// To an admin channel object: close the session. The line, when not empty, is logged first while the
// session still belongs to a server.
class TVKServerSideAdminCloseConnectionEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1001);
    explicit TVKServerSideAdminCloseConnectionEvent(const QString &line = QString())
        : QEvent(cType), mvLine(line)
    {
    }
    QString mpGetLine() const { return mvLine; }

private:
    QString mvLine;
};

// To an admin channel object: its connection is up, with the peer's address. Carries what the
// connection thread learnt over to the thread that owns the session.
class TVKServerSideAdminConnectedEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1002);
    explicit TVKServerSideAdminConnectedEvent(const QString &peer) : QEvent(cType), mvPeer(peer) {}
    QString mpGetPeer() const { return mvPeer; }

private:
    QString mvPeer;
};

// To a data channel object: close the session, logging the line first as the admin close does.
class DataCloseConnectionEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1000);
    explicit DataCloseConnectionEvent(const QString &line = QString()) : QEvent(cType), mvLine(line) {}
    QString mpGetLine() const { return mvLine; }

private:
    QString mvLine;
};

// To a data channel object: its connection is up; the session sends encoder type and metadata.
class DataConnectedEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1001);
    DataConnectedEvent() : QEvent(cType) {}
};
