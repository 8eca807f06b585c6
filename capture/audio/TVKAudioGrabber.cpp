/*
 * Builds an audio recorder, relays its signals under the same names, and stops and deletes it on
 * destruction.
 */
#include "TVKAudioGrabber.h"

#include "TVKAudioRecorder.h"

TVKAudioGrabber::TVKAudioGrabber(TVKTimestampProxy *provider)
    : mvTimestampProvider(provider), mvRecorder(new TVKAudioRecorder(provider))
{
    connect(mvRecorder, &TVKAudioRecorder::sgIsValidRecordingDeviceChanged, this,
            &TVKAudioGrabber::sgIsValidRecordingDeviceChanged);
    connect(mvRecorder, &TVKAudioRecorder::sgAudioDataAvailable, this,
            &TVKAudioGrabber::sgAudioDataAvailable);
    connect(mvRecorder, &TVKAudioRecorder::sgAudioRecorderStatistics, this,
            &TVKAudioGrabber::sgAudioRecorderStatistics);
}

TVKAudioGrabber::~TVKAudioGrabber()
{
    mvRecorder->mpStop();
    // The recorder was built without a parent, so nothing else deletes it.
    delete mvRecorder;
}
