/*
 * Checks how DataDirectory picks the data path and creates it. The choice depends on HOME and
 * XDG_DATA_HOME, so the cases change the real process environment through a scope guard that puts
 * the old values back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "engine/storage/DataDirectory.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// Sets or clears an environment variable for the scope of one case.
class EnvOverride {
public:
    EnvOverride(const char* name, std::optional<std::string> value) : mName(name) {
        // The old value is copied into a string because the pointer from getenv may not survive
        // the setenv below.
        if (const char* old = std::getenv(name)) mOld = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvOverride() {
        if (mOld) {
            setenv(mName, mOld->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, since leaving it empty would be
            // a different state.
            unsetenv(mName);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as the string literals used
    // here do.
    const char* mName;
    std::optional<std::string> mOld;
};

TEST(DataDirectory, FollowsTheXdgRuleAndTheOverride) {
    struct Case {
        const char* label;
        std::optional<std::string> xdgData;
        std::optional<std::string> overridePath;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", "/srv/data", std::nullopt, "/srv/data/vr360"},
        {"XDG_DATA_HOME with a trailing slash", "/srv/data/", std::nullopt, "/srv/data/vr360"},
        {"unset: the home default", std::nullopt, std::nullopt, "/home/tester/.local/share/vr360"},
        {"empty counts as unset", "", std::nullopt, "/home/tester/.local/share/vr360"},
        {"relative is ignored, as the XDG rule says", "relative/dir", std::nullopt, "/home/tester/.local/share/vr360"},
        {"the command line wins, without its trailing slash", "/srv/data", "/tmp/elsewhere/", "/tmp/elsewhere"},
    };
    EnvOverride home("HOME", "/home/tester");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EnvOverride xdg("XDG_DATA_HOME", c.xdgData);
        // An override is used as it stands, with no "vr360" added: "/tmp/elsewhere/" gives
        // "/tmp/elsewhere".
        const auto resolved = DataDirectory::ResolveData(
            c.overridePath ? std::optional<std::filesystem::path>(*c.overridePath) : std::nullopt);
        EXPECT_EQ(resolved.string(), c.expected);
    }
}

TEST(DataDirectory, EnsureCreatesParentsAndRefusesAFile) {
    test::TempDir dir;
    const auto nested = dir.Path() / "a" / "b" / "vr360";
    EXPECT_TRUE(DataDirectory::Ensure(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(DataDirectory::Ensure(nested));  // already there
    // The temporary stream closes at the end of this statement, so the file exists before the next
    // check.
    std::ofstream(dir.Path() / "file") << "x";
    EXPECT_FALSE(DataDirectory::Ensure(dir.Path() / "file"));
}

}  // namespace
}  // namespace vr360
