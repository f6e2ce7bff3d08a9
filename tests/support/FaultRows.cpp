/*
 * Builds the tables of bad replies as lambdas that run when a row's reply is asked for, so a row
 * can work from the path, the other host or the good body it is handed. Small helpers wrap a body,
 * a status code or a redirect into a ScriptedPeer reply, while several transport faults write
 * their header bytes by hand, because their headers must contradict the body or break the syntax.
 * The three tables share one row shape: general faults, replies in place of a plain file, and zips
 * damaged by altering the good body.
 */
#include "support/FaultRows.h"

#include <cstdio>
#include <random>

#include "service/CatalogueManager.h"

namespace vr360::test {

namespace {

using Reply = ScriptedPeer::Reply;

// The seed is fixed and the standard sets the sequence of std::mt19937, so every run sends the
// same bytes and a failure can be repeated.
std::string RandomBytes(std::size_t n) {
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

Reply Status(int status, const std::string& body = "{\"status\":\"Error\"}") {
    return ScriptedPeer::Whole(ScriptedPeer::Http(status, body));
}

// The location goes out as given. For a redirect to another host, otherHost already ends in a
// slash, so that row drops the path's first character: "/api/channels" is joined as
// "api/channels".
Reply Redirect(const std::string& location) {
    return ScriptedPeer::Whole(ScriptedPeer::Http(302, "", {"Location: " + location}, ""));
}

Reply Body(const std::string& body, const std::string& type = "application/json") {
    return ScriptedPeer::Whole(ScriptedPeer::Http(200, body, {}, type));
}

// A JSON reply shaped like a list reply, with the path's array key.
std::string ListKey(const std::string& path) {
    // A path without "contents" falls to "channels", whatever it asks for.
    return path.find("contents") != std::string::npos ? "contents" : "channels";
}

// The good reply with another "status" value (a JSON body of the path's shape when the good
// reply is no JSON).
std::string WithStatus(const std::string& good, const std::string& path, const std::string& status) {
    // Matched exactly, with no space after the colon; a good body spelt otherwise takes the
    // fallback below. `status` is pasted in as raw JSON, so a string must bring its own quotes:
    // {"status":"OK","channels":[]} with 200 becomes {"status":200,"channels":[]}.
    const std::string ok = "\"status\":\"OK\"";
    const std::size_t at = good.find(ok);
    if (at == std::string::npos) return "{\"status\":" + status + ",\"" + ListKey(path) + "\":[]}";
    return good.substr(0, at) + "\"status\":" + status + good.substr(at + ok.size());
}

// Lower-case hex without a prefix, as a chunk-size line has it: 256 gives "100".
std::string Hex(std::size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

}  // namespace

std::vector<FaultRow> FaultRows() {
    using P = const std::string&;
    // The two flags after a lambda are redirectElsewhere and wellFormed, in that order; a row that
    // leaves them out gets false for both.
    return {
        {"Html", [](P, P, P) { return Body("<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>", "text/html"); }, false, true},
        {"EmptyBody", [](P, P, P) { return Body(""); }, false, true},
        {"BinaryBody", [](P, P, P) { return Body(RandomBytes(4096), "application/octet-stream"); }, false, true},
        {"StatusIsANumber", [](P path, P, P good) { return Body(WithStatus(good, path, "200")); }, false, true},
        {"StatusIsNotOk", [](P path, P, P good) { return Body(WithStatus(good, path, "\"NG\"")); }, false, true},
        {"ListIsAnObject", [](P path, P, P) { return Body("{\"status\":\"OK\",\"" + ListKey(path) + "\":{\"a\":1}}"); }, false, true},
        {"ElementIsAString", [](P path, P, P) { return Body("{\"status\":\"OK\",\"" + ListKey(path) + "\":[\"x\"]}"); }, false, true},
        {"TopLevelArray", [](P, P, P) { return Body("[{\"status\":\"OK\"}]"); }, false, true},
        {"DeepNesting", [](P, P, P) { return Body(std::string(200000, '[') + std::string(200000, ']')); }, false, true},
        {"DeepNestingInAnElement",
         [](P path, P, P) {
             // The nesting sits inside an element of an otherwise right list, so a parser meets it
             // only after the status and the list key have passed.
             return Body("{\"status\":\"OK\",\"" + ListKey(path) + "\":[{\"title\":" + std::string(100000, '[') +
                         std::string(100000, ']') + "}]}");
         }, false, true},
        {"HugeNumber", [](P path, P, P) { return Body("{\"status\":\"OK\",\"" + ListKey(path) + "\":[{\"disp_order\":1e999}]}"); }, false, true},
        // Past the largest reply any path takes (a list's).
        {"HugeString",
         [](P path, P, P) {
             // The title alone is one byte over the limit, so the reply exceeds it whatever the
             // key adds around it.
             return Body("{\"status\":\"OK\",\"" + ListKey(path) + "\":[{\"title\":\"" +
                         std::string(static_cast<std::size_t>(kListReplyMaxBytes) + 1, 'a') + "\"}]}");
         }, false, true},
        {"Status500", [](P, P, P) { return Status(500); }},
        {"Status503", [](P, P, P) { return Status(503, "<html>Service Unavailable</html>"); }},
        {"Status404", [](P, P, P) { return Status(404); }},
        {"Status403", [](P, P, P) { return Status(403); }},
        {"RedirectToAnotherHost", [](P path, P other, P) { return Redirect(other + path.substr(1)); }, true},
        {"RedirectToFile", [](P, P, P) { return Redirect("file:///etc/passwd"); }},
        {"RedirectToFtp", [](P path, P, P) { return Redirect("ftp://127.0.0.1" + path); }},
        {"RedirectLoop", [](P path, P, P) { return Redirect(path); }},
        // The rows below carry the path's good reply, so only the transport's refusal of how it
        // comes fails them.
        {"CutAtHalf", [](P, P, P good) { return ScriptedPeer::CutBody(good, 0.5); }},
        {"Drip", [](P, P, P good) { return ScriptedPeer::DripBody(good, kDripInterval); }},
        {"AcceptAndNeverAnswer", [](P, P, P) { return ScriptedPeer::Silent(); }},
        {"GarbageStatusLine", [](P, P, P) { return ScriptedPeer::Whole("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n"); }},
        {"GarbageStatusCode", [](P, P, P good) {
             // The length matches the body, which leaves the letter in the status code as the one
             // fault.
             return ScriptedPeer::Whole("HTTP/1.1 2x0 OK\r\nContent-Length: " + std::to_string(good.size()) + "\r\n\r\n" + good);
         }},
        {"BadChunkSize", [](P, P, P good) {
             // "zz" is no hex number, though the closing zero chunk is in place.
             return ScriptedPeer::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + good + "\r\n0\r\n\r\n");
         }},
        {"ChunkLongerThanItsData", [](P, P, P good) {
             // The chunk announces 100 bytes more than follow, and no closing chunk comes: a good
             // body of 156 bytes is announced as "100", which is 256.
             return ScriptedPeer::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Hex(good.size() + 100) + "\r\n" + good);
         }},
        {"ConflictingContentLength", [](P, P, P good) {
             // The first length is the true one, so a reader that takes it and ignores the second
             // would accept the body as whole.
             return ScriptedPeer::Whole("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) +
                                        "\r\nContent-Length: " + std::to_string(good.size() + 40) + "\r\n\r\n" + good);
         }},
    };
}

std::vector<FaultRow> InPlaceOfAFileRows() {
    using P = const std::string&;
    return {
        {"PortalPageWithBom",
         [](P, P, P) {
             return Body("\xEF\xBB\xBF\r\n\r\n  <!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>"
                         "<body><form action=\"/login\">Accept the terms</form></body></html>",
                         "text/html; charset=utf-8");
         }, false, true},
        {"JsonErrorObject",
         [](P, P, P) { return Body(R"({"error":{"code":"AuthenticationFailed","message":"Signature not valid"}})"); }, false, true},
        {"PlainOk", [](P, P, P) { return Body("OK", "text/plain"); }, false, true},
        // A zip's local header: a package of another content, not the file asked for.
        {"ZipFile", [](P, P, P) { return Body(std::string("PK\x03\x04", 4) + std::string(60, '\0'), "application/zip"); }, false, true},
    };
}

// Both rows alter `good`, so it must be a real zip; the second reads header fields up to byte 29
// without a length check.
std::vector<FaultRow> NotAZipRows() {
    using P = const std::string&;
    return {
        {"ZipCutShort", [](P, P, P good) { return Body(good.substr(0, good.size() / 2), "application/zip"); }, false, true},
        {"ZipWithACorruptEntry",
         [](P, P, P good) {
             // The first entry's data follows its local header (30 bytes, the name, the extra field).
             std::string bytes = good;
             // Zip header fields are little-endian, and the shift binds tighter than the |: bytes
             // 09 01 give 0x09 | 0x01 << 8 = 265. The unsigned char casts keep bytes from 0x80 up
             // from turning negative.
             auto le16 = [&](std::size_t at) {
                 return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
                        static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
             };
             // Offsets 26 and 28 hold the lengths of the name and of the extra field. An 8-byte
             // name and no extra field put the data at 30 + 8 + 0 = 38.
             const std::size_t data = 30 + le16(26) + le16(28);
             // XOR with a non-zero value changes the byte whatever it was.
             if (data < bytes.size()) bytes[data] = static_cast<char>(bytes[data] ^ 0x5A);
             return Body(bytes, "application/zip");
         }, false, true},
    };
}

}  // namespace vr360::test
