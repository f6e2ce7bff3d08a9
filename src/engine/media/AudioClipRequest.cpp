/*
 * Takes a sound file through reading, decoding and done, one poll at a time. Both IsDone and
 * Progress call Poll, which hands the fetched bytes to a job and later collects its clip or error.
 * Finish is the one way into the done phase, for success and failure alike.
 */
#include "engine/media/AudioClipRequest.h"

#include <algorithm>
#include <vector>

#include "engine/net/WebRequest.h"

namespace vr360 {

namespace {
constexpr float kProgressBeforeDecoded = 0.99f;
// A sound file is held whole while it decodes; larger ones are refused, not read.
constexpr std::uint64_t kMaxSoundFileBytes = 256u * 1024 * 1024;
}  // namespace

std::unique_ptr<AudioClipRequest> AudioClipRequest::Load(std::string url) {
    return std::unique_ptr<AudioClipRequest>(new AudioClipRequest(std::move(url)));
}

AudioClipRequest::AudioClipRequest(std::string url) : mUrl(std::move(url)) {
    mWeb = WebRequest::Get(mUrl, kMaxSoundFileBytes);
    mWeb->Send();
}

// Members go in reverse order: the decode job is cancelled, the GET aborted.
AudioClipRequest::~AudioClipRequest() = default;

bool AudioClipRequest::IsDone() const {
    Poll();
    return mPhase == Phase::Done;
}

float AudioClipRequest::Progress() const {
    Poll();
    if (mPhase == Phase::Done) return 1.0f;
    // Bytes fully read still show 0.99 here, since 1 is kept for the done phase.
    return std::min(mReadProgress, kProgressBeforeDecoded);
}

void AudioClipRequest::Poll() const {
    if (mPhase == Phase::Reading) {
        mReadProgress = mWeb->Progress();
        if (!mWeb->IsDone()) return;
        if (mWeb->IsError()) return Finish(mWeb->Error(), nullptr);
        std::vector<std::uint8_t> bytes = mWeb->Data();
        mWeb.reset();
        StartDecode(std::move(bytes));
        mReadProgress = 1.0f;
    }
    // Not an else: a job that is already done is collected in the same poll that started it.
    if (mPhase == Phase::Decoding && mDecode.IsDone()) {
        if (!mDecode.Succeeded()) return Finish(mDecode.Error(), nullptr);
        Decoded& decoded = mDecode.Value();
        Finish(std::move(decoded.error), std::move(decoded.clip));
    }
}

void AudioClipRequest::StartDecode(std::vector<std::uint8_t> bytes) const {
    mPhase = Phase::Decoding;
    auto decode = [bytes = std::move(bytes)]() {
        Decoded result;
        result.clip = AudioClip::Decode(bytes, result.error);
        return result;
    };
    mDecode = RunJob(std::move(decode), "decode sound");
}

void AudioClipRequest::Finish(std::string error, AudioClipPtr clip) const {
    mPhase = Phase::Done;
    mError = std::move(error);
    mClip = std::move(clip);
    if (mClip) mClip->name = mUrl;
    // The error and clip came in by value and were moved to the members above, so dropping the
    // job's result here cannot take them away.
    mDecode = {};
}

}  // namespace vr360
