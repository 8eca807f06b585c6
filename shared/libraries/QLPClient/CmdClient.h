#pragma once

#include "DevAnnounce.h"
#include "ProtocolBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class NetworkAdapters;
}

// The command connection of the QLP mirroring protocol: the client's requests, the receiver's
// commands with their automatic acknowledgements, the alive exchange and receiver discovery.
// Requests run on the caller's thread and are serialised by the command lock; receiver commands'
// callbacks run on the dispatcher thread; the alive thread beside them ends a connection whose
// receiver stays silent longer than the alive timeout.
class CmdClient : public ProtocolBase
{
public:
    CmdClient();
    ~CmdClient() override;

    int OpenConnect(bool noDispatcher) override;
    int CloseConnect() override;

    // Discovery: sends "QLPS" on every port of the range to every broadcast target and collects the
    // announcements of receivers in a local subnet, for `seconds` or until *stop is set.
    virtual int DeviceDiscover(std::list<DevAnnounce> &results, const std::atomic<bool> *stop,
                               bool stopAtFirst, uint16_t firstPort, uint16_t lastPort, int seconds);
    // The adapters discovery asks for its targets; the system's by default. Not owned.
    void SetNetworkAdapters(const platform::NetworkAdapters *adapters) { m_adapters = adapters; }

    // Requests: the answer byte (>= 0) or a negative error; see each for other results.
    virtual int GetDeviceCap(DeviceCapParam *cap);
    virtual int GetDeviceStatus(uint8_t status[2]);
    virtual int Login(const char *name, const char *code);
    virtual int LoginEx(const char *name, const char *code, uint8_t os, uint8_t app, uint8_t poin,
                        uint8_t sb);
    virtual int StartPlayImage(uint8_t layout);
    virtual int StartPlayAckImage(uint8_t layout);
    virtual int StopPlayImage(uint8_t code, bool force);
    virtual int CheckNCC();
    virtual void SetIgnoreNCC(bool ignore);
    virtual bool GetIgnoreNCC();
    virtual int ConnectToDeviceThruIP(DevAnnounce *announce);
    virtual int PausePlayImage(uint8_t code);
    virtual int ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout);
    virtual int GetValue(const uint8_t name[32], uint8_t value[32], int timeout);
    virtual int ForwardMessage(uint32_t id, uint32_t size, const void *data, std::string *reply,
                               bool noReply);
    virtual int HideScreen(uint8_t code);
    virtual int ClearScreen(uint8_t code, int timeout);
    virtual int TestPort(uint16_t port);
    virtual int PlayVideo(uint8_t a, uint8_t b, const std::string &path);
    virtual int PlayAudio(const std::string &path, uint32_t a, uint8_t repeat);
    virtual int RepeatMedia(const std::string &path);
    virtual int StopVideo(uint8_t code, const std::string &path, const uint8_t extra[4]);
    virtual int PauseVideo(uint8_t code, const std::string &path);
    virtual int SetVideoVol(uint8_t volume);
    virtual int MuteUnmuteVolume();
    virtual int GetMuteState();
    virtual int SeekVideo(uint8_t code, int32_t offset, const std::string &path);
    virtual int GetVideoPos();
    virtual int GetVideoDuration();
    virtual int GetSenderCount();
    virtual int SetFrameBuffer(uint16_t *width, uint16_t *height, uint8_t *bpp, uint8_t *colorSpace,
                               bool scale, uint8_t codec, uint16_t clientWidth, uint16_t clientHeight,
                               uint8_t rotation);
    virtual int SupervisorLogin(const char *code);
    virtual int SetPreBufTime(uint16_t ms, bool force, bool flag);
    virtual int SendTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state);
    virtual int SendMouseEvent(bool left, bool right, bool middle, int8_t dx, int8_t dy, int8_t wheel);
    virtual int SendInputEvent(uint16_t type, uint16_t code, uint32_t value);
    virtual int SetPenAttribute(const uint8_t rgb[3], uint8_t width);

    // Capabilities of the receiver (v = its version from the announcement).
    virtual uint16_t GetPreBufTime();
    virtual int GetKey(uint8_t key[4]);
    virtual int GetPlayState();
    virtual void SetPlayState(int state);
    virtual void SetAliveTimeout(int seconds);
    virtual bool IsStartPlayAckImageSupported(); // v > 272
    virtual bool IsAbove273();
    virtual bool IsAbove274();
    virtual bool TestFbfBit0(); // v 277-278, or v >= 279 with fbf bit 0
    virtual bool TestFbfBit1();
    virtual bool TestFbfBit2();                 // v 278, or v >= 279 with fbf bit 2
    virtual bool IsFrameBufferSetupSupported(); // v >= 279 with fbf bit 3
    virtual bool TestFbfBit4();
    virtual bool TestFbfBit5();
    virtual bool TestFbfBit6();
    virtual bool TestFbfBit7();
    virtual bool TestFbf2Bit2();
    virtual bool TestFbf2Bit3();
    virtual bool IsAcceptedBppValid(); // v > 280
    virtual bool TestFrameBufferSetupWithoutFbf2Bit1();
    virtual bool IsAbove281();
    virtual bool IsPreBufSupported();  // v > 282
    virtual bool IsSenderIdExpected(); // v > 283
    virtual bool IsAbove284();
    virtual bool IsAbove285();
    virtual bool IsAbove286();
    virtual bool IsAtLeast288();
    virtual bool IsAbove288();
    virtual bool IsAtLeast290();
    virtual int GetPreBufRounds();
    virtual bool IsLoginExSupported(); // v > 290
    virtual bool TestFbf2Bit4();
    virtual bool IsPauseForRestartSupported();    // v > 291
    virtual bool IsRestartInAnyLayoutSupported(); // v > 292
    virtual bool TestFbf2Bit5();
    virtual bool TestFbf2Bit6();
    virtual bool TestFbf2Bit7();
    virtual bool IsAbove293();
    virtual bool IsAbove294();
    virtual bool IsInputEventSupported(); // v > 297: input events and pen
    virtual bool IsAbove295();
    virtual bool TestFbf3Bit0();

    // Receiver commands; the result is acknowledged when it is 0 to 255, nothing is sent for -1.
    virtual int OnStartPlayImage(uint8_t layout);
    virtual int OnStopPlayImage(uint8_t code);
    virtual int OnPausePlayImage(uint8_t code);
    virtual int OnChangeValue(const uint8_t name[32], const uint8_t value[32]);
    virtual int OnDeviceNotice(uint8_t notice);
    virtual int OnStopVideo(uint8_t code, const std::string &path, const uint8_t extra[4]);
    virtual int OnRefreshScreen();
    virtual int OnRelayCommand(const std::string &body);
    virtual int OnKeyboardCommand(const std::string &body);
    virtual int OnMouseCommand(const std::string &body);
    virtual int OnTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state);
    virtual int OnStringInput(const std::string &text);
    // A forwarded message; the callback may fill reply, which goes back unless noReply.
    virtual int OnForwardMessage(uint32_t id, uint32_t size, const std::string &data, std::string &reply);
    virtual int OnSidebar(uint8_t code);
    virtual void OnAckError(uint8_t code, int result, int error);
    // Every alive round (about 900 ms) on the alive thread.
    virtual void OnAliveTick();

    // The receiver's version from the last announcement.
    uint16_t GetReceiverVersion() const { return m_version; }

    // The login code built into the client: the setting "LUMICASTER_QLP_LOGIN_CODE" (environment),
    // "3172" when unset. A receiver whose announcement asks for it (byte 97) gets this code.
    static std::string BuiltInLoginCode();
    static std::string LoginCodeFor(const DevAnnounce &announce, const std::string &given);

protected:
    void OnDisconnected() override;
    void HandleRetVal(uint8_t code, int result) override;
    int OnCustCommand() override;
    void OnDataReceived() override;

    // Held by every request for its whole duration; recursive, so a subclass may hold it around
    // several requests.
    std::recursive_mutex m_cmdLock;

private:
    int Request(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body,
                void *answerBuffer, int timeout);
    int ByteRequest(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body,
                    int timeout, const char *resultLine = nullptr);
    int VersionRefused(const wchar_t *operation);
    int StateMediaRequest(int newState, bool restoreOnTimeout, uint8_t request, uint8_t answer,
                          const wchar_t *name, const std::string &body, int timeout,
                          const char *resultLine = nullptr);
    int MediaPlay(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body, int timeout,
                  const std::string &path, int rounds);
    bool VersionAtLeast279Bit(uint8_t bits, int bit);
    void RegisterAnswerParsers();
    void RegisterReceiverCommands();
    void RegisterCommand(uint8_t code, int (CmdClient::*parse)(std::string &),
                         int (CmdClient::*handle)(const std::string &));
    int ParseFixed(std::string &body, size_t n, const char *line);
    int Parse1Byte(std::string &body);
    int Parse15Bytes(std::string &body);
    int ParseChangeValue(std::string &body);
    int ParseStopVideo(std::string &body);
    int ParseForwardMessage(std::string &body);
    int ParseStringInput(std::string &body);
    int Parse7Bytes(std::string &body);
    int Parse19Bytes(std::string &body);
    int HandleRefresh(const std::string &body);
    int HandleStart(const std::string &body);
    int HandleStop(const std::string &body);
    int HandlePause(const std::string &body);
    int HandleChangeValue(const std::string &body);
    int HandleDeviceNotice(const std::string &body);
    int HandleStopVideo(const std::string &body);
    int HandleForwardMessage(const std::string &body);
    int HandleSidebar(const std::string &body);
    int HandleRelay(const std::string &body);
    int HandleKeyboard(const std::string &body);
    int HandleMouse(const std::string &body);
    int HandleTouch(const std::string &body);
    int HandleStringInput(const std::string &body);
    void AliveThread();
    void StartPreBufWait(int rounds, bool unmute);
    void WaitPreBufDone(int rounds, bool unmute);
    void SignalPreBufDone();
    void JoinPreBufWaiter();
    static int64_t NowMs();

    std::atomic<void *> m_answerBuffer{nullptr};
    std::atomic<int> m_playState{0};
    std::atomic<bool> m_mute{false};
    std::atomic<bool> m_ignoreNCC{false};
    std::atomic<uint16_t> m_version{0};
    std::atomic<uint8_t> m_fbf{0}, m_fbf2{0}, m_fbf3{0};
    std::atomic<uint16_t> m_preBufTime{0};
    std::atomic<int64_t> m_lastRecv{0};
    std::atomic<int> m_aliveTimeout{20};
    std::atomic<bool> m_lastPlayAudio{false};
    std::atomic<uint8_t> m_repeat{0};
    std::atomic<bool> m_deviceNotice{false};
    std::atomic<bool> m_preBufStarted{false};
    std::thread m_preBufWaiter;
    std::mutex m_preBufLock;
    std::condition_variable m_preBufDone;
    bool m_preBufSignalled = false; // under m_preBufLock
    std::mutex m_preBufJoinLock;
    std::mutex m_pendingAckLock;
    std::string m_pendingAck;
    const platform::NetworkAdapters *m_adapters;
};
