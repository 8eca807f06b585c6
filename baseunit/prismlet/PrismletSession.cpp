#include "PrismletSession.h"

#include "PrismletClient.h"

PrismletClientSession::PrismletClientSession() : mvClient(std::make_unique<PrismletClient>())
{
    // Direct: the receiver's notices keep the thread they were raised in, so the driver's automatic
    // connections queue them into its own thread.
    const auto direct = Qt::DirectConnection;
    connect(mvClient.get(), &PrismletClient::sgReceiverPlaybackStarted, this,
            &PrismletSession::sgReceiverPlaybackStarted, direct);
    connect(mvClient.get(), &PrismletClient::sgReceiverPlaybackStopped, this,
            &PrismletSession::sgReceiverPlaybackStopped, direct);
    connect(mvClient.get(), &PrismletClient::sgLayoutConfigChanged, this, &PrismletSession::sgLayoutConfigChanged,
            direct);
    connect(mvClient.get(), &PrismletClient::sgSoftwareVersionsChanged, this,
            &PrismletSession::sgSoftwareVersionsChanged, direct);
    connect(mvClient.get(), &PrismletClient::sgProjectorStatusChanged, this,
            &PrismletSession::sgProjectorStatusChanged, direct);
}

PrismletClientSession::~PrismletClientSession() = default;

int PrismletClientSession::mpLogin(IOChannel *commandChannel, const QByteArray &userName,
                                   const QByteArray &loginCode)
{
    PrismletLoginParams params;
    params.channel = commandChannel;
    params.userName = userName.constData();
    params.loginCode = loginCode.constData();
    return mvClient->mpLogin(params);
}

int PrismletClientSession::mpExtendedLogin(IOChannel *dataChannel)
{
    return mvClient->mpExtendedLogin(dataChannel);
}

int PrismletClientSession::mpGetDevAnnounce(uint8_t announce[128])
{
    return mvClient->mpGetDevAnnounce(announce);
}

int PrismletClientSession::mpStart(IOChannel *dataChannel, uint8_t layout)
{
    return mvClient->mpStart(dataChannel, layout);
}

int PrismletClientSession::mpStop()
{
    return mvClient->mpStop();
}

void PrismletClientSession::mpLogout()
{
    mvClient->mpLogout();
}

bool PrismletClientSession::mpIsAudioAllowed()
{
    return mvClient->mpIsAudioAllowed();
}

void PrismletClientSession::mpForwardMessage(const QByteArray &message)
{
    mvClient->mpForwardMessage(message);
}

void PrismletClientSession::mpSetCaptureEngine(int engineType)
{
    mvClient->mpSetCaptureEngine(engineType);
}

void PrismletClientSession::mpSetPreBufTime(uint16_t milliseconds)
{
    mvClient->mpSetPreBufTime(milliseconds);
}

void PrismletClientSession::mpSetTimestampProvider(TVKTimestampProvider *provider)
{
    mvClient->mpSetTimestampProvider(provider);
}
