// WebRequest and RestClient against the real vr360-server (files) and a loopback server that
// streams without end (abort).

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/net/RestClient.h"
#include "engine/net/WebRequest.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::ServerProcess;

// Downloads known bytes over HTTP and checks what a request reports while it runs, when it ends
// and when it is cut off. The fixture shares one server process and one payload among its tests,
// while the abort and callback tests each start a loopback server of their own. A request is
// created, sent, then polled until done, and its text, error and status are read after that.
// RestClient reports through a callback on another thread, so those tests hand results over with
// atomics.
std::string RandomBytes(std::size_t n) {
    // The fixed seed gives the same bytes on each run, so a mismatch can be reproduced. The cast
    // keeps the low eight bits of each number.
    std::mt19937 random(42);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty string, so it shows up as a content mismatch.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WebRequestTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        // The string is static and outlives one run of the suite, so a repeated run in the same
        // process must not inherit an old error.
        setupError.clear();
        dir = new test::ScratchDir();
        // The size is 3,145,745 bytes. It is odd, so a transfer in chunks of an even size cannot
        // end on a full chunk.
        payload = new std::string(RandomBytes(3 * 1024 * 1024 + 17));
        dir->Write("media/big.bin", *payload);
        dir->Write("media/small.txt", "hello");
        dir->Write("catalogue.json", R"({"channels":[{"channel_id":"1","thumbnail_url":"media/small.txt",
            "contents":[{"content_id":"1","streaming_url":"media/big.bin"}]}]})");
        server = new ServerProcess();
        if (!server->Start(dir->Path())) setupError = "the server did not start: " + server->Error();
    }
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to use a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }
    static void TearDownTestSuite() {
        // The server goes before the directory it was started on. Deleting a pointer that is still
        // null does nothing, so a set-up that stopped early can be torn down too.
        delete server;
        delete dir;
        delete payload;
    }
    static std::string Url(const std::string& path) { return server->BaseUrl() + path; }

    static bool WaitDone(const WebRequest& request) {
        return test::WaitUntil([&] { return request.IsDone(); });
    }

    // These are pointers so that the objects are built when the suite starts, not during static
    // initialisation. SetUpTestSuite creates them and TearDownTestSuite owns their end.
    static inline test::ScratchDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string* payload = nullptr;
    static inline std::string setupError;
};

TEST_F(WebRequestTest, ProgressRisesToOneAndBodyIsExact) {
    auto request = WebRequest::Get(Url("files/media/big.bin"));
    EXPECT_EQ(request->Progress(), 0.0f);
    request->Send();
    float last = 0.0f;
    bool monotonic = true;
    for (;;) {
        // Read before asking whether it is done: a value read while the request was not yet done
        // is below 1 (the request may finish between the two reads, never the other way round).
        const float p = request->Progress();
        // On the pass that finds the request done, p is dropped unchecked: it may already be 1.0,
        // which the check below would reject.
        if (request->IsDone()) break;
        if (p < last) monotonic = false;
        last = p;
        EXPECT_LT(p, 1.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(monotonic);
    EXPECT_FALSE(request->IsError()) << request->Error();
    EXPECT_EQ(request->Progress(), 1.0f);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->ReceivedBytes(), payload->size());
    EXPECT_EQ(request->Text(), *payload);
}

TEST_F(WebRequestTest, StreamingToFileGivesTheExactBytes) {
    test::ScratchDir out;
    const auto path = out.Path() / "pkg.bin";
    auto request = WebRequest::GetToFile(Url("files/media/big.bin"), path.string());
    request->Send();
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_FALSE(request->IsError()) << request->Error();
    // The body went to the file, so nothing may be held in memory as well.
    EXPECT_TRUE(request->Data().empty());
    EXPECT_EQ(ReadAll(path), *payload);
}

TEST_F(WebRequestTest, HttpErrorStatusIsAnErrorWithText) {
    test::ScratchDir out;
    const auto path = out.Path() / "missing.bin";
    auto toMemory = WebRequest::Get(Url("files/media/none.bin"));
    auto toFile = WebRequest::GetToFile(Url("files/media/none.bin"), path.string());
    toMemory->Send();
    toFile->Send();
    ASSERT_TRUE(WaitDone(*toMemory));
    ASSERT_TRUE(WaitDone(*toFile));
    // The loop borrows raw pointers, and the owners above outlive it. Both kinds of request must
    // report the failure alike, with progress left at 0 although the server answered.
    for (const WebRequest* r : {toMemory.get(), toFile.get()}) {
        EXPECT_TRUE(r->IsError());
        EXPECT_EQ(r->ResponseCode(), 404);
        EXPECT_EQ(r->Error(), "HTTP error 404");
        EXPECT_EQ(r->Progress(), 0.0f);
    }
    EXPECT_TRUE(toMemory->Data().empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "an error page is not written as the body";
}

TEST_F(WebRequestTest, UnreachableHostAndForeignSchemeAreErrors) {
    auto closed = WebRequest::Get("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x");
    auto scheme = WebRequest::Get("ftp://127.0.0.1/x");
    closed->Send();
    scheme->Send();
    ASSERT_TRUE(WaitDone(*closed));
    ASSERT_TRUE(WaitDone(*scheme));
    EXPECT_TRUE(closed->IsError());
    EXPECT_FALSE(closed->Error().empty());
    // No HTTP answer came, so there is no status to report. Code 0 tells this case from a 404,
    // where the server did reply.
    EXPECT_EQ(closed->ResponseCode(), 0);
    EXPECT_TRUE(scheme->IsError());
}

TEST(WebRequestAbortTest, AbortStopsALargeTransferPromptly) {
    test::FixedReplyServer server;
    test::ScratchDir out;
    const auto path = out.Path() / "endless.bin";
    auto request = WebRequest::GetToFile(server.BaseUrl() + "endless", path.string());
    request->Send();
    // Waiting for more than 65,536 bytes makes sure that the abort hits a transfer already under
    // way, with part of the body received.
    ASSERT_TRUE(test::WaitUntil([&] { return request->ReceivedBytes() > 64 * 1024; }));
    EXPECT_GT(request->Progress(), 0.0f);
    const auto start = std::chrono::steady_clock::now();
    request->Abort();
    // The two limits differ in role: 2 seconds ends the wait, 1 second is the requirement. A stop
    // after 1.5 seconds passes this line and fails the next.
    ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }, std::chrono::seconds(2)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(request->IsError());
    EXPECT_EQ(request->Error(), "aborted");
    EXPECT_LT(request->ReceivedBytes(), std::uint64_t{1} << 30);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a cut transfer leaves no file";
    // The server sees the connection go.
    EXPECT_TRUE(test::WaitUntil([&] { return server.EndlessStopped.load(); }, std::chrono::seconds(5)));
}

TEST(WebRequestAbortTest, DestroyingAPendingRequestAbortsIt) {
    test::FixedReplyServer server;
    {
        // The inner scope ends while the endless reply is still running, so the request's
        // destructor has to stop it. The server is declared outside and is still there to record
        // that the connection ended.
        auto request = WebRequest::Get(server.BaseUrl() + "endless");
        request->Send();
        ASSERT_TRUE(test::WaitUntil([&] { return request->ReceivedBytes() > 0; }));
    }
    EXPECT_TRUE(test::WaitUntil([&] { return server.EndlessStopped.load(); }, std::chrono::seconds(5)));
}

TEST(RestClientTest, FailureWithoutResponseIsStatusZeroAndEmptyBody) {
    RestClient client("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/");
    std::atomic<int> calls{0};
    RestResponse got;
    // The handle is declared after the variables the callback captures by reference, so it is
    // destroyed before them.
    RequestHandle request = client.ExecuteAsync(RestRequest("api/x", RestMethod::Get), [&](const RestResponse& r) {
        got = r;
        // The plain write to got comes first and the release increment publishes it. Once the
        // acquire load below sees 1, the test thread can read got without a race.
        calls.fetch_add(1, std::memory_order_release);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return calls.load(std::memory_order_acquire) == 1; }));
    EXPECT_EQ(got.StatusCode, 0);
    EXPECT_TRUE(got.Content.empty());
    EXPECT_FALSE(got.ErrorMessage.empty());
}

TEST(RestClientTest, CallbackRunsOnTheHttpThread) {
    test::FixedReplyServer server;
    server.SetReply(200, "{}");
    RestClient client(server.BaseUrl());
    std::atomic<bool> done{false};
    // A default-constructed id stands for no thread and would differ from this one even if the
    // callback never ran. The asserted wait on done is what gives the last comparison its meaning.
    std::thread::id callbackThread;
    RequestHandle request = client.ExecuteAsync(RestRequest("x", RestMethod::Get), [&](const RestResponse&) {
        callbackThread = std::this_thread::get_id();
        done.store(true, std::memory_order_release);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return done.load(std::memory_order_acquire); }));
    EXPECT_NE(callbackThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace vr360
