// Where the backend URL and key come from: flag, environment, config.json, per value, and a
// variable that is set but empty counts as unset (it must not hide the config file).

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "service/BackendConfig.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

TEST(BackendConfig, EachValueComesFromTheFirstSourceThatGivesIt) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::optional<std::string> file;  // config.json, none: no file
        std::optional<std::string> url;   // none: resolving fails
        std::optional<std::string> key;
    };
    const std::string both = R"({"backend_url": "http://127.0.0.1:9000", "app_key": "file-key"})";
    const std::vector<Case> cases{
        {"file only", {}, {}, both, "http://127.0.0.1:9000/", "file-key"},
        {"environment over file", {}, {{"VR360_BACKEND_URL", "http://127.0.0.1:7000/"}, {"VR360_APP_KEY", "env-key"}},
         both, "http://127.0.0.1:7000/", "env-key"},
        {"flags over environment", {"--backend", "http://[::1]:6000", "--app-key", "flag-key"},
         {{"VR360_BACKEND_URL", "http://127.0.0.1:7000/"}, {"VR360_APP_KEY", "env-key"}}, both,
         "http://[::1]:6000/", "flag-key"},
        {"empty URL variable", {}, {{"VR360_BACKEND_URL", ""}}, both, "http://127.0.0.1:9000/", "file-key"},
        {"empty key variable", {}, {{"VR360_APP_KEY", ""}}, both, "http://127.0.0.1:9000/", "file-key"},
        {"both variables empty", {}, {{"VR360_BACKEND_URL", ""}, {"VR360_APP_KEY", ""}}, both,
         "http://127.0.0.1:9000/", "file-key"},
        {"empty URL variable, key from the environment", {}, {{"VR360_BACKEND_URL", ""}, {"VR360_APP_KEY", "env-key"}},
         both, "http://127.0.0.1:9000/", "env-key"},
        {"empty variable and no file", {}, {{"VR360_BACKEND_URL", ""}, {"VR360_APP_KEY", "env-key"}}, std::nullopt,
         std::nullopt, std::nullopt},
        {"empty variable and an empty file value", {}, {{"VR360_BACKEND_URL", ""}},
         R"({"backend_url": "", "app_key": "file-key"})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir config;
        if (c.file) config.Write("vr360/config.json", *c.file);
        std::map<std::string, std::string> env = c.env;
        // Pointing the config home at this row's own temporary directory keeps a config.json of
        // the user running the test out of the result; a row without a file leaves the directory
        // empty.
        env["XDG_CONFIG_HOME"] = config.Path().string();
        // A variable set to "" is returned as an empty string and an absent one as none, so
        // skipping empty values is left to ResolveBackendConfig, which is what the rows test.
        const EnvLookup lookup = [&env](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        const BackendConfigResult result = ResolveBackendConfig(c.args, lookup);
        // These rows give env-key or file-key but no URL, so a key alone must not produce a
        // Config.
        if (!c.url) {
            EXPECT_FALSE(result.Config.has_value());
            EXPECT_NE(result.Error.find("missing the backend URL"), std::string::npos) << result.Error;
            continue;
        }
        // Recording the failure and moving on, where an ASSERT would end the test, lets the later
        // rows still run and avoids reading an empty Config.
        if (!result.Config) {
            ADD_FAILURE() << result.Error;
            continue;
        }
        EXPECT_EQ(result.Config->AppURL, *c.url);
        EXPECT_EQ(result.Config->AppKey, *c.key);
    }
}

}  // namespace
}  // namespace vr360
