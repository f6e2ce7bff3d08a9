// The rules that decide what vr360-server believes of a proxy's headers, which targets nginx may
// serve after asking, and what nginx-config may write into a configuration.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/AccessCheck.h"
#include "server/NginxConfig.h"
#include "server/PublicUrl.h"
#include "server/TrustedProxies.h"

namespace vr360::server {
namespace {

// Each proxy appends the address it was called from to the end of the list, so only the right-hand
// end can be relied on. The list is read from the right, passing over known proxies, and the first
// other address is the client.
TEST(TrustedProxiesTest, ForwardedForNamesTheClientOnlyFromATrustedPeer) {
    TrustedProxies proxies;
    ASSERT_TRUE(proxies.Add("127.0.0.1"));
    ASSERT_TRUE(proxies.Add("::1"));
    ASSERT_TRUE(proxies.Add("10.0.0.5"));
    // Only single literal addresses can be added. A host name or a range is refused, and Add
    // reports that by returning false.
    EXPECT_FALSE(proxies.Add("localhost"));
    EXPECT_FALSE(proxies.Add("10.0.0.0/8"));
    struct Case {
        const char* peer;
        const char* forwarded;  // null: no header
        const char* client;
    };
    const Case cases[] = {
        {"127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7"},          // the mapped form of a trusted proxy
        {"127.0.0.1", "203.0.113.9, 198.51.100.7", "198.51.100.7"},    // the client wrote the first entry
        {"127.0.0.1", "198.51.100.7, 10.0.0.5", "198.51.100.7"},       // a chain of trusted proxies
        {"127.0.0.1", " 2001:DB8::1 ", "2001:db8::1"},
        {"127.0.0.1", "unknown", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.7:4711", "127.0.0.1"},
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", nullptr, "127.0.0.1"},
        {"127.0.0.2", "198.51.100.7", "127.0.0.2"},                    // not a proxy: the header is ignored
        {"::2", "198.51.100.7", "::2"},
    };
    for (const auto& c : cases) {
        const std::string forwarded = c.forwarded ? c.forwarded : "";
        // A null pointer stands for a missing header and differs from an empty string, though both
        // give the peer's own address.
        EXPECT_EQ(proxies.ClientAddress(c.peer, c.forwarded ? &forwarded : nullptr), c.client)
            << c.peer << " / " << (c.forwarded ? c.forwarded : "(none)");
    }
}

TEST(PublicUrlTest, HostAndSchemeComeFromTheClientOrATrustedProxy) {
    // Takes the place of a Host header that is not a well-formed host with an optional port.
    const std::string fallback = "127.0.0.1:8081";
    struct Case {
        const char* host;
        const char* forwardedHost;
        const char* forwardedProto;
        bool trusted;
        const char* base;
    };
    // Forwarded values count only when the request came through a trusted proxy, and of a
    // comma-separated list the first entry is used. The scheme is matched without regard to case,
    // and anything but http or https becomes http. Host and scheme are judged separately:
    // "evil.example/x?" is dropped while its "https" still applies. A port must be a whole number
    // from 1 to 65535, so 0, 65536 and "80x" are refused.
    const Case cases[] = {
        {"media.example:8080", nullptr, nullptr, false, "http://media.example:8080/"},
        {"[::1]:8080", nullptr, nullptr, false, "http://[::1]:8080/"},
        {"10.1.2.3", nullptr, nullptr, false, "http://10.1.2.3/"},
        {"127.0.0.1:8081", "cdn.example", "https", true, "https://cdn.example/"},
        {"127.0.0.1:8081", "cdn.example, inner.example", "HTTPS, http", true, "https://cdn.example/"},
        {"127.0.0.1:8081", "cdn.example", "https", false, "http://127.0.0.1:8081/"},   // untrusted: ignored
        {"127.0.0.1:8081", "cdn.example", "javascript", true, "http://cdn.example/"},
        {"127.0.0.1:8081", "evil.example/x?", "https", true, "https://127.0.0.1:8081/"},
        {"evil.example@other", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"a.example/path", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"a.example:80x", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"a.example:0", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"a.example:65536", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"[::1", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"[::1]x", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"[v1.x]", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"a b", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
        {"", nullptr, nullptr, false, "http://127.0.0.1:8081/"},
    };
    for (const auto& c : cases) {
        // The request holds pointers to these strings, so they are declared outside it and live
        // until the check is done.
        const std::string host = c.forwardedHost ? c.forwardedHost : "";
        const std::string proto = c.forwardedProto ? c.forwardedProto : "";
        PublicUrlRequest request;
        request.Host = c.host;
        request.ForwardedHost = c.forwardedHost ? &host : nullptr;
        request.ForwardedProto = c.forwardedProto ? &proto : nullptr;
        request.FromTrustedProxy = c.trusted;
        EXPECT_EQ(PublicBaseUrl(request, fallback), c.base) << c.host << " / " << host << " / " << proto;
    }
}

TEST(AccessTargetTest, OnlyNormalFormFilesAndBlobsAreConsidered) {
    struct Case {
        const char* target;
        bool parsed;
        bool blob;
        const char* container;
        const char* path;
    };
    // The query is cut at a literal "?" before decoding, so "%3F" stays part of the name. Decoding
    // happens exactly once: "100%2541.png" becomes "100%41.png", where a second pass would give
    // "100A.png". Dot segments, empty segments, backslashes and control characters are refused in
    // the decoded text too, so "%2e%2e" fares no better than "..". Prefixes match by exact case,
    // and a file name must follow them.
    const Case cases[] = {
        {"/files/thumbs/a.jpg", true, false, "", "thumbs/a.jpg"},
        {"/files/thumbs/a.jpg?cache=1", true, false, "", "thumbs/a.jpg"},
        {"/files/My%20Film.mp4", true, false, "", "My Film.mp4"},
        {"/files/a%2Fb.jpg", true, false, "", "a/b.jpg"},               // nginx decodes %2F as well
        {"/files/why%3F.png", true, false, "", "why?.png"},             // names that hold what URLs encode
        {"/files/100%2541.png", true, false, "", "100%41.png"},
        {"/files/a.jpg%3F/../catalogue.json", false, false, "", ""},     // nginx resolves the ".." after it
        {"/files/a.jpg#x", false, false, "", ""},                       // nginx would open a.jpg
        {"/files/a.jpg%u002F..", false, false, "", ""},
        {"/blobs/tours/p/pack.zip?se=1&sig=ab", true, true, "tours", "p/pack.zip"},
        {"/files/", false, false, "", ""},
        {"/files", false, false, "", ""},
        {"/files//a.jpg", false, false, "", ""},
        {"/files/a//b.jpg", false, false, "", ""},
        {"/files/./a.jpg", false, false, "", ""},
        {"/files/x/../catalogue.json", false, false, "", ""},
        {"/files/x/%2e%2e/catalogue.json", false, false, "", ""},
        {"/files/x/%2E./catalogue.json", false, false, "", ""},
        {"/files/..%2fcatalogue.json", false, false, "", ""},
        {"/files/a\\..\\b", false, false, "", ""},
        {"/files/a%5c..%5cb", false, false, "", ""},
        {"/files/a%00.jpg", false, false, "", ""},
        {"/files/a%0a.jpg", false, false, "", ""},
        {"/files/a%zz.jpg", false, false, "", ""},
        {"/files/a%2", false, false, "", ""},
        {"/files/a/", false, false, "", ""},
        {"/blobs/tours/", false, false, "", ""},
        {"/blobs/tours", false, false, "", ""},
        {"/blobs//pack.zip", false, false, "", ""},
        {"/blobs/../files/a.jpg", false, false, "", ""},
        {"/api/channels", false, false, "", ""},
        {"/catalogue.json", false, false, "", ""},
        {"http://host/files/a.jpg", false, false, "", ""},
        {"/FILES/a.jpg", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const auto& c : cases) {
        const auto target = ParseAccessTarget(c.target);
        // An assertion, so a wrong verdict ends the test here, before the fields of an empty
        // result could be read.
        ASSERT_EQ(target.has_value(), c.parsed) << c.target;
        if (!target) continue;
        EXPECT_EQ(target->Blob, c.blob) << c.target;
        EXPECT_EQ(target->Container, c.container) << c.target;
        EXPECT_EQ(target->Path, c.path) << c.target;
    }
}

TEST(AccessTargetTest, TheFirstTokenFieldsOfADownloadCount) {
    // The first "se" and the first "sig" win, and the later "2" and "zz" are ignored, as is the
    // unknown "x". Values are percent-decoded: "ab%63d" becomes "abcd", since 63 is the
    // hexadecimal code of "c".
    auto target = ParseAccessTarget("/blobs/c/p.zip?x=1&se=1700000000000&sig=ab%63d&se=2&sig=zz");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Expiry, "1700000000000");
    EXPECT_EQ(target->Signature, "abcd");
    target = ParseAccessTarget("/blobs/c/p.zip");
    ASSERT_TRUE(target);
    // Missing token fields do not make the parse fail. They come back empty, and it is left to the
    // caller to decide what a download without them means.
    EXPECT_EQ(target->Expiry, "");
    EXPECT_EQ(target->Signature, "");
    // A control character in a token field, here an encoded line feed, refuses the whole target
    // and not just that field.
    EXPECT_FALSE(ParseAccessTarget("/blobs/c/p.zip?se=%0a&sig=1"));
}

TEST(NginxConfigTest, ValuesThatCouldChangeTheConfigurationAreRefused) {
    NginxConfigOptions good;
    good.Directory = "/srv/My Catalogue";
    // The accepted forms are IPv4, bracketed IPv6 and host names, each with a port. Names may hold
    // digits, hyphens and underscores, and 65535 is the highest port there is.
    good.ApiServers = {"127.0.0.1:8081", "[::1]:8082", "api-2.internal:8083", "[2001:db8::7]:1", "my_api:9000",
                       "localhost:8084", "10.0.0.1:65535"};
    good.Listen = "127.0.0.1:8080";
    std::string error;
    const auto text = WriteNginxConfig(good, error);
    ASSERT_TRUE(text) << error;
    // The directory is written inside quotes, which is what lets a path with a space work, and a
    // slash is added at its end.
    EXPECT_NE(text->find("alias \"/srv/My Catalogue/\";"), std::string::npos);
    // The space after the port is part of the search, so a longer port that merely begins with
    // these digits would not match.
    EXPECT_NE(text->find("server [::1]:8082 "), std::string::npos);
    EXPECT_NE(text->find("listen 127.0.0.1:8080 "), std::string::npos);

    // These values hold characters with a meaning in nginx's syntax, such as quotes, semicolons,
    // braces, backslashes and the "$" that begins a variable. They are refused outright, not
    // escaped. A relative or empty path is refused as well.
    const std::vector<std::string> badDirectories = {
        "relative/dir", "/srv/a\"; include /etc/passwd; \"", "/srv/$uri", "/srv/a\\", "/srv/a;b", "/srv/a{", "/srv/a\nb", "",
        // The whole file system, and paths that are not in their plain form.
        "/", "//", "/srv/..", "/srv/./x", "/srv/../", "/..",
    };
    for (const auto& dir : badDirectories) {
        // Each attempt changes one value in a copy of the options accepted above, so a refusal can
        // only be due to that value.
        NginxConfigOptions options = good;
        options.Directory = dir;
        EXPECT_FALSE(WriteNginxConfig(options, error)) << dir;
    }
    // A port is required and must be in range, and nothing may follow it. Socket paths are not
    // accepted either.
    const std::vector<std::string> badAddresses = {
        "127.0.0.1", "127.0.0.1:", "127.0.0.1:99999", "host:80; include x", "[::1]", "a b:80", "h:80/x", "unix:/tmp/s",
        // Not an address nginx can use: brackets without an IPv6 address in them, a name that
        // reads as an option or has an empty or badly bounded label.
        "[...]:1", "[:::]:1", "[1.2.3.4]:1", "[]:1", "[::1%eth0]:1", "-e:80", "-:80", "a..b:1", ".a:1", "a.:1", "a-.b:1",
        "-a.b:1", "0x7f.1:1",
    };
    for (const auto& address : badAddresses) {
        // Every address is tried both as an API server and as the listen address, because both are
        // written into the configuration and must obey the same rules.
        NginxConfigOptions api = good;
        api.ApiServers = {address};
        EXPECT_FALSE(WriteNginxConfig(api, error)) << address;
        NginxConfigOptions listen = good;
        listen.Listen = address;
        EXPECT_FALSE(WriteNginxConfig(listen, error)) << address;
    }
    NginxConfigOptions none = good;
    // At least one API server is needed; an empty list is refused even though every other option
    // is valid.
    none.ApiServers.clear();
    EXPECT_FALSE(WriteNginxConfig(none, error));
}

}  // namespace
}  // namespace vr360::server
