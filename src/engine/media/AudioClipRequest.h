#pragma once
// AudioClipRequest: loads a sound file into an AudioClip without holding up a frame. The bytes
// come through the engine's GET (WebRequest: an http(s) URL, or a "file://" URL, which it reads
// from disk); they are then decoded on the job runner. Files over 256 MB are refused.
//
//   auto request = AudioClipRequest::Load("file://" + path);
//   while (!request->IsDone()) { Log::Info(percent(request->Progress())); co_await NextFrame{}; }
//   if (request->Error().empty()) source.SetClip(request->Clip());
//
// Threads: made, polled and destroyed on the main thread. IsDone() also moves the request on
// (bytes read → decode started → decoded), so poll it once per frame, as a frame task's co_await
// does. The reading and decoding run on workers and never touch the scene.
// Ownership: the request owns its transfer and its job; destroying it cancels both, and nothing
// it started reaches anything afterwards. Clip() is shared with the caller.
//
// Progress: the share of the file's bytes read (0 while the size is unknown); it reaches 1 only
// when the clip is decoded, so a request at 1 is done.
// Failure: Error() is the reason (the transfer's error text, "cannot decode the sound: ..."),
// empty on success; valid once IsDone().

#include <atomic>
#include <memory>
#include <string>

#include "engine/media/AudioClip.h"
#include "engine/tasks/JobRunner.h"

namespace vr360 {

class WebRequest;

class AudioClipRequest {
public:
    // Starts reading at once.
    static std::unique_ptr<AudioClipRequest> Load(std::string url);
    ~AudioClipRequest();
    AudioClipRequest(const AudioClipRequest&) = delete;
    AudioClipRequest& operator=(const AudioClipRequest&) = delete;

    bool IsDone() const;
    float Progress() const;
    const std::string& Error() const { return mError; }
    const AudioClipPtr& Clip() const { return mClip; }
    const std::string& Url() const { return mUrl; }

private:
    explicit AudioClipRequest(std::string url);
    // Moves the request on; called from IsDone and Progress.
    void Poll() const;
    void StartDecode(std::vector<std::uint8_t> bytes) const;
    void Finish(std::string error, AudioClipPtr clip) const;

    struct Decoded {
        AudioClipPtr clip;
        std::string error;
    };
    enum class Phase { Reading, Decoding, Done };

    std::string mUrl;
    // Mutable: polling (a const query for awaiting tasks) advances the phases.
    mutable Phase mPhase = Phase::Reading;
    mutable std::unique_ptr<WebRequest> mWeb;
    mutable JobResult<Decoded> mDecode;
    mutable float mReadProgress = 0.0f;
    mutable std::string mError;
    mutable AudioClipPtr mClip;
};

}  // namespace vr360
