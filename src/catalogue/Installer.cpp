/*
 * Carries one content from its catalogue record to an installed directory as a state machine that
 * Poll() advances. The package comes down into a staging directory; a zip is then extracted there,
 * any other package goes straight to the finishing job, which checks it, writes its record and
 * commits the directory by a rename. Work that blocks on the disk runs in jobs that share
 * ownership of the staging directory and touch no member of the installer, so they may outlive it.
 * Failures and cancels after the start pass through a cleanup phase before they become final.
 */
#include "catalogue/Installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "catalogue/ContentLibrary.h"
#include "core/PlayTypes.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/storage/FileCalls.h"
#include "engine/storage/FileStore.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/StorageBackend.h"
#include "package/PackageRules.h"

namespace vr360 {

namespace fs = std::filesystem;

namespace {

// Guards gRunning: Start() inserts an id under it and Release() erases it.
std::mutex gRunningMutex;
std::set<std::string> gRunning;  // content ids with an install running in this process

// An absent field reads as an empty string, so the checks in Start() treat absent and empty alike.
std::string Field(const DtoField& field) { return field ? *field : std::string(); }

// The download URL without its query, for log lines: a token never reaches the log.
std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// Bytes the file system of `dir` still offers to this process.
std::optional<std::uint64_t> FreeBytes(const fs::path& dir) {
    // No value means that the space could not be read; StartDownload() then goes ahead without a
    // limit taken from the disk.
    const std::optional<PackageRules::Space> space = PackageRules::FreeSpace(dir);
    return space ? std::optional<std::uint64_t>(space->freeBytes) : std::nullopt;
}

}  // namespace

// StartDownload() reads the rule just before it sends its request, so a change reaches later
// downloads and leaves a running one as it is.
void Installer::SetSlowDownloadRule(SlowDownloadRule rule) { Engine::Current().Owned<SlowDownloadRule>() = rule; }
Installer::SlowDownloadRule Installer::GetSlowDownloadRule() { return Engine::Current().Owned<SlowDownloadRule>(); }

const char* InstallPhaseName(InstallPhase phase) {
    switch (phase) {
        case InstallPhase::WaitingForToken: return "waiting for the download token";
        case InstallPhase::Downloading: return "downloading";
        case InstallPhase::Extracting: return "extracting";
        case InstallPhase::Finishing: return "finishing";
        case InstallPhase::CleaningUp: return "cleaning up";
        case InstallPhase::Installed: return "installed";
        case InstallPhase::Failed: return "failed";
        case InstallPhase::Cancelled: return "cancelled";
    }
    return "unknown";
}

// Hands back an installer in every case: a refused one is already in the phase Failed with its
// reason, has sent no token request, and reports its end at the first Poll().
std::unique_ptr<Installer> Installer::Start(const ContentDto& content, InstallerOptions options) {
    std::unique_ptr<Installer> installer(new Installer());
    Installer& self = *installer;
    // `options` is moved from here on; the rest of the method must read `self.mOptions`.
    self.mOptions = std::move(options);
    self.mContentId = Field(content.ContentID());
    self.mTitle = Field(content.Title());
    self.mPlayType = Field(content.PlayType());
    self.mDownloadUrl = Field(content.DownloadURL());
    self.mContainer = Field(content.Container());
    self.mPaths = PackagePaths::Resolve(self.mOptions.ContentsDir, self.mContentId, self.mDownloadUrl);

    // Gives the installer away, so it may be called only in a return statement. A refusal after
    // the registration below keeps the id in gRunning until Poll() or the destructor calls
    // Release().
    auto refuse = [&](std::string error) {
        self.mPhase = InstallPhase::Failed;
        self.mError = std::move(error);
        Log::Info("Installer: cannot install " + SafeName::Quote(self.mContentId) + ": " + self.mError);
        // The captured `installer` is a reference, not a local of the lambda, so it would not be
        // moved without std::move.
        return std::move(installer);
    };
    // Comes before the id is used to name a staging directory.
    if (!SafeName::IsSafeComponent(self.mContentId)) {
        return refuse("the content id " + SafeName::Quote(self.mContentId) + " is not a safe name (" +
                      *SafeName::CheckComponent(self.mContentId) + ")");
    }
    if (self.mDownloadUrl.empty()) return refuse("the content has no download URL");
    if (!self.mPaths) return refuse("the download URL gives no safe package file name");
    if (self.mContainer.empty()) return refuse("the content has no container for its download token");
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // installed. This only saves a useless download; the rename in Commit() has the last word.
    if (fs::exists(fs::symlink_status(self.mPaths->ContentDir, ec))) return refuse("already installed");
    {
        std::lock_guard lock(gRunningMutex);
        // Test and insertion are one step under the lock, so two starts of the same id cannot both
        // pass. mRegistered is set only by the one that inserted, so destroying the refused one
        // does not erase the other's entry.
        if (!gRunning.insert(self.mContentId).second) return refuse("an install of it is already running");
        self.mRegistered = true;
    }
    // Must come before Create(), or it would find this install's own lock. It also finds an
    // earlier install whose job still holds its directory after the installer itself was
    // destroyed.
    if (StagingDirectory::IsInstallRunning(self.mOptions.ContentsDir, self.mContentId)) {
        return refuse("an install of it is already running in another program");
    }
    std::string error;
    self.mStaging = StagingDirectory::Create(self.mOptions.ContentsDir, self.mContentId, error);
    if (!self.mStaging) return refuse(error);

    std::shared_ptr<CatalogueManager> service = self.mOptions.Service ? self.mOptions.Service : CatalogueManager::GetInstance();
    self.mOptions.Service = service;
    self.mTokenSlot = std::make_shared<TokenSlot>();
    // The callbacks hold the slot weakly: an answer that comes after the installer is gone finds
    // no slot and does nothing.
    std::weak_ptr<TokenSlot> slot = self.mTokenSlot;
    // Without TokenWait there is no deadline, and PollToken() waits until an answer, a failure or
    // a cancel.
    if (self.mOptions.TokenWait) self.mTokenDeadline = std::chrono::steady_clock::now() + *self.mOptions.TokenWait;
    // A token request that fails ends the install at once, with its reason, whoever waits.
    service->SetContentTokenFailedCallback([slot](const std::string& reason) {
        auto target = slot.lock();
        if (!target) return;
        // The text is written before the flag is released; PollToken() reads the flag with
        // acquire, so it sees the whole text.
        target->failure = reason;
        target->failed.store(true, std::memory_order_release);
    });
    Log::Info("Installer: installing " + SafeName::Quote(self.mContentId) + " from " + WithoutQuery(self.mDownloadUrl));
    self.mTokenRequest = service->getContentToken(self.mContainer, self.mOptions.EffectivenessTime,
                                                  [slot](std::optional<std::string> token) {
                                                      auto target = slot.lock();
                                                      if (!target) return;
                                                      target->token = std::move(token);
                                                      target->arrived.store(true, std::memory_order_release);
                                                  });
    return installer;
}

// When no job shares the staging directory, the reset at the end removes it on the calling thread,
// which then waits for the disk. A committed directory is kept.
Installer::~Installer() {
    Release();
    mStop.request_stop();
    // Jobs still running keep the staging directory until they return; the last owner removes it.
    mExtraction.Cancel();
    mFinishing.Cancel();
    mStaging.reset();
}

// May be called repeatedly: Poll() does so at each call after the end, and the destructor once
// more.
void Installer::Release() {
    mTokenRequest.Cancel();
    mRequest.reset();
    if (mRegistered) {
        std::lock_guard lock(gRunningMutex);
        gRunning.erase(mContentId);
        mRegistered = false;
    }
}

// CleaningUp does not count, so an install that failed midway reads as finished only after its
// cleanup job has returned.
bool Installer::IsFinished() const {
    return mPhase == InstallPhase::Installed || mPhase == InstallPhase::Failed || mPhase == InstallPhase::Cancelled;
}

// Only records the wish; a later Poll() acts on it, and jobs see the stop token. A commit that has
// already renamed the directory still ends as Installed, and a cleanup after a failure still ends
// as Failed.
void Installer::Cancel() {
    if (IsFinished() || mCancelRequested) return;
    mCancelRequested = true;
    mStop.request_stop();
}

float Installer::Progress() const {
    if (mPhase == InstallPhase::Downloading && mRequest) return mRequest->Progress();
    if (mPhase == InstallPhase::WaitingForToken) return 0.0f;
    if (mPhase == InstallPhase::Failed || mPhase == InstallPhase::Cancelled) return 0.0f;
    // Extraction and finishing have no fraction of their own: once bytes have arrived the bar
    // stays full.
    return mLastReceived > 0 || mPhase == InstallPhase::Installed ? 1.0f : 0.0f;
}

// Live figures while the request exists, then those saved before it was dropped.
std::uint64_t Installer::ReceivedBytes() const { return mRequest ? mRequest->ReceivedBytes() : mLastReceived; }

std::int64_t Installer::ExpectedBytes() const { return mRequest ? mRequest->ExpectedBytes() : mLastExpected; }

// Drops the request and gives up the staging directory, so callers must return right after it.
void Installer::Fail(std::string error) {
    mError = std::move(error);
    Log::Info("Installer: the install of " + SafeName::Quote(mContentId) + " failed: " + mError);
    BeginCleanup(InstallPhase::Failed);
}

// `after` is the final phase, which PollCleanup() sets once the removal has returned.
void Installer::BeginCleanup(InstallPhase after) {
    mTokenRequest.Cancel();
    if (mRequest) {
        mLastReceived = mRequest->ReceivedBytes();
        mLastExpected = mRequest->ExpectedBytes();
        mRequest.reset();
    }
    mAfterCleanup = after;
    mPhase = InstallPhase::CleaningUp;
    if (!mStaging) {
        mCleanup = {};
        return;
    }
    std::shared_ptr<StagingDirectory> staging = std::move(mStaging);
    // Remove() is called outright rather than left to the last owner, because a writeback job may
    // still share the directory.
    auto remove = [staging] { staging->Remove(); };
    mCleanup = RunJob(remove, "remove staging directory");
}

void Installer::StartDownload(const std::string& token) {
    // A package that cannot fit fails as soon as its size is known (or once it has grown past
    // the free space) rather than after filling the disk: the same margin stays free as the
    // extraction keeps, for the rest of the system.
    mSpaceLimit.reset();
    if (const std::optional<std::uint64_t> free = FreeBytes(mStaging->Path())) {
        // With a margin of M bytes, M free is refused and M + 1 free gives a limit of 1 byte; the
        // subtraction below can therefore neither wrap nor give 0.
        if (*free <= PackageRules::kFreeSpaceMarginBytes) {
            Fail("not enough free space: the disk has " + std::to_string(*free) + " bytes free, within the " +
                 std::to_string(PackageRules::kFreeSpaceMarginBytes) + " that stay free");
            return;
        }
        mSpaceLimit = *free - PackageRules::kFreeSpaceMarginBytes;
    }
    const fs::path file = mStaging->Path() / mPaths->Filename;
    mRequest = WebRequest::GetToFile(mDownloadUrl + "?" + token, file.string());
    // The package is installed without a signature: once on https, it never continues over http.
    mRequest->SetRedirectRule(RedirectRule::KeepHttps);
    // Starts from the request's own limits so that the fields not set here keep their values.
    TransferLimits limits = mRequest->Limits();
    if (mSpaceLimit) limits.MaxBodyBytes = *mSpaceLimit;
    const SlowDownloadRule slow = GetSlowDownloadRule();
    // The rule can raise the lowest accepted speed but not lower it: with 1000 in the request and
    // 500 in the rule, 1000 stays. The seconds are taken from the rule as they are.
    limits.LowSpeedBytesPerSecond = std::max(limits.LowSpeedBytesPerSecond, slow.bytesPerSecond);
    limits.LowSpeedSeconds = slow.seconds;
    mRequest->SetLimits(limits);
    mRequest->Send();
    mPhase = InstallPhase::Downloading;
}

void Installer::StartWriteback() {
    // The disk starts writing the package while it still arrives, so that the flush before
    // the rename finds little left to do. One request at a time, one per kWritebackStepBytes.
    const std::uint64_t received = mRequest->ReceivedBytes();
    // Counted from the bytes at the last request, not from fixed marks: with a step of S, a
    // request made at 1.5 S is followed by one at 2.5 S or later. While a job still runs, the next
    // poll tries again.
    if (received < mWritebackAt + kWritebackStepBytes || !mWriteback.IsDone()) return;
    mWritebackAt = received;
    const fs::path file = mStaging->Path() / mPaths->Filename;
    auto writeback = [staging = mStaging, file] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // No error is reported: this only gives the disk a head start, and Commit() flushes every
        // file anyway.
        if (fd < 0) return;
        StartWriteBack(fd);
        ::close(fd);
    };
    mWriteback = RunJob(writeback, "start writeback");
}

void Installer::StartExtraction() {
    const fs::path archive = mStaging->Path() / mPaths->Filename;
    const fs::path dir = mStaging->Path();
    const std::string filename = mPaths->Filename;
    // The job keeps the staging directory: it is removed only once the extraction has returned.
    // The package's limits and the disk's room are asked now: the download has taken its share.
    auto extract = [staging = mStaging, archive, dir, filename, stop = mStop.get_token()]() {
        return ZipExtractor::Extract(archive, dir, PackageRules::ExtractOptions(dir, stop, filename));
    };
    mExtraction = RunJob(extract, "extract package");
    mPhase = InstallPhase::Extracting;
}

// Everything that can still refuse the install runs in this one job, with the commit last.
void Installer::StartFinishing() {
    std::shared_ptr<StagingDirectory> staging = mStaging;
    const fs::path target = mPaths->ContentDir;
    const fs::path package = mStaging->Path() / mPaths->Filename;
    // A movie, and a single photo (a slideshow's or a tour's package that is no zip), are stored
    // as they came: their bytes are all that tells them from a sign-in page or an error body that
    // a network answered with 200, so they must begin like a movie or like a photo.
    const PlayType* row = FindPlayType(mPlayType);
    // A play type without a row, or a zip, gets neither check.
    const bool stored = row && !mPaths->IsZip;
    const bool movie = stored && row->storedCheck == StoredFileCheck::Movie;
    const bool photo = stored && row->storedCheck == StoredFileCheck::Photo;
    auto finish = [staging, target, package, movie, photo, title = mTitle, playType = mPlayType,
                   stop = mStop.get_token()]() {
        // The early returns below set only the error and count on a fresh outcome reading as
        // Failed.
        FinishOutcome outcome;
        if (movie) {
            if (std::optional<std::string> refused = PackageRules::CheckMovieFile(package)) {
                outcome.error = "the package is no movie the player opens: " + *refused;
                return outcome;
            }
        }
        if (photo) {
            if (std::optional<std::string> refused = PackageRules::CheckPhotoFile(package)) {
                outcome.error = "the package, a single photo, is no image the player shows: " + *refused;
                return outcome;
            }
        }
        // The package as it was fetched (its headers may have announced another size), as the
        // file store keeps it.
        std::error_code sizeError;
        const std::unique_ptr<StoredFileReader> stored = StoredFiles().Open(package, sizeError);
        if (!stored) {
            outcome.error = "cannot read the size of the package: " + sizeError.message();
            return outcome;
        }
        const std::uintmax_t packageBytes = stored->Size();
        // Written into the staging directory before the commit, so the flush covers it and the
        // rename brings content and record into place together.
        if (const std::error_code ec = ContentLibrary::WriteRecord(staging->Path(), title, playType, packageBytes)) {
            outcome.error = "cannot write the content's record: " + ec.message();
            return outcome;
        }
        outcome.result = staging->Commit(target, stop, outcome.error);
        return outcome;
    };
    mFinishing = RunJob(finish, "finish install");
    mPhase = InstallPhase::Finishing;
}

// Takes at most one step of the current phase and never waits for a job or the network; the owner
// must keep calling it until it returns true.
bool Installer::Poll() {
    switch (mPhase) {
        case InstallPhase::WaitingForToken: PollToken(); break;
        case InstallPhase::Downloading: PollDownload(); break;
        case InstallPhase::Extracting: PollExtraction(); break;
        case InstallPhase::Finishing: PollFinishing(); break;
        case InstallPhase::CleaningUp: PollCleanup(); break;
        case InstallPhase::Installed:
        case InstallPhase::Failed:
        case InstallPhase::Cancelled: break;
    }
    if (!IsFinished()) {
        if (mOnProgress) mOnProgress(*this);
        return false;
    }
    // Comes before the finish callback, so that the callback can start a new install of the same
    // id.
    Release();
    if (!mFinishReported) {
        // Set before the call, so a Poll() from inside the callback does not report a second time.
        mFinishReported = true;
        if (mOnFinished) mOnFinished(*this);
    }
    return true;
}

void Installer::PollToken() {
    // Checked first, so a token that arrives together with a cancel starts no download.
    if (mCancelRequested) {
        BeginCleanup(InstallPhase::Cancelled);
        return;
    }
    // Looked at before the deadline: a token that has arrived is used even when the poll comes
    // late.
    if (mTokenSlot->arrived.load(std::memory_order_acquire)) {
        mTokenRequest = {};
        std::optional<std::string> token = std::move(mTokenSlot->token);
        if (!token) {
            Fail("the backend sent no download token");
            return;
        }
        StartDownload(*token);
        return;
    }
    if (mTokenSlot->failed.load(std::memory_order_acquire)) {
        mTokenRequest = {};
        Fail("no download token: its request failed: " + mTokenSlot->failure);
        return;
    }
    if (mOptions.TokenWait && std::chrono::steady_clock::now() > mTokenDeadline) {
        Fail("no download token from the backend (its request failed or was not answered)");
    }
}

void Installer::PollDownload() {
    // The abort is sent once; the cleanup waits until the request says it is done.
    if (mCancelRequested && !mAborted) {
        mAborted = true;
        mRequest->Abort();
    }
    if (!mRequest->IsDone()) {
        // A body without a length is cut where the package rules end: no package may be larger.
        if (mRequest->ExpectedBytes() < 0 && mRequest->ReceivedBytes() > PackageRules::kMaxTotalBytes) {
            Fail("the package has no length and grew past the " + std::to_string(PackageRules::kMaxTotalBytes) +
                 " bytes a package may have");
            return;
        }
        StartWriteback();
        return;
    }
    // Must precede the error check, or an aborted request that ends with an error would be
    // reported as a failure.
    if (mCancelRequested) {
        BeginCleanup(InstallPhase::Cancelled);
        return;
    }
    if (mRequest->IsError()) {
        // Recognised by the opening words of the request's error text. If that wording changes,
        // the install still fails, but with the general message below.
        if (mSpaceLimit && mRequest->Error().rfind("the reply is larger than", 0) == 0) {
            Fail("not enough free space: the package does not fit in the " + std::to_string(*mSpaceLimit) +
                 " bytes the disk has free (less the " + std::to_string(PackageRules::kFreeSpaceMarginBytes) +
                 " that stay free)");
            return;
        }
        Fail("the download failed: " + mRequest->Error());
        return;
    }
    // Saved before the request goes, because Progress() and the byte counts read them in the later
    // phases.
    mLastReceived = mRequest->ReceivedBytes();
    mLastExpected = mRequest->ExpectedBytes();
    mRequest.reset();
    if (mPaths->IsZip) {
        StartExtraction();
    } else {
        StartFinishing();
    }
}

void Installer::PollExtraction() {
    if (!mExtraction.IsDone()) return;
    // Comes before the result is looked at, so an extraction that stopped because of the cancel
    // does not count as failed.
    if (mCancelRequested) {
        BeginCleanup(InstallPhase::Cancelled);
        return;
    }
    // Covers a job that itself broke off; an extractor that returned and refused the package is
    // handled below.
    if (!mExtraction.Succeeded()) {
        Fail("the package cannot be extracted: " + mExtraction.Error());
        return;
    }
    const ZipExtractResult& result = mExtraction.Value();
    if (!result.ok) {
        // The extractor's text names the rule and the entry.
        Fail("the package cannot be extracted: " + result.error);
        return;
    }
    mExtraction = {};
    StartFinishing();
}

// Does not look at mCancelRequested: only the commit knows whether the rename came before the
// stop, and its result decides.
void Installer::PollFinishing() {
    if (!mFinishing.IsDone()) return;
    if (!mFinishing.Succeeded()) {
        Fail("the install cannot be finished: " + mFinishing.Error());
        return;
    }
    // A copy, because the job that holds the value is cleared on the next line while the outcome
    // is still needed.
    const FinishOutcome outcome = mFinishing.Value();
    mFinishing = {};
    switch (outcome.result) {
        case StagingDirectory::CommitResult::Committed:
            // Nothing is deleted here, since the directory is committed; the last owner to let go
            // closes the lock.
            mStaging.reset();
            mPhase = InstallPhase::Installed;
            Log::Info("Installer: installed " + SafeName::Quote(mContentId));
            Storage().Persist("install");
            break;
        case StagingDirectory::CommitResult::Cancelled: BeginCleanup(InstallPhase::Cancelled); break;
        case StagingDirectory::CommitResult::Failed: Fail(outcome.error); break;
    }
}

// The job's own success is not asked for: whatever could not be removed is logged by the removal
// and left to a later sweep, and the install ends all the same.
void Installer::PollCleanup() {
    if (!mCleanup.IsDone()) return;
    mCleanup = {};
    mPhase = mAfterCleanup;
    // The staging directory is gone: a browser's storage frees what it held.
    Storage().Persist("cleanup");
    if (mPhase == InstallPhase::Cancelled) Log::Info("Installer: the install of " + SafeName::Quote(mContentId) + " was cancelled");
}

}  // namespace vr360
