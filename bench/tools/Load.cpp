// vr360-bench-load URL CLIENTS REQUESTS
// CLIENTS keep-alive clients (one thread and one connection each, reused) fetch URL until
// REQUESTS replies have arrived in all. Prints "wall_s max_request_ms bytes failures".
// Loopback only, and bounded: each request has a 60 s limit, the whole run REQUESTS requests and
// 180 s (requests not started by then count as failures).
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// libcurl takes a return value other than the size offered as a write error and aborts the
// transfer, so the full size is returned although the data is dropped. The counter belongs to the
// calling thread and needs no lock.
std::size_t Discard(char*, std::size_t size, std::size_t count, void* bytes) {
    *static_cast<std::size_t*>(bytes) += size * count;
    return size * count;
}

constexpr auto kRunLimit = std::chrono::seconds(180);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vr360-bench-load URL CLIENTS REQUESTS\n");
        return 2;
    }
    const std::string url = argv[1];
    if (url.rfind("http://127.0.0.1:", 0) != 0) {
        std::fprintf(stderr, "vr360-bench-load: only http://127.0.0.1:PORT/ URLs\n");
        return 2;
    }
    // Text that is not a number reads as 0 and is raised to 1.
    const int clients = std::clamp(std::atoi(argv[2]), 1, 256);
    const long requests = std::clamp(std::atol(argv[3]), 1L, 100000L);
    // Done before the threads start, so that no client triggers libcurl's global set-up itself.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atomic<long> next{0};
    std::atomic<long> failures{0};
    std::atomic<std::size_t> total{0};
    std::mutex mutex;
    double maxMs = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // Captures by reference, which holds because every thread is joined before these locals go
        // out of scope. Each thread keeps one handle for all its requests, and that is what lets
        // the connection be reused.
        threads.emplace_back([&] {
            CURL* curl = curl_easy_init();
            std::size_t bytes = 0;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
            // Keeps libcurl from using signals for timeouts, which do not work well with several
            // threads.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            double worst = 0;
            // Each pass claims one number. With 3 requests and 4 clients, 0, 1 and 2 are fetched,
            // and each thread stops at its first number of 3 or more. A failed request is not
            // retried.
            while (next.fetch_add(1) < requests) {
                // Past the limit the loop goes on claiming numbers without fetching, so the
                // remaining requests are counted as failures and the threads soon finish.
                if (std::chrono::steady_clock::now() - start > kRunLimit) {
                    ++failures;
                    continue;
                }
                const auto t0 = std::chrono::steady_clock::now();
                long status = 0;
                // The status is read only after a successful transfer. A 404 is a failure here,
                // though its body still counts in the bytes.
                if (curl_easy_perform(curl) != CURLE_OK ||
                    (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), status != 200)) {
                    ++failures;
                }
                // Failed requests count towards the longest time too, so a timeout shows up as
                // about 60000 ms.
                worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            total += bytes;
            curl_easy_cleanup(curl);
            // The sums are atomic, but the maximum is a separate read and write of a plain double,
            // so it needs the lock.
            std::lock_guard lock(mutex);
            maxMs = std::max(maxMs, worst);
        });
    }
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %.3f %zu %ld\n", wall, maxMs, total.load(), failures.load());
    curl_global_cleanup();
    return failures.load() == 0 ? 0 : 1;
}
