/*
 * Waits for the list's thumbnails by counting. Each call of the step goes through the objects that
 * carry the list item tag, compares the cards with those that have a picture, and keeps nothing
 * between calls but its two start times.
 */
#include "app/ListCommands.h"

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScriptDriver.h"
#include "catalogue/BaseListItem.h"
#include "catalogue/BaseListScene.h"
#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

void RegisterListCommands(ScriptDriver& driver) {
    driver.Register("pictures", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        double limit = 10.0;
        if (args.size() > 2 || (args.size() == 2 && !(std::istringstream(args[1]) >> limit))) {
            error = "usage: pictures [SECONDS]";
            return std::nullopt;
        }
        using Wall = std::chrono::steady_clock;
        // Both clocks start at the step's first call, not when the script line is read.
        return [limit, start = -1.0, wallStart = Wall::time_point()](ScriptContext& ctx) mutable {
            const double now = ctx.engine.GetClock().Time();
            if (start < 0) {
                start = now;
                wallStart = Wall::now();
            }
            int cards = 0, shown = 0;
            for (SceneObject* item : ctx.engine.GetScene().FindObjectsWithTag(BaseListScene::TagNamOfListeItem)) {
                // Destroyed items may still be found by their tag; counting them could hold up the
                // wait.
                if (item->IsDestroyed()) continue;
                auto* card = item->GetComponent<BaseListItem>();
                if (!card) continue;
                ++cards;
                if (card->HasThumbnailPicture()) ++shown;
            }
            // Without the test for zero, a list still empty would pass at once as 0 of 0.
            if (cards > 0 && shown == cards) return ScriptStatus::Done();
            const double wallSeconds = std::chrono::duration<double>(Wall::now() - wallStart).count();
            // App time can run ahead: 10 s of it passed in 2 s of wall clock does not end the wait
            // yet.
            if (now - start >= limit && wallSeconds >= limit) {
                return ScriptStatus::Failed(std::to_string(shown) + " of " + std::to_string(cards) +
                                            " cards show their thumbnails after " + std::to_string(static_cast<int>(limit)) + " s");
            }
            return ScriptStatus::Running();
        };
    });
}

}  // namespace vr360
