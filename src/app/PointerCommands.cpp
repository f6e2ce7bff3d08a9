/*
 * Turns script lines into pointer input and screenshots. `tap`, `click` and `drag` differ only in
 * the PointerGesture they build; one shared helper wraps it in a step that advances it once per
 * call and translates its result. `screenshot` works by request and callback: the first call hands
 * the file name to Graphics, and later calls wait for the answer to arrive.
 */
#include "app/PointerCommands.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScriptDriver.h"
#include "engine/StdCompat.h"
#include "engine/render/Graphics.h"
#include "engine/ui/PointerGesture.h"

namespace vr360 {
namespace {

// Takes a finite number that fills the whole text, negative ones included: "-120.5" passes, "12px"
// and "nan" do not.
bool ParseFloat(const std::string& text, float& out) {
    auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && at == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

void RegisterPointerCommands(ScriptDriver& driver) {
    using Args = std::vector<std::string>;
    // Shared by the step lambdas, which must be copyable.
    const auto gestureStep = [](std::shared_ptr<PointerGesture> gesture) -> ScriptStep {
        // The call that makes the gesture's last move also reports Done, so no extra call is
        // spent. A failure leaves the switch and takes its text from the gesture.
        return [gesture](ScriptContext& ctx) {
            switch (gesture->Step(ctx.engine)) {
                case GestureStep::More: return ScriptStatus::Running();
                case GestureStep::Last: return ScriptStatus::Done();
                case GestureStep::Failed: break;
            }
            return ScriptStatus::Failed(gesture->Error());
        };
    };
    driver.Register("tap", [gestureStep](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: tap PATH";
            return std::nullopt;
        }
        return gestureStep(std::make_shared<PointerGesture>(PointerGesture::TapObject(args[1])));
    });
    driver.Register("click", [gestureStep](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: click PATH";
            return std::nullopt;
        }
        return gestureStep(std::make_shared<PointerGesture>(PointerGesture::ClickObject(args[1])));
    });
    driver.Register("drag", [gestureStep](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        float dx = 0, dy = 0, frames = 0;
        // The frame count is read as a float and then held to whole numbers from 0 up: "12" and
        // "12.0" pass, "1.5" and "-3" give the usage error.
        if (args.size() != 4 || !ParseFloat(args[1], dx) || !ParseFloat(args[2], dy) || !ParseFloat(args[3], frames) ||
            frames < 0 || frames != std::floor(frames)) {
            error = "usage: drag DX DY FRAMES";
            return std::nullopt;
        }
        return gestureStep(
            std::make_shared<PointerGesture>(PointerGesture::Drag({dx, dy}, static_cast<int>(frames))));
    });
    driver.Register("screenshot", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: screenshot FILE";
            return std::nullopt;
        }
        // An empty result means no answer yet, which is different from false, a failed write.
        struct Shot {
            bool requested = false;
            std::optional<bool> result;
        };
        // Owned by the step and the callback together, so the callback has somewhere to write even
        // if the step has gone by then.
        auto shot = std::make_shared<Shot>();
        return [file = args[1], shot](ScriptContext&) {
            Graphics* graphics = Graphics::Current();
            // Tested at each call, so a window that goes away during the wait fails the command
            // instead of leaving it waiting.
            if (!graphics || !graphics->CanDraw()) return ScriptStatus::Failed("no window to take a screenshot of");
            if (!shot->requested) {
                // Set so that later calls only wait and do not ask for a second picture.
                shot->requested = true;
                graphics->RequestScreenshot(file, [shot](bool ok) { shot->result = ok; });
                return ScriptStatus::Running();
            }
            if (!shot->result) return ScriptStatus::Running();
            return *shot->result ? ScriptStatus::Done() : ScriptStatus::Failed("cannot write " + file);
        };
    });
}

}  // namespace vr360
