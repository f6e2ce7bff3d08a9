/*
 * Gives scripts two waits on the player scenes. `movie` asks for a scene load on its first call
 * and then watches the scene manager until the load is through. `photo` starts nothing: it asks
 * the current scene's player, at each call, whether its photo has settled. Both answer Running
 * until then, and only `photo` has a time limit of its own.
 */
#include "app/PlayerCommands.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScriptDriver.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/StdCompat.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "players/BasePlayerScene.h"

namespace vr360 {
namespace {

// The whole text must be a number: "2.5" passes, while "5s", "-1", "inf" and an empty text are
// refused. `out` may have been written even when the answer is false.
bool ParseSeconds(const std::string& text, double& out) {
    auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && at == text.data() + text.size() && std::isfinite(out) && out >= 0.0;
}

}  // namespace

void RegisterPlayerCommands(ScriptDriver& driver) {
    driver.Register("movie", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: movie URL";
            return std::nullopt;
        }
        const std::string url = args[1];
        // Shared, because the step's lambda cannot change its own captures and copies of it must
        // agree that the load was asked for.
        auto requested = std::make_shared<bool>(false);
        return [url, requested](ScriptContext& context) {
            SceneManager& scenes = context.engine.Scenes();
            if (!*requested) {
                *requested = true;
                // The URL is stored before the load is asked for, so it is in place when the
                // player scene starts.
                AppObject::movieURL() = url;
                scenes.LoadScene(Constants::SCENE_NAME_MOVIE_PLAYER);
                return ScriptStatus::Running();
            }
            // The name alone is not enough: when a movie player is already the current scene, it
            // would match while the new load is still pending.
            if (scenes.HasPendingLoad() || scenes.CurrentName() != Constants::SCENE_NAME_MOVIE_PLAYER) {
                return ScriptStatus::Running();
            }
            return ScriptStatus::Done();
        };
    });

    driver.Register("photo", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        double limit = 20.0;
        if (args.size() > 2 || (args.size() == 2 && !ParseSeconds(args[1], limit))) {
            error = "usage: photo [SECONDS]";
            return std::nullopt;
        }
        using WallClock = std::chrono::steady_clock;
        return [limit, start = -1.0, wallStart = WallClock::time_point()](ScriptContext& context) mutable {
            const double now = context.engine.GetClock().Time();
            if (start < 0) {
                start = now;
                wallStart = WallClock::now();
            }
            const BasePlayerScene* player = context.engine.GetScene().FindComponent<BasePlayerScene>();
            // A pending load means this player is about to go, so its settled photo does not
            // count.
            if (player && player->PhotoSettled() && !context.engine.Scenes().HasPendingLoad()) return ScriptStatus::Done();
            // Photos decode in wall-clock time on the job runner: as with `until`, the wait ends
            // only when both the app's time and the wall clock have passed the limit.
            const double wallSeconds = std::chrono::duration<double>(WallClock::now() - wallStart).count();
            if (now - start >= limit && wallSeconds >= limit) {
                // Tells a slow photo from a script that is in the wrong scene. The limit is cut to
                // whole seconds: 2.5 reads as 2 s.
                return ScriptStatus::Failed(player ? "the photo did not settle within " + std::to_string(static_cast<int>(limit)) + " s"
                                                   : "no photo player in the scene \"" + context.engine.Scenes().CurrentName() + "\"");
            }
            return ScriptStatus::Running();
        };
    });
}

}  // namespace vr360
