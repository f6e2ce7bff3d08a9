#pragma once
// Installer: downloads one content's package and installs it in the contents directory
// ("Downlords"), for the content list's download and for `vr360 install`.
//
// The steps, each of which can fail or be cancelled:
//   1. A staging directory "Downlords/.staging-<content_id>-<random>" is made and locked
//      (InstallStaging), and a download token is asked of the catalogue service for the
//      content's container ("blobsas?cn={container}&am={EFFECTIVENESS_TIME}").
//   2. The package is fetched from download_url + "?" + token and streams to the staging
//      directory under its file name (PackagePaths) as it arrives; it is never held in memory.
//      A package larger than the disk's free space (less the package rules' margin) fails as
//      soon as its size is known, or once it has grown past that space; one of unknown length
//      fails once it has passed the package rules' 32 GiB; one that comes slower than the slow
//      download rule (1 KiB/s for 60 s) fails too.
//   3. A zip is extracted in the staging directory by the engine's zip extractor on the job
//      runner under the package rules (PackageRules: hostile entries, too many or too large
//      entries and zip bombs refused; an entry named like the package itself too); the
//      extraction may not need more than the disk has free, less a margin.
//   4. A movie (play type "video", stored as it comes) must begin like a movie container
//      (PackageRules::CheckMovieFile), and a single photo (a "slideshow" or "picture" package
//      that is no zip, stored as it comes too) like a JPEG or a PNG (CheckPhotoFile): a captive
//      portal's page, a JSON error body or an empty body that came with status 200 is refused
//      here, before anything counts as installed.
//   5. The record's title and play type go into a hidden file, everything is flushed to the
//      disk, and the staging directory is renamed to "Downlords/<content_id>": only now, and
//      only complete, does the content count as installed.
// Every failure (token, HTTP error, cut connection, write error, full disk, bad zip, a movie
// or a photo that is none) removes the staging directory and ends in Failed with a message; Cancel() ends
// in Cancelled the same way. A cancel withdraws the token request through its handle (a late
// token is never used), aborts the transfer, stops the extraction between entries and blocks,
// and is checked again just before the rename; the staging directory is removed only once the
// running job has returned.
// A cancel that comes after the rename changes nothing: the content is installed.
//
// One install at a time per content: Start() fails at once while another install of the same
// content runs in this process or holds a staging lock in another one, and also when the
// content is installed already.
//
// Use from a frame task (main thread), polling once a frame:
//   auto installer = Installer::Start(content, options);
//   auto step = [&installer] { return installer->Poll(); };   // named before the co_await
//   co_await Until{step};
//   if (installer->Phase() == InstallPhase::Installed) ...;
// and from the command line by calling Poll() in a loop with a short sleep. Callbacks set with
// SetOnProgress / SetOnFinished run inside Poll(), on the polling thread.
//
// Threads: made, polled, cancelled and destroyed on one thread. The token reply may arrive on any
// thread (the service's delivery); it only stores into shared state that Poll() reads with
// acquire order. Ownership: the installer owns its token request, transfer, jobs and staging
// directory; destroying it mid-way cancels all of them, and the staging directory is removed by
// whichever of it and a running job lets go of it last.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/InstallStaging.h"
#include "engine/StdCompat.h"
#include "engine/net/RequestHandle.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/ZipExtractor.h"
#include "engine/tasks/JobRunner.h"
#include "package/PackagePaths.h"
#include "service/CatalogueManager.h"
#include "service/ContentDto.h"

namespace vr360 {

enum class InstallPhase {
    WaitingForToken,
    Downloading,
    Extracting,
    Finishing,   // flushing and renaming into place
    CleaningUp,  // removing the staging directory after a failure or a cancel
    Installed,
    Failed,
    Cancelled,
};

const char* InstallPhaseName(InstallPhase phase);

struct InstallerOptions {
    // The contents directory: data directory + "/Downlords".
    std::filesystem::path ContentsDir;
    // The service the token is asked of; none: CatalogueManager::GetInstance().
    std::shared_ptr<CatalogueManager> Service;
    // The validity asked for the token, in milliseconds (the content list's EFFECTIVENESS_TIME).
    std::string EffectivenessTime = "60000";
    // How long to wait for a token request that is not answered before failing; none: until
    // cancelled (the content list's popup waits for its user). A token request that fails ends
    // the install at once either way, saying why (the service is asked to say so).
    std::optional<std::chrono::milliseconds> TokenWait;
};

class Installer {
public:
    using Callback = std::function<void(const Installer&)>;

    // Starts installing `content`. Never null; when the install cannot start (unsafe id or file
    // name, no container, installed already, another install of it running, no staging
    // directory) it is Failed from the start, with the reason in Error().
    static std::unique_ptr<Installer> Start(const ContentDto& content, InstallerOptions options);

    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // The slowest a package may come: fewer than `bytesPerSecond` over `seconds` ends its
    // download (a server that drips a byte a second would keep it alive for ever). The current
    // engine's (main thread), read when a download starts; tests shorten it.
    struct SlowDownloadRule {
        long bytesPerSecond = 1024;
        long seconds = 60;
    };
    static void SetSlowDownloadRule(SlowDownloadRule rule);
    static SlowDownloadRule GetSlowDownloadRule();

    // Advances the install; true once it is finished (Installed, Failed or Cancelled).
    bool Poll();
    // Asks the install to stop; Poll() then leads it to Cancelled (or Installed, when the rename
    // was done already).
    void Cancel();

    InstallPhase Phase() const { return mPhase; }
    bool IsFinished() const;
    bool IsCancelRequested() const { return mCancelRequested; }
    // Why the install failed ("" otherwise).
    const std::string& Error() const { return mError; }

    // The download's fraction 0..1 (0 while the size is unknown), bytes so far, and the expected
    // size (-1 while unknown).
    float Progress() const;
    std::uint64_t ReceivedBytes() const;
    std::int64_t ExpectedBytes() const;

    const std::string& ContentId() const { return mContentId; }
    // The content's paths; none when its id or file name is not safe.
    const std::optional<PackagePaths>& Paths() const { return mPaths; }

    // Run inside Poll(): on every poll while downloading, and once when the install finishes.
    void SetOnProgress(Callback callback) { mOnProgress = std::move(callback); }
    void SetOnFinished(Callback callback) { mOnFinished = std::move(callback); }

    // Shared with the token callback, which may run on another thread.
    struct TokenSlot {
        std::optional<std::string> token;
        std::atomic<bool> arrived{false};
        std::string failure;            // why the request failed, before `failed` (release)
        std::atomic<bool> failed{false};
    };

private:
    Installer() = default;

    void Fail(std::string error);
    void BeginCleanup(InstallPhase after);
    void StartDownload(const std::string& token);
    void StartWriteback();
    void StartExtraction();
    void StartFinishing();
    void PollToken();
    void PollDownload();
    void PollExtraction();
    void PollFinishing();
    void PollCleanup();
    void Release();

    struct FinishOutcome {
        StagingDirectory::CommitResult result = StagingDirectory::CommitResult::Failed;
        std::string error;
    };

    InstallPhase mPhase = InstallPhase::WaitingForToken;
    InstallPhase mAfterCleanup = InstallPhase::Failed;
    std::string mError;
    bool mCancelRequested = false;
    bool mAborted = false;
    bool mFinishReported = false;
    bool mRegistered = false;

    std::string mContentId;
    std::string mTitle;
    std::string mPlayType;
    std::string mDownloadUrl;
    std::string mContainer;
    std::optional<PackagePaths> mPaths;
    InstallerOptions mOptions;
    std::chrono::steady_clock::time_point mTokenDeadline;

    std::shared_ptr<StagingDirectory> mStaging;
    std::shared_ptr<TokenSlot> mTokenSlot;
    RequestHandle mTokenRequest;
    std::unique_ptr<WebRequest> mRequest;
    std::optional<std::uint64_t> mSpaceLimit;  // the free space less the margin when the download started
    std::uint64_t mLastReceived = 0;
    std::int64_t mLastExpected = -1;
    static constexpr std::uint64_t kWritebackStepBytes = 32u * 1024 * 1024;
    std::uint64_t mWritebackAt = 0;
    JobResult<void> mWriteback;
    std::stop_source mStop;
    JobResult<ZipExtractResult> mExtraction;
    JobResult<FinishOutcome> mFinishing;
    JobResult<void> mCleanup;

    Callback mOnProgress;
    Callback mOnFinished;
};

}  // namespace vr360
