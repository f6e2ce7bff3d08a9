/*
 * Runs HTTP transfers on one worker thread through libcurl's multi interface. Submit queues a Job
 * under the mutex, starts the thread for the first one and wakes it; the loop then moves queued
 * jobs into the active map, drives them and hands each result to its completion. The curl
 * callbacks run inside curl_multi_perform: they cut a transfer by returning a failing value and
 * may leave the reason in the Job, where CollectFinished finds it. User completions run with the
 * mutex released, because they may submit again.
 */
#include "engine/net/HttpWorker.h"

#include <curl/curl.h>

#include <strings.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/Log.h"

namespace vr360 {
namespace {

// One transfer from Submit to its completion. curl keeps raw pointers to the Job and its error
// buffer, so it stays at one heap address and only the unique_ptr that owns it moves.
struct Job {
    HttpTransfer transfer;
    std::shared_ptr<HttpTransferHandle> handle;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string ownError;        // why this side cut the transfer (a limit, a refused redirect)
    long lineStatus = 0;         // status of the response whose header lines are arriving
    std::uint64_t bodyBytes = 0;
    bool headersReported = false;
    bool finished = false;

    // The easy handle must be out of the multi handle by now; Complete removes it before the Job
    // goes.
    ~Job() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }

    // Called at the first piece of body, or at completion when there was none, rather than from
    // the header lines. curl does not deliver the body of a redirect it follows, so the caller
    // sees the final response's status and not a 302 on the way.
    void ReportHeaders() {
        if (headersReported) return;
        headersReported = true;
        if (!transfer.OnHeaders) return;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        transfer.OnHeaders(status, length);
    }

    // Runs the completion once (reply path, step 1; see service/CatalogueManager.h); a callback that throws
    // must not take the worker down.
    void Finish(long status, const std::string& error) {
        if (finished) return;
        // Set before the callback runs, so a completion that throws still counts as the one call.
        finished = true;
        if (!transfer.OnDone) return;
        try {
            transfer.OnDone(status, error);
        } catch (const std::exception& e) {
            Log::Error(std::string("HttpWorker: completion failed: ") + e.what());
        } catch (...) {
            Log::Error("HttpWorker: completion failed");
        }
    }
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because strncasecmp gets one length for both views, which need
    // not end in a null character.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // curl passes header lines with their CR LF, which would otherwise become part of the value.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Scheme, host and port of a URL (the port filled in from the scheme when not given).
struct Origin {
    std::string scheme, host, port;
    // Ports are compared as text. OriginOf fills in the default, so an https URL without a port
    // has "443" and equals one that spells out 443.
    bool operator==(const Origin& o) const {
        return EqualsNoCase(scheme, o.scheme) && EqualsNoCase(host, o.host) && port == o.port;
    }
};

// An absent part and a failed read both give an empty string. The text belongs to curl, so it is
// copied and then released with curl_free.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string out = text;
    curl_free(text);
    return out;
}

Origin OriginOf(CURLU* url) {
    return Origin{UrlPart(url, CURLUPART_SCHEME), UrlPart(url, CURLUPART_HOST),
                  UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The text of a refused redirect: its target without the query (which may carry a token).
std::string Refused(CURLU* to, const char* why) {
    const Origin origin = OriginOf(to);
    return "redirect to " + origin.scheme + "://" + origin.host + ":" + origin.port + UrlPart(to, CURLUPART_PATH) +
           " refused: " + why;
}

// curl calls this once for each header line of every response, redirects included. Any return
// value other than the byte count fails the transfer.
size_t HeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    if (job->handle->IsAborted()) return 0;
    const std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        const auto space = line.find(' ');
        // Each status line starts a new response, so the status is replaced on every hop.
        // "HTTP/1.1 302 Found" gives the three characters after the first space, so 302.
        job->lineStatus = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        return bytes;
    }
    const auto colon = line.find(':');
    // The blank line that ends the headers has no colon and passes through here.
    if (colon == std::string_view::npos) return bytes;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    const TransferLimits& limits = job->transfer.Limits;
    // The check happens while the redirect's headers arrive, before curl connects to the next
    // server.
    if (job->transfer.Redirects != RedirectRule::AnyOrigin && job->lineStatus >= 300 && job->lineStatus <= 399 &&
        EqualsNoCase(name, "location")) {
        char* current = nullptr;
        // The effective URL is that of the response now arriving, so in a chain each hop is judged
        // against the one before it, and a relative location resolves against the right URL.
        curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &current);
        job->ownError = RedirectRefusal(current ? current : "", std::string(value), job->transfer.Redirects);
        if (!job->ownError.empty()) return 0;
    } else if (limits.MaxBodyBytes > 0 && job->lineStatus >= 200 && job->lineStatus <= 299 &&
               EqualsNoCase(name, "content-length")) {
        // Refused before the body comes when the server says how much it will send.
        if (std::strtoull(std::string(value).c_str(), nullptr, 10) > limits.MaxBodyBytes) {
            job->ownError = BodyTooLargeError(limits.MaxBodyBytes);
            return 0;
        }
    }
    return bytes;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    if (job->handle->IsAborted()) return 0;
    // Puts OnHeaders before the first OnData; later pieces find it already reported.
    job->ReportHeaders();
    const size_t bytes = size * count;
    const std::uint64_t maxBytes = job->transfer.Limits.MaxBodyBytes;
    // Counted before the piece is handed on, so the piece that crosses the limit never reaches
    // OnData, though earlier ones did. With a limit of 100 bytes, 80 are delivered, then 30 more
    // make 110 and the transfer fails.
    job->bodyBytes += bytes;
    if (maxBytes > 0 && job->bodyBytes > maxBytes) {
        job->ownError = BodyTooLargeError(maxBytes);
        return 0;
    }
    // A refusal by OnData leaves ownError empty, so the completion gets curl's text for a failed
    // write.
    if (job->transfer.OnData && !job->transfer.OnData(std::string_view(data, bytes))) return 0;
    return bytes;
}

// curl calls this also while no data arrives, so an abort is noticed on a stalled transfer. A
// non-zero return makes curl end it.
int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* job = static_cast<Job*>(user);
    if (job->handle->IsAborted()) return 1;
    if (job->transfer.OnProgress && dlNow > 0) job->transfer.OnProgress(dlNow, dlTotal);
    return 0;
}

}  // namespace

std::string RedirectRefusal(const std::string& from, const std::string& location, RedirectRule rule) {
    if (rule == RedirectRule::AnyOrigin) return {};
    CURLU* url = curl_url();
    if (!url) return "redirect refused: out of memory";
    std::string error;
    // An empty or unreadable `from` refuses the redirect, since there is no origin to compare
    // with.
    if (curl_url_set(url, CURLUPART_URL, from.c_str(), 0) != CURLUE_OK) {
        error = "redirect refused: the request's own URL does not parse";
    } else {
        // Read before the next curl_url_set, which overwrites the handle with the redirect's
        // target.
        const Origin origin = OriginOf(url);
        // Setting a URL on a handle that already holds one resolves a relative location: "c"
        // against the path /a/b becomes /a/c. The flag lets schemes unknown to curl parse, so the
        // rule below judges them.
        if (curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
            error = "redirect to \"" + location + "\" refused: not a URL";
        } else if (rule == RedirectRule::SameOrigin && !(OriginOf(url) == origin)) {
            error = Refused(url, "a request that carries the application key is redirected only to its own scheme, "
                                 "host and port");
        } else if (rule == RedirectRule::KeepHttps && EqualsNoCase(origin.scheme, "https") &&
                   !EqualsNoCase(OriginOf(url).scheme, "https")) {
            error = Refused(url, "a download over https is never continued over http (a downgrade)");
        }
    }
    curl_url_cleanup(url);
    return error;
}

struct HttpWorker::Impl {
    std::mutex mutex;                            // guards pending, stopping and the thread's start
    std::vector<std::unique_ptr<Job>> pending;
    bool stopping = false;
    CURLM* multi = nullptr;                      // made and freed with the Impl
    std::unordered_map<CURL*, std::unique_ptr<Job>> active;  // worker thread only
    std::thread thread;

    // curl copies the option strings, but not the header list, the error buffer or the Job
    // pointers, so those must last until the transfer leaves the multi handle. False means that no
    // easy handle could be made.
    bool Setup(Job& job) {
        job.easy = curl_easy_init();
        if (!job.easy) return false;
        const HttpTransfer& t = job.transfer;
        CURL* e = job.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.Url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for time-outs, which would not be sound in a process
        // with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HeaderLine);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
        const TransferLimits& limits = t.Limits;
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.ConnectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits.LowSpeedBytesPerSecond);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits.LowSpeedSeconds);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.TotalTimeoutMs);
        // With MaxRedirects at 0 nothing is followed, and a 3xx response completes like any other.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, limits.MaxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.MaxRedirects);
        // Progress is off by default in curl; without this line the Progress callback would never
        // run.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &job);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
        for (const std::string& header : t.Headers) job.headers = curl_slist_append(job.headers, header.c_str());
        if (job.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
        if (t.Method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        } else if (t.Method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.Method.c_str());
        }
        // A POST comes here even with an empty body, because curl would otherwise ask its read
        // callback for the data.
        if (t.SendBody || !t.Body.empty() || t.Method == "POST") {
            // The size must be set before the copy: curl then copies that many bytes instead of
            // stopping at the first zero byte.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.Body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, t.Body.c_str());
            // Setting post fields turns the request into a POST, so the method name is put back. A
            // GET with a body depends on this, as the branch above leaves GET out.
            if (t.Method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.Method.c_str());
        }
        return true;
    }

    void StartPending() {
        std::vector<std::unique_ptr<Job>> jobs;
        {
            std::lock_guard lock(mutex);
            // The queue is taken in one swap so that the completions below run unlocked; one that
            // calls Submit would otherwise deadlock on this mutex.
            jobs.swap(pending);
        }
        for (auto& job : jobs) {
            // A transfer aborted while still queued ends here without touching the network.
            if (job->handle->IsAborted()) {
                job->Finish(0, "aborted");
                continue;
            }
            if (!Setup(*job) || curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
                job->Finish(0, "could not start the transfer");
                continue;
            }
            CURL* easy = job->easy;
            active.emplace(easy, std::move(job));
        }
    }

    // Takes the job out of the map and the multi handle before its completion runs. The Job, its
    // callbacks and its easy handle are freed on return, after the completion. A handle that is
    // not active is ignored.
    void Complete(CURL* easy, long status, const std::string& error) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<Job> job = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
        job->Finish(status, error);
    }

    void DropAborted() {
        // Collected first, because Complete erases from the map that the loop walks.
        std::vector<CURL*> aborted;
        for (auto& [easy, job] : active)
            if (job->handle->IsAborted()) aborted.push_back(easy);
        for (CURL* easy : aborted) Complete(easy, 0, "aborted");
    }

    void CollectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            auto it = active.find(easy);
            if (it == active.end()) continue;
            Job& job = *it->second;
            // Read before Complete, since removing the handle from the multi handle invalidates
            // the message.
            const CURLcode code = msg->data.result;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            std::string error;
            if (code != CURLE_OK) {
                // A failed transfer reports 0 even when a response had arrived: a 200 whose body
                // passes the limit ends with status 0 and the limit's text.
                status = 0;
                // This side's reason comes first, because curl knows only that a callback refused
                // the data.
                if (!job.ownError.empty()) {
                    error = job.ownError;
                } else if (job.handle->IsAborted()) {
                    error = "aborted";
                } else {
                    error = job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(code);
                }
            } else {
                // A response without a body, such as a 204, never reached WriteBody, so its
                // headers are reported here, ahead of OnDone.
                job.ReportHeaders();
            }
            Complete(easy, status, error);
        }
    }

    // The thread holds a reference to the Impl, so this runs after Run has emptied the active map,
    // or when no thread was ever started.
    ~Impl() {
        if (multi) curl_multi_cleanup(multi);
    }

    void Run() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
            }
            StartPending();
            DropAborted();
            int running = 0;
            curl_multi_perform(multi, &running);
            CollectFinished();
            // Sleeps up to a second unless a socket, a curl timer or curl_multi_wakeup ends it
            // sooner. A wake-up sent before the poll begins is kept and ends that poll at once, so
            // a Submit or Abort between the steps above is not missed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutdown: every transfer still known gets its one completion.
        StartPending();
        // Submit refuses work once stopping is set, so the StartPending above was the last to find
        // any.
        std::vector<CURL*> left;
        for (auto& [easy, job] : active) left.push_back(easy);
        for (CURL* easy : left) Complete(easy, 0, "shutting down");
    }
};

namespace {
// libcurl's process-wide set-up, once, before any multi handle exists; never undone (a later
// engine's worker needs it again, and curl_global_cleanup is not safe while another runs).
void InitCurlOnce() {
    // A function-local static is initialised once even when several threads arrive together.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}
}  // namespace

std::shared_ptr<HttpBackend> MakeHttpBackend() { return std::make_shared<HttpWorker>(); }

HttpWorker::HttpWorker() : mImpl(std::make_shared<Impl>()) {
    // Completions may log while the worker shuts down, so the log must outlive it: touching it
    // here constructs it first, and statics are destroyed in reverse order.
    (void)Log::Contains("");
    InitCurlOnce();
    mImpl->multi = curl_multi_init();
}

HttpWorker::~HttpWorker() {
    std::thread thread;
    {
        std::lock_guard lock(mImpl->mutex);
        mImpl->stopping = true;
        // Moved out so that the Impl is left without a joinable thread; destroying one would
        // terminate the program.
        thread = std::move(mImpl->thread);
    }
    // Ends the poll now, so that the loop sees stopping without waiting out the second.
    curl_multi_wakeup(mImpl->multi);
    if (thread.joinable()) {
        // A completion may hold the worker's last owner (a client kept alive by its own reply's
        // callback): the worker then goes on its own thread, which cannot join itself. It ends
        // by itself once that completion returns (it holds the Impl until then).
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

std::shared_ptr<HttpTransferHandle> HttpWorker::Submit(HttpTransfer transfer) {
    // The handle holds the Impl weakly: keeping a handle does not keep the worker's state alive,
    // and an abort after it has gone wakes nothing.
    std::weak_ptr<Impl> weak = mImpl;
    auto handle = std::make_shared<HttpTransferHandle>([weak] {
        if (auto impl = weak.lock()) curl_multi_wakeup(impl->multi);
    });
    auto job = std::make_unique<Job>();
    job->transfer = std::move(transfer);
    job->handle = handle;
    bool accepted = true;
    {
        std::lock_guard lock(mImpl->mutex);
        if (mImpl->stopping) {
            accepted = false;
        } else {
            mImpl->pending.push_back(std::move(job));
            // Checked under the lock, so two first calls cannot start two threads. The lambda's
            // shared pointer keeps the Impl alive until Run returns.
            if (!mImpl->thread.joinable()) {
                mImpl->thread = std::thread([impl = mImpl] { impl->Run(); });
            }
        }
    }
    // The job was not queued, so it is still owned here; its completion runs after the lock is
    // released.
    if (!accepted) {
        job->Finish(0, "shutting down");
        return handle;
    }
    curl_multi_wakeup(mImpl->multi);
    return handle;
}

}  // namespace vr360
