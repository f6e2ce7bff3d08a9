// The licence page credits exactly what the programs contain at run time: one notice for every
// entry of scripts/packages/runtime.list and none for anything else, so the two cannot drift
// apart again (the page once credited a CJK font that was never installed).

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenes/MenuPageTexts.h"
#include "support/SourceTree.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackageLine = "Debian package: ";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words of each line of a package list that is not blank or a comment.
std::vector<std::vector<std::string>> ReadList(const fs::path& file) {
    std::vector<std::vector<std::string>> entries;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> entry;
        for (std::string w; words >> w;) entry.push_back(w);
        if (!entry.empty()) entries.push_back(entry);
    }
    return entries;
}

// The package each notice of the page names, by the notice's heading (the first line of its
// blank-line separated section).
std::multimap<std::string, std::string> NoticePackages(const std::string& page) {
    std::multimap<std::string, std::string> packages;
    std::istringstream in(page);
    std::string line, heading;
    bool sectionStart = true;
    while (std::getline(in, line)) {
        if (line.empty()) {
            sectionStart = true;
            continue;
        }
        if (sectionStart) heading = line;
        sectionStart = false;
        if (line.rfind(kPackageLine, 0) == 0) packages.emplace(line.substr(std::string(kPackageLine).size()), heading);
    }
    return packages;
}

std::string Join(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

struct Lists {
    // Install package -> the package the programs contain (the notice's package).
    std::map<std::string, std::string> runtime;
    std::set<std::string> build;
};

Lists ReadLists() {
    Lists lists;
    for (const auto& entry : ReadList(test::SourceFile("scripts/packages/runtime.list"))) {
        EXPECT_LE(entry.size(), 2u) << entry[0];
        EXPECT_FALSE(lists.runtime.count(entry[0])) << entry[0] << " twice in runtime.list";
        lists.runtime[entry[0]] = entry.size() > 1 ? entry[1] : entry[0];
    }
    for (const auto& entry : ReadList(test::SourceFile("scripts/packages/build.list"))) {
        EXPECT_EQ(entry.size(), 1u) << entry[0];
        lists.build.insert(entry[0]);
    }
    return lists;
}

TEST(LicenseNotices, TheLicencePageCreditsExactlyTheRuntimePackages) {
    const Lists lists = ReadLists();
    ASSERT_FALSE(lists.runtime.empty());
    std::set<std::string> contained;
    for (const auto& [install, notice] : lists.runtime) contained.insert(notice);

    // What the License scene shows is built from the notices file; both must agree with the list.
    const std::string shipped = ReadFile(test::SourceFile("assets/licenses/notices.txt"));
    ASSERT_TRUE(std::string(kLicensePageText) == shipped) << "the built-in licence page is not the notices file: rebuild";
    const auto notices = NoticePackages(kLicensePageText);

    std::set<std::string> credited, twice;
    for (const auto& [package, heading] : notices) {
        if (!credited.insert(package).second) twice.insert(package);
    }
    std::set<std::string> missing, extra;
    for (const std::string& p : contained)
        if (!credited.count(p)) missing.insert(p);
    for (const std::string& p : credited)
        if (!contained.count(p)) extra.insert(p);
    EXPECT_TRUE(missing.empty()) << "contained but not credited: " << Join(missing);
    EXPECT_TRUE(extra.empty()) << "credited but not contained: " << Join(extra);
    EXPECT_TRUE(twice.empty()) << "credited twice: " << Join(twice);

    // The page sends readers to each package's copyright file: it must be the package installed.
    for (const std::string& p : credited) {
        EXPECT_TRUE(fs::exists(fs::path("/usr/share/doc") / p / "copyright")) << p << " (" << notices.find(p)->second
                                                                             << ") is not an installed package";
    }
}

// The names inside `NAME=(...)` of a shell file.
std::set<std::string> ShellArray(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + "=(");
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 3;
    std::istringstream words(text.substr(from, text.find(')', from) - from));
    std::set<std::string> names;
    for (std::string w; words >> w;) names.insert(w);
    return names;
}

// The browser build compiles in header-only libraries of its own (scripts/web-env.sh copies
// them from their -dev packages): each is credited on the page, either among the notices that
// both builds show or, when only the page contains it, in page-notices.txt, which the browser
// build's licence page adds; page-notices.txt credits nothing else.
TEST(LicenseNotices, TheBrowserPageCreditsTheHeaderLibrariesItCompilesIn) {
    const std::set<std::string> headers = ShellArray(ReadFile(test::SourceFile("scripts/web-env.sh")), "WEB_DEPS_HEADERS");
    ASSERT_FALSE(headers.empty());
    std::set<std::string> both, page;
    for (const auto& [package, heading] : NoticePackages(ReadFile(test::SourceFile("assets/licenses/notices.txt"))))
        both.insert(package);
    const std::string pageNotices = ReadFile(test::SourceFile("assets/licenses/page-notices.txt"));
    const auto pageCredits = NoticePackages(pageNotices);
    for (const auto& [package, heading] : pageCredits) {
        EXPECT_TRUE(page.insert(package).second) << package << " credited twice in page-notices.txt";
        EXPECT_TRUE(headers.count(package)) << package << " (" << heading << ") is not compiled into the page";
        EXPECT_FALSE(both.count(package)) << package << " is credited in notices.txt already";
    }
    for (const std::string& p : headers) EXPECT_TRUE(both.count(p) || page.count(p)) << p << " is compiled in but not credited";
    // Each notice ends with its package line, one blank line apart once the page puts them after
    // the others.
    ASSERT_FALSE(pageNotices.empty());
    EXPECT_EQ(pageNotices.back(), '\n');
    EXPECT_EQ(pageNotices.find("\n\n\n"), std::string::npos);
}

TEST(LicenseNotices, InstallDepsInstallsBothListsAndNothingElse) {
    const Lists lists = ReadLists();
    std::set<std::string> expected = lists.build;
    for (const auto& [install, notice] : lists.runtime) {
        EXPECT_FALSE(lists.build.count(install)) << install << " is in both lists";
        expected.insert(install);
    }

    const std::string command = "bash '" + test::SourceFile("scripts/install-deps.sh").string() + "' --list";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    std::set<std::string> installed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) installed.insert(line);
    EXPECT_EQ(installed, expected);
}

}  // namespace
}  // namespace vr360
