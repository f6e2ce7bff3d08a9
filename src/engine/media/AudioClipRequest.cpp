#include "engine/media/AudioClipRequest.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/net/WebRequest.h"

namespace vr360 {

// Reads a local file on the job runner with the same done/progress/error shape as a GET, for
// "file://" URLs while the engine's GET fetches http and https only.
class LocalFileRead {
public:
    explicit LocalFileRead(std::string path) : mProgress(std::make_shared<std::atomic<float>>(0.0f)) {
        auto read = [path = std::move(path), progress = mProgress](std::stop_token stop) -> std::vector<std::uint8_t> {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file) throw std::runtime_error("cannot open " + path);
            std::vector<std::uint8_t> bytes;
            long size = -1;
            if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
            std::rewind(file);
            if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
            std::uint8_t buffer[1 << 16];
            while (!stop.stop_requested()) {
                const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
                bytes.insert(bytes.end(), buffer, buffer + got);
                if (size > 0) progress->store(std::min(1.0f, static_cast<float>(bytes.size()) / size), std::memory_order_relaxed);
                if (got < sizeof buffer) break;
            }
            const bool failed = std::ferror(file) != 0;
            std::fclose(file);
            if (failed) throw std::runtime_error("cannot read " + path);
            return bytes;
        };
        mJob = RunJob(std::move(read), "read sound file");
    }
    bool IsDone() const { return mJob.IsDone(); }
    float Progress() const { return mProgress->load(std::memory_order_relaxed); }
    // After IsDone: the failure ("cannot open PATH"), empty on success.
    std::string Error() const {
        const std::string& error = mJob.Error();
        // The job runner prefixes the job's name; the reader's own text is what a user needs.
        const std::string_view prefix = "read sound file failed: ";
        return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
    }
    std::vector<std::uint8_t> TakeBytes() { return std::move(mJob.Value()); }

private:
    std::shared_ptr<std::atomic<float>> mProgress;
    JobResult<std::vector<std::uint8_t>> mJob;
};

namespace {
constexpr std::string_view kFileScheme = "file://";
constexpr float kProgressBeforeDecoded = 0.99f;
}  // namespace

std::unique_ptr<AudioClipRequest> AudioClipRequest::Load(std::string url) {
    return std::unique_ptr<AudioClipRequest>(new AudioClipRequest(std::move(url)));
}

AudioClipRequest::AudioClipRequest(std::string url) : mUrl(std::move(url)) {
    if (mUrl.starts_with(kFileScheme)) {
        mFile = std::make_unique<LocalFileRead>(mUrl.substr(kFileScheme.size()));
    } else {
        mWeb = WebRequest::Get(mUrl);
        mWeb->Send();
    }
}

// Members go in reverse order: the decode job and the read are cancelled, the GET aborted.
AudioClipRequest::~AudioClipRequest() = default;

bool AudioClipRequest::IsDone() const {
    Poll();
    return mPhase == Phase::Done;
}

float AudioClipRequest::Progress() const {
    Poll();
    if (mPhase == Phase::Done) return 1.0f;
    return std::min(mReadProgress, kProgressBeforeDecoded);
}

void AudioClipRequest::Poll() const {
    if (mPhase == Phase::Reading) {
        if (mWeb) {
            mReadProgress = mWeb->Progress();
            if (!mWeb->IsDone()) return;
            if (mWeb->IsError()) return Finish(mWeb->Error(), nullptr);
            std::vector<std::uint8_t> bytes = mWeb->Data();
            mWeb.reset();
            StartDecode(std::move(bytes));
        } else {
            mReadProgress = mFile->Progress();
            if (!mFile->IsDone()) return;
            if (std::string error = mFile->Error(); !error.empty()) return Finish(std::move(error), nullptr);
            std::vector<std::uint8_t> bytes = mFile->TakeBytes();
            mFile.reset();
            StartDecode(std::move(bytes));
        }
        mReadProgress = 1.0f;
    }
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
    mDecode = {};
}

}  // namespace vr360
