// vr360-server against hostile peers on loopback: forged log lines, hostile titles in the
// command-line tables, token lifetimes, request size limits, Range forms as curl -r sends them,
// a catalogue that blocks on open, and slow clients from other loopback addresses.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/CatalogueCommands.h"
#include "server/BlobToken.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::ServerProcess;
using Clock = std::chrono::steady_clock;

const char* kCatalogue = R"({"channels": [
  {"channel_id": "1", "title": "Red\u001b[31mALERT\u001b[0m\rOverwritten", "summary": "bell\u0007", "disp_order": "1",
   "contents": [
     {"content_id": "10", "channel_id": "1", "title": "Esc\u001b]0;title\u0007 x\u009b2J", "disp_order": "1",
      "play_type": "picture", "author": "CR\rLF\nTab\t", "container": "c", "download_url": "p/a.zip",
      "thumbnail_url": "thumbs/ten.jpg"}]}
]})";

// A loopback TCP connection from `source` (127.0.0.x) to the server; -1 when it cannot connect.
int Connect(const std::string& source, int port) {
    // Close-on-exec keeps this socket out of programs started later. An inherited copy would hold
    // the connection open after the test has closed its own.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// MSG_NOSIGNAL makes a send to a closed connection return an error; without it SIGPIPE would end
// the test process. True means that one send took the whole text. Callers here ignore the result,
// as the server may well close while they are still sending.
bool SendText(int s, const std::string& text) {
    return ::send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// What the peer sends until it closes or `limit` passes; `closed` tells which.
std::string ReadReply(int s, std::chrono::milliseconds limit, bool* closed = nullptr) {
    std::string out;
    const auto end = Clock::now() + limit;
    if (closed) *closed = false;
    while (Clock::now() < end) {
        pollfd p{s, POLLIN, 0};
        // The deadline can pass between the loop's test and this line. The max below then gives
        // poll 1 ms, as a negative timeout would make it wait without end.
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative value an error such as a reset. Both count as
        // closed by the peer.
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// "HTTP/1.1 " has 9 characters and the status 3, hence the minimum of 12. For "HTTP/1.1 413 ..."
// atoi starts at index 9 and stops at the space, giving 413. An empty or foreign reply gives 0,
// which no test expects.
int StatusOf(const std::string& reply) {
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
    return std::atoi(reply.c_str() + 9);
}

// The tests of this fixture share one server with default limits and leave its directory as it is.
// Tests that need other options, or that replace the catalogue, start a server of their own.
class ServerFaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new test::ScratchDir();
        dir->Write("catalogue.json", kCatalogue);
        dir->Write("thumbs/ten.jpg", "0123456789");
        server = new ServerProcess();
        ASSERT_TRUE(server->Start(dir->Path())) << server->Error();
    }
    static void TearDownTestSuite() {
        delete server;
        delete dir;
    }
    static httplib::Client Http() {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_keep_alive(false);
        // A server that stalls makes the request fail after five seconds, so the test reports it
        // and does not hang.
        client.set_read_timeout(5, 0);
        return client;
    }
    static inline test::ScratchDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
};

TEST_F(ServerFaultsTest, DecodedControlCharactersCannotForgeLogLines) {
    auto client = Http();
    // /blobs/ paths are logged as they were asked, without their query (which holds the token).
    const std::vector<std::string> targets = {"/blobs/c/a%0a[info]%20GET%20/forged%20200%201%20bytes",
                                              "/blobs/c/b%0d%1b[2Jforged%0a", "/files/c%0aforged", "/api/x%0a%0dforged"};
    for (const std::string& target : targets) {
        auto res = client.Get(target);
        ASSERT_TRUE(res) << target;
    }
    // Each reply's line is written once its reply is sent, not necessarily in the order asked.
    for (const char* logged : {"/blobs/c/a", "/blobs/c/b", "/files/c", "/api/x"}) ASSERT_TRUE(server->WaitForLog(logged)) << logged;
    std::istringstream log(server->StderrText());
    std::size_t forgedLines = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find("forged") == std::string::npos) continue;
        ++forgedLines;
        // Each request stays on its own line, with its control characters shown, not acted on.
        EXPECT_TRUE(line.rfind("[info] GET /blobs/c/", 0) == 0 || line.rfind("[info] GET /files/", 0) == 0 ||
                    line.rfind("[info] GET /api/", 0) == 0)
            << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
    }
    EXPECT_EQ(forgedLines, targets.size());
    EXPECT_NE(server->StderrText().find("GET /blobs/c/a%0a[info]%20GET%20/forged"), std::string::npos);
}

// Runs the command in this process and returns what it prints. The old stream buffers go back
// before the local streams are destroyed; otherwise std::cout and std::cerr would point to dead
// buffers.
std::string RunTable(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = RunCatalogueCommand(args);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    EXPECT_EQ(code, 0) << err.str();
    return out.str();
}

TEST_F(ServerFaultsTest, TablesShowControlCharactersEscaped) {
    const std::vector<std::string> backend = {"--backend", server->BaseUrl(), "--app-key", server->AppKey()};
    std::vector<std::string> channels = {"channels"};
    channels.insert(channels.end(), backend.begin(), backend.end());
    std::vector<std::string> contents = {"contents", "1"};
    contents.insert(contents.end(), backend.begin(), backend.end());
    for (const auto& args : {channels, contents}) {
        const std::string out = RunTable(args);
        std::size_t lines = 0;
        // Reading the bytes as unsigned matters: where char is signed, UTF-8 bytes from 0x80 up
        // would be negative and fail the check for 0x20.
        for (unsigned char c : out) {
            if (c == '\n') ++lines;
            else EXPECT_TRUE(c >= 0x20 && c != 0x7f) << args[0] << ": raw control byte " << int(c) << " in\n" << out;
        }
        EXPECT_EQ(lines, 2u) << out;  // the header and one row: no line break from the data
        EXPECT_NE(out.find("\\x1b"), std::string::npos) << out;
    }
    EXPECT_NE(RunTable(channels).find("Red\\x1b[31mALERT\\x1b[0m\\x0dOverwritten"), std::string::npos);
    // The C1 control U+009B (a CSI on some terminals) is escaped too; other UTF-8 stays.
    EXPECT_NE(RunTable(contents).find("x\\u009b2J"), std::string::npos);
}

TEST(CatalogueCommandFailureTest, ServerTextInAFailureMessageIsEscaped) {
    test::FixedReplyServer peer;
    // The two bodies reach the error message by different ways. The first is valid JSON whose
    // status decodes to control characters; the second is not JSON and carries the raw bytes
    // itself.
    for (const char* body : {R"({"status":"\u001b[2J\rNG"})", "\x1b[2J\r<html>"}) {
        peer.SetReply(200, body);
        std::ostringstream out;
        std::ostringstream err;
        auto* oldOut = std::cout.rdbuf(out.rdbuf());
        auto* oldErr = std::cerr.rdbuf(err.rdbuf());
        const int code = RunCatalogueCommand({"channels", "--backend", peer.BaseUrl(), "--app-key", "k"});
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        EXPECT_EQ(code, 1);
        // An empty message would pass the two searches below without showing anything.
        EXPECT_FALSE(err.str().empty());
        EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find('\r'), std::string::npos) << err.str();
    }
}

TEST_F(ServerFaultsTest, TokenLifetimeIsCappedAndTheReplySaysWhatWasGranted) {
    auto client = Http();
    const httplib::Headers key = {{"X-MOBILE-APPLICATION", server->AppKey()}};
    struct Case {
        const char* am;
        std::int64_t grantedMs;
    };
    // The first lifetime is below the cap and is granted as asked; the others are cut to
    // 86,400,000 ms, which is 24 hours. The last is the largest 64-bit value, so adding the
    // current time to it before the cut would overflow.
    for (const Case& c : {Case{"60000", 60000}, Case{"100000000000000", 86400000}, Case{"9223372036854775807", 86400000}}) {
        // Reading the clock before the request and again after the reply brackets the moment of
        // signing, so the expiry must lie between the two readings, each plus the granted time.
        const std::int64_t before = server::BlobTokenSigner::NowMs();
        auto res = client.Get(std::string("/api/blobsas?cn=c&am=") + c.am, key);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << c.am << ": " << res->body;
        auto body = nlohmann::json::parse(res->body);
        ASSERT_TRUE(body["token"].is_string());
        const std::string token = body["token"];
        // The token starts "se=<digits>&". With '&' at index 7, for example, substr(3, 4) takes
        // the four digits between.
        const std::int64_t se = std::stoll(token.substr(3, token.find('&') - 3));
        EXPECT_GE(se, before + c.grantedMs) << c.am;
        EXPECT_LE(se, server::BlobTokenSigner::NowMs() + c.grantedMs) << c.am;
        EXPECT_EQ(body["expires_ms"], se) << res->body;
        EXPECT_EQ(body["granted_ms"], c.grantedMs) << res->body;
    }
}

TEST(ServerTokenLimitTest, MaxTokenSecondsOptionSetsTheCap) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path(), {"--max-token-seconds", "2"})) << server.Error();
    httplib::Client client("127.0.0.1", server.Port());
    auto res = client.Get("/api/blobsas?cn=c&am=60000", {{"X-MOBILE-APPLICATION", server.AppKey()}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    // The option is in seconds and the reply in milliseconds: 60000 ms were asked for, and the cap
    // of 2 s grants 2000. A cap of 0 is refused at the start with exit code 2.
    EXPECT_EQ(nlohmann::json::parse(res->body)["granted_ms"], 2000);
    std::string err;
    EXPECT_EQ(ServerProcess::RunToExit({"serve", dir.Path().string(), "--app-key", "k", "--max-token-seconds", "0"}, err), 2);
}

TEST_F(ServerFaultsTest, RequestHeadsAndBodiesHaveLimits) {
    const std::string key = std::string("X-MOBILE-APPLICATION: ") + server->AppKey() + "\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 200; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    struct Case {
        const char* name;
        std::string head;
        int status;
    };
    // The order of the checks shows in the statuses: the same announced body gives 413 with the
    // key and 401 without it, while /files/ needs no key and gives 413 at once. The 431 cases
    // stretch the head in three ways: 200 short headers, one header of 20,000 letters, and 80
    // headers of 1,000 letters each, over 80,000 bytes together.
    const std::vector<Case> cases = {
        // A body announced at 512 MB is refused at its head, before a byte of it is read.
        {"big body with key", "POST /api/channels HTTP/1.1\r\nHost: h\r\n" + key + "Content-Length: 536870912\r\n\r\n", 413},
        {"chunked body", "PUT /files/x HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
        {"body on GET", "GET /api/channels HTTP/1.1\r\nHost: h\r\n" + key + "Content-Length: 5\r\n\r\n", 413},
        // Without the key an API request is refused before anything else.
        {"body without key", "POST /api/channels HTTP/1.1\r\nHost: h\r\nContent-Length: 536870912\r\n\r\n", 401},
        {"many headers", "GET /api/channels HTTP/1.1\r\nHost: h\r\n" + key + manyHeaders + "\r\n", 431},
        {"long header", "GET /files/x HTTP/1.1\r\nHost: h\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"huge head", "GET /files/x HTTP/1.1\r\nHost: h\r\n" + std::string(300, ' ') + "\r\n" +
                          [] { std::string s; for (int i = 0; i < 80; ++i) s += "X-" + std::to_string(i) + ": " + std::string(1000, 'b') + "\r\n"; return s; }() + "\r\n", 431},
        {"empty body is fine", "GET /api/channels HTTP/1.1\r\nHost: h\r\n" + key + "Content-Length: 0\r\nConnection: close\r\n\r\n", 200},
    };
    for (const Case& c : cases) {
        // A raw socket sends the head exactly as written, including a Content-Length with no body
        // after it.
        const int s = Connect("127.0.0.1", server->Port());
        ASSERT_GE(s, 0);
        SendText(s, c.head);
        // Reading goes on until the server closes or three seconds pass. The case that succeeds
        // asks for Connection: close, so that it does not use up the whole limit.
        const std::string reply = ReadReply(s, std::chrono::seconds(3));
        ::close(s);
        EXPECT_EQ(StatusOf(reply), c.status) << c.name << ": " << reply.substr(0, 200);
    }
}

TEST_F(ServerFaultsTest, PipelinedRequestsOnOneConnectionAreAllAnswered) {
    // Heads are read ahead of httplib; bytes of the next request read with one head must stay.
    const std::string key = std::string("X-MOBILE-APPLICATION: ") + server->AppKey() + "\r\n";
    const int s = Connect("127.0.0.1", server->Port());
    ASSERT_GE(s, 0);
    // All three requests leave in one send. HTTP/1.1 keeps the connection open after the first
    // two, and the third asks to close it, which ends ReadReply before its limit.
    SendText(s, "GET /api/channels HTTP/1.1\r\nHost: h\r\n" + key + "\r\nGET /files/thumbs/ten.jpg HTTP/1.1\r\nHost: h\r\n\r\n"
                "GET /files/thumbs/ten.jpg HTTP/1.1\r\nHost: h\r\nRange: bytes=2-3\r\nConnection: close\r\n\r\n");
    const std::string replies = ReadReply(s, std::chrono::seconds(5));
    ::close(s);
    std::size_t count = 0;
    for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1)) ++count;
    EXPECT_EQ(count, 3u) << replies;
    EXPECT_NE(replies.find("\"status\":\"OK\""), std::string::npos);
    EXPECT_NE(replies.find("\r\n\r\n0123456789"), std::string::npos);
    // The last reply is the range 2-3 of the digits file, so the whole stream must end in "23".
    // Lost or shifted bytes between the requests would break this or the count.
    EXPECT_EQ(replies.substr(replies.size() - 2), "23");
}

// The status stays 0 when the transfer itself fails, which differs from every status a case
// expects.
struct CurlReply {
    long status = 0;
    std::string body;
    std::string contentRange;
};

// libcurl may deliver the body in several pieces, so each is appended. Returning anything but the
// number of bytes received would make it abort the transfer.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl calls this once for each header line, line end included. Header names ignore case, so
// the start of the line is compared in lower case. "Content-Range: bytes 0-3/10" with its line end
// is stored as "bytes 0-3/10".
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* out) {
    std::string line(data, size * count);
    const std::string name = "content-range:";
    std::string lower = line.substr(0, std::min(line.size(), name.size()));
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == name) {
        std::string value = line.substr(name.size());
        value.erase(0, value.find_first_not_of(' '));
        // For a value with nothing but blanks the search gives npos, and npos + 1 is 0, so the
        // erase empties the string.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        *static_cast<std::string*>(out) = value;
    }
    return size * count;
}

// A GET with the range argument as `curl -r RANGE` gives it (CURLOPT_RANGE).
CurlReply CurlRange(const std::string& url, const std::string& range) {
    CurlReply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.contentRange);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // The callbacks write straight into reply while this call runs, so reply has to live until it
    // returns.
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

TEST_F(ServerFaultsTest, EveryRangeFormAsCurlSendsIt) {
    std::string manyRanges;
    // Joins 700 copies of "0-9" with commas into a header value of 2,799 characters. Answered
    // range by range it would send the ten bytes 700 times.
    for (int i = 0; i < 700; ++i) manyRanges += (i ? "," : "") + std::string("0-9");
    struct Case {
        std::string range;
        long status;
        std::string body;
        std::string contentRange;
    };
    // Edges of a ten-byte file: 9-9 is the last byte, 10- starts just past it and gives 416, and
    // -0 asks for no bytes and gives 416 as well.
    const std::vector<Case> cases = {
        {"0-3", 206, "0123", "bytes 0-3/10"},
        {"4-4", 206, "4", "bytes 4-4/10"},
        {"7-", 206, "789", "bytes 7-9/10"},
        {"0-", 206, "0123456789", "bytes 0-9/10"},
        {"-3", 206, "789", "bytes 7-9/10"},
        {"-10", 206, "0123456789", "bytes 0-9/10"},
        {"-25", 206, "0123456789", "bytes 0-9/10"},  // a suffix longer than the file is all of it
        {"8-100", 206, "89", "bytes 8-9/10"},
        {"9-9", 206, "9", "bytes 9-9/10"},
        {"10-", 416, "", "bytes */10"},
        {"10-20", 416, "", "bytes */10"},
        {"-0", 416, "", "bytes */10"},
        // More than one range: the whole file, once.
        {"0-1,4-5", 200, "0123456789", ""},
        {"0-0,-1", 200, "0123456789", ""},
        {"5-,0-2", 200, "0123456789", ""},
        {manyRanges, 200, "0123456789", ""},
    };
    const std::string url = server->BaseUrl() + "files/thumbs/ten.jpg";
    for (const Case& c : cases) {
        const CurlReply reply = CurlRange(url, c.range);
        const std::string name = c.range.substr(0, 20);
        EXPECT_EQ(reply.status, c.status) << name;
        if (c.status != 416) {
            // A long body is replaced by its size in the comparison, so 700 copies would show up
            // as "7000 bytes" and not flood the output.
            EXPECT_EQ(reply.body.size() <= 64 ? reply.body : std::to_string(reply.body.size()) + " bytes", c.body) << name;
        }
        EXPECT_EQ(reply.contentRange, c.contentRange) << name;
    }
}

// Range headers as clients other than curl write them: the unit in any case is a range, an
// unknown unit or a malformed range is ignored (the whole file, 200), as HTTP asks.
TEST_F(ServerFaultsTest, RangeUnitsAnyCaseAndMalformedRangesIgnored) {
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    };
    const std::vector<Case> cases = {
        {"BYTES=0-3", 206, "0123", "bytes 0-3/10"},
        {"Bytes=2-3", 206, "23", "bytes 2-3/10"},
        {"bYtEs=-2", 206, "89", "bytes 8-9/10"},
        {"bytes=-", 200, "0123456789", ""},
        {"bytes=--1", 200, "0123456789", ""},
        {"items=0-3", 200, "0123456789", ""},
        {"bytes= 0-3", 200, "0123456789", ""},
        {"bytes =0-3", 200, "0123456789", ""},
        {"bytes=x", 200, "0123456789", ""},
        {"bytes=0-3x", 200, "0123456789", ""},
        {"bytes", 200, "0123456789", ""},
        {"BYTES=10-", 416, "", "bytes */10"},
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
    };
    auto client = Http();
    for (const Case& c : cases) {
        auto res = client.Get("/files/thumbs/ten.jpg", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        if (c.status != 416) EXPECT_EQ(res->body, c.body) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
}

TEST(ServerCatalogueFileTest, ACatalogueThatBlocksOnOpenStallsNoRequest) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path())) << server.Error();
    const auto fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer comes, and none does here. The rename puts
    // it in place of the catalogue in one step, so the server never finds the name absent.
    std::filesystem::rename(fifo, dir.Path() / "catalogue.json");
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(3, 0);
    for (int i = 0; i < 3; ++i) {
        auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server.AppKey()}});
        ASSERT_TRUE(res) << "request " << i << " stalled";
        EXPECT_EQ(res->status, 200);  // the last good catalogue
        EXPECT_NE(res->body.find("Overwritten"), std::string::npos);
    }
    // The replies above could have come before the server looked at the new file. This line shows
    // that it met the FIFO and turned it down.
    EXPECT_TRUE(server.WaitForLog("not a regular file"));
    // A FIFO from the start is refused at start, not waited on.
    test::ScratchDir other;
    ASSERT_EQ(::mkfifo((other.Path() / "catalogue.json").c_str(), 0600), 0);
    ServerProcess refused;
    EXPECT_FALSE(refused.Start(other.Path()));
}

// `count` connections from 127.0.0.2 and up (`perAddress` each) that send a request line and then
// one header line every 500 ms, never ending the head.
class SlowClients {
public:
    SlowClients(int port, int count, int perAddress, int firstHost = 2) {
        for (int i = 0; i < count; ++i) {
            const std::string source = "127.0.0." + std::to_string(firstHost + i / perAddress);
            const int s = Connect(source, port);
            if (s < 0) continue;
            SendText(s, "GET /api/channels HTTP/1.1\r\n");
            mSockets.push_back(s);
        }
        // The thread starts once the list of sockets is complete. The list does not change after
        // that, so the thread and the test can both read it without a lock.
        mThread = std::thread([this] {
            while (!mStop.load()) {
                for (int s : mSockets) SendText(s, "X-Drip: 1\r\n");
                // The half second is slept in five steps, so the destructor waits about 100 ms at
                // most for this pause to notice the stop flag.
                for (int i = 0; i < 5 && !mStop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowClients() {
        mStop.store(true);
        // The thread must end before the sockets are closed. Otherwise it could send on a
        // descriptor number that the system has already given to something else.
        mThread.join();
        for (int s : mSockets) ::close(s);
    }
    const std::vector<int>& Sockets() const { return mSockets; }

private:
    std::vector<int> mSockets;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

TEST(ServerSlowClientTest, HonestRequestsAreAnsweredWhileSlowClientsDrip) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path(), {"--head-timeout-seconds", "3"})) << server.Error();
    // Five addresses with 20 connections each stay below the limit of 64 per address that the next
    // test checks, so the limit does not thin out the slow clients.
    SlowClients slow(server.Port(), 100, 20);
    ASSERT_EQ(slow.Sockets().size(), 100u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client client("127.0.0.1", server.Port());
    // The timeouts of 2 s are shorter than what is left of the 3 s head deadline after the 300 ms
    // pause. A first request that had to wait for the slow clients to be dropped would therefore
    // fail.
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(2, 0);
    for (int i = 0; i < 5; ++i) {
        auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server.AppKey()}});
        ASSERT_TRUE(res) << "honest request " << i << " was not answered";
        EXPECT_EQ(res->status, 200);
    }
    // The head deadline ends a slow connection although it keeps sending.
    bool closed = false;
    // Six seconds is twice the head deadline. The thread keeps sending header lines meanwhile, so
    // a deadline that each new line pushed back would never close this connection.
    ReadReply(slow.Sockets().front(), std::chrono::seconds(6), &closed);
    EXPECT_TRUE(closed);
}

TEST(ServerSlowClientTest, ConnectionsPerAddressAreCapped) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    ServerProcess server;
    // The head deadline must not end any connection before the count below is done. The pause of
    // 500 ms and 64 open sockets at 20 ms each come to about 1.8 s, well under 5 s.
    ASSERT_TRUE(server.Start(dir.Path(), {"--head-timeout-seconds", "5"})) << server.Error();
    SlowClients slow(server.Port(), 80, 80, 9);  // all from 127.0.0.9
    ASSERT_EQ(slow.Sockets().size(), 80u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int refused = 0;
    for (int s : slow.Sockets()) {
        bool closed = false;
        // A refused connection reports its close at once, while one the server keeps uses up the
        // 20 ms without a close.
        ReadReply(s, std::chrono::milliseconds(20), &closed);
        if (closed) ++refused;
    }
    EXPECT_EQ(refused, 80 - 64);
    EXPECT_TRUE(server.WaitForLog("connection(s): too many open (the last from 127.0.0.9)"));
    // Another address is still served.
    const int s = Connect("127.0.0.10", server.Port());
    ASSERT_GE(s, 0);
    SendText(s, "GET /api/channels HTTP/1.1\r\nHost: h\r\nX-MOBILE-APPLICATION: " + server.AppKey() +
                    "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(ReadReply(s, std::chrono::seconds(3))), 200);
    ::close(s);
}

}  // namespace
}  // namespace vr360
