#include "app/PlayerCommands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScriptDriver.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/scene/SceneManager.h"

namespace vr360 {

void RegisterPlayerCommands(ScriptDriver& driver) {
    driver.Register("movie", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: movie URL";
            return std::nullopt;
        }
        const std::string url = args[1];
        auto requested = std::make_shared<bool>(false);
        return [url, requested](ScriptContext& context) {
            SceneManager& scenes = context.engine.Scenes();
            if (!*requested) {
                *requested = true;
                AppObject::movieURL = url;
                scenes.LoadScene(Constants::SCENE_NAME_MOVIE_PLAYER);
                return ScriptStatus::Running();
            }
            if (scenes.HasPendingLoad() || scenes.CurrentName() != Constants::SCENE_NAME_MOVIE_PLAYER) {
                return ScriptStatus::Running();
            }
            return ScriptStatus::Done();
        };
    });
}

}  // namespace vr360
