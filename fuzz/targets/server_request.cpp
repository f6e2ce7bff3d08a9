// vr360-server's own handling of a request, from the raw head to the file it may serve: the
// head as the accept thread reads it (its end, its lines, the header limits, a body announced),
// the target decoded as the HTTP library decodes it, then the routes' rules: the file rule for
// /files/ and /blobs/ paths, the /blobs/ split and its token check, the lifetime of a token
// request ("am") and the Range header against the file found.
//
// The served directory is a fixed tree made once per process, with a link that leaves it, a
// link that stays inside, a FIFO and a file the catalogue does not list. Checks: a file is
// only ever served when the catalogue lists it and its real location is a regular file inside
// the directory; a token is accepted only when it is the one the server would issue.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include <httplib.h>

#include "FuzzSupport.h"
#include "server/BlobToken.h"
#include "server/RequestRules.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNowMs = 1700000000000;

struct Tree {
    fs::path root;
    std::set<std::string> allowed;
};

const Tree& ServedTree() {
    static const Tree tree = [] {
        std::string pattern = (fs::temp_directory_path() / "vr360-fuzz-server-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        const fs::path work(pattern);
        fs::create_directories(work / "root/sub");
        fs::create_directories(work / "outside");
        std::ofstream(work / "outside/secret.txt") << "secret";
        std::ofstream(work / "root/a.jpg") << "jpeg";
        std::ofstream(work / "root/sub/b.mp4") << "movie";
        std::ofstream(work / "root/unlisted.zip") << "zip";
        fs::create_symlink(work / "outside/secret.txt", work / "root/out.jpg");
        fs::create_symlink("../a.jpg", work / "root/sub/in.jpg");
        fs::create_directory_symlink(work / "outside", work / "root/outdir");
        ::mkfifo((work / "root/pipe.mp4").c_str(), 0600);
        Tree t;
        t.root = fs::canonical(work / "root");
        t.allowed = {"a.jpg", "sub/b.mp4", "out.jpg", "sub/in.jpg", "outdir/secret.txt", "pipe.mp4", "missing.jpg", "sub"};
        return t;
    }();
    return tree;
}

const vr360::server::BlobTokenSigner& Signer() {
    static const vr360::server::BlobTokenSigner signer("vr360-fuzz-secret");
    return signer;
}

std::optional<std::string> Param(const httplib::Params& params, const char* key) {
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

void CheckServed(const vr360::server::ServedFile& served, const std::string& requested) {
    const Tree& tree = ServedTree();
    FUZZ_CHECK(served.Status == 0 || served.Status == 403 || served.Status == 404);
    if (served.Status != 0) return;
    FUZZ_CHECK(tree.allowed.count(served.Relative) == 1);
    FUZZ_CHECK(!requested.empty());
    std::error_code ec;
    const fs::path real = fs::canonical(served.Full, ec);
    FUZZ_CHECK(!ec);
    FUZZ_CHECK(real.string().rfind(tree.root.string() + "/", 0) == 0);
    FUZZ_CHECK(fs::is_regular_file(real));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    using namespace vr360::server;
    fuzz::QuietLog();
    const std::string buffer = fuzz::Text(data, size);
    const std::size_t length = HeadLength(buffer);
    FUZZ_CHECK(length <= buffer.size());
    if (length == 0) return 0;
    FUZZ_CHECK(buffer[length - 1] == '\n');

    HeadLimits limits;
    limits.MaxLineBytes = 256;
    limits.MaxHeaderCount = 16;
    RequestHead head;
    const char* refused = ReadRequestHead(buffer.substr(0, length), limits, head);
    FUZZ_CHECK(head.Headers.size() <= limits.MaxHeaderCount);
    for (const auto& [name, value] : head.Headers) {
        for (char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' ' && value.front() != '\t' &&
                                     value.back() != '\t'));
        FUZZ_CHECK(value.size() <= limits.MaxLineBytes);
    }
    if (refused) return 0;
    if (const std::string* te = head.Header("transfer-encoding")) {
        (void)te;
        FUZZ_CHECK(HeadAnnouncesBody(head));
    }

    // The target as the library splits and decodes it.
    const std::string& target = head.Target;
    const auto question = target.find('?');
    const std::string path = httplib::detail::decode_url(target.substr(0, question), false);
    httplib::Params params;
    if (question != std::string::npos) httplib::detail::parse_query_text(target.substr(question + 1), params);

    const Tree& tree = ServedTree();
    std::optional<ServedFile> served;
    if (path.rfind("/files/", 0) == 0) {
        const std::string requested = path.substr(7);
        served = ResolveServedFile(tree.root, requested, &tree.allowed);
        CheckServed(*served, requested);
    } else if (path.rfind("/blobs/", 0) == 0) {
        if (const auto parts = SplitBlobPath(path.substr(7))) {
            FUZZ_CHECK(!parts->first.empty() && parts->first.find('/') == std::string::npos);
            FUZZ_CHECK(parts->first + "/" + parts->second == path.substr(7));
            const std::string se = Param(params, "se").value_or("");
            const std::string sig = Param(params, "sig").value_or("");
            if (Signer().Verify(parts->first, se, sig, kNowMs)) {
                FUZZ_CHECK(Signer().Issue(parts->first, std::stoll(se)) == "se=" + se + "&sig=" + sig ||
                           std::to_string(std::stoll(se)) != se);
                FUZZ_CHECK(std::stoll(se) >= kNowMs);
                served = ResolveServedFile(tree.root, parts->second, &tree.allowed);
                CheckServed(*served, parts->second);
            }
        }
    } else if (path == "/api/blobsas") {
        const auto granted = GrantedTokenMs(Param(params, "am"), 60000, 86400);
        if (granted) FUZZ_CHECK(*granted > 0 && *granted <= 86400 * 1000);
    }

    if (served && served->Status == 0) {
        if (const std::string* range = head.Header("range")) {
            std::int64_t bytes = -1;
            const auto fileSize = fs::file_size(served->Full);
            if (RangesSatisfiable(*range, fileSize, bytes) && range->find(',') == std::string::npos)
                FUZZ_CHECK(bytes >= 0 && static_cast<std::uint64_t>(bytes) <= fileSize);
        }
    }
    return 0;
}
