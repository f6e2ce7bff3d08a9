#include "engine/render/Window.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>
#include <epoxy/gl.h>

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/render/GpuContext.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Screen.h"
#include "engine/render/VideoDriver.h"

namespace vr360 {
namespace {

// It is a key in mFingers beside the real fingers, so one set of began and ended bookkeeping
// serves both; PumpEvents reports it as finger id 0.
constexpr long long kMouseFinger = -1;  // the mouse's touch, apart from SDL's finger ids

bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

std::optional<Key> MapKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Enter;
        case SDLK_TAB: return Key::Tab;
        case SDLK_m: return Key::M;
        case SDLK_g: return Key::G;
        case SDLK_r: return Key::R;
        case SDLK_f: return Key::F;
        case SDLK_F11: return Key::F11;
        case SDLK_j: return Key::J;
        case SDLK_c: return Key::C;
        case SDLK_l: return Key::L;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
        case SDLK_9: case SDLK_KP_9: return Key::Digit9;
        case SDLK_0: case SDLK_KP_0: return Key::Digit0;
        default: return std::nullopt;
    }
}

// Failure costs only the icon: it is logged and the window stays as it was.
void SetWindowIcon(SDL_Window* window, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    constexpr int kMaxIconSide = 256;
    // A file that could not be opened leaves the stream failed without eof, so decoding is skipped
    // and the log line carries the path alone, with no decoder message.
    const std::optional<PixelImage> image = in || in.eof() ? DecodeImage(bytes, kMaxIconSide, &error) : std::nullopt;
    if (!image) {
        Log::Error("window: no icon from " + file.string() + (error.empty() ? "" : ": " + error));
        return;
    }
    // The surface borrows the pixels instead of copying them, so `image` must outlive it. A row is
    // width * 4 bytes, and RGBA32 means the byte order R, G, B, A whatever the machine's
    // endianness.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image->rgba.data()), image->width,
                                                              image->height, 32, image->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace

namespace {
// The event type of a wake, registered once (SDL hands out user event numbers).
Uint32 WakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// A driver without a display (offscreen, dummy) has no event source to sleep on: SDL's own wait
// then looks every millisecond. There events arrive only by SDL_PushEvent (a wake, a test's or a
// script's input), so the wait sleeps on this instead, told of each event as it is pushed.
struct PushedEvents {
    std::mutex mutex;
    std::condition_variable arrived;
    bool pushed = false;
};
PushedEvents& Pushed() {
    static PushedEvents pushed;
    return pushed;
}
int OnEventPushed(void*, SDL_Event* event) {
    // SDL's own marker of where each poll ends is no event of anyone's.
    if (event->type == SDL_POLLSENTINEL) return 1;
    PushedEvents& p = Pushed();
    {
        std::lock_guard lock(p.mutex);
        p.pushed = true;
    }
    p.arrived.notify_all();
    return 1;
}
// SDL tells its watchers of an event just before it queues it: a wait that woke too early for
// it looks again after this long.
constexpr auto kPushedEventRecheck = std::chrono::milliseconds(100);
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    // A user's own SDL_VIDEODRIVER choice is respected; otherwise, without --offscreen, SDL may
    // not quietly fall back to a driver that shows nothing.
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!options.offscreen && !driverChosen && !ChooseVideoDriver(error)) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display available (") + SDL_GetError() + "); run with --offscreen";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!options.offscreen && !driverChosen && IsHeadlessDriver(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = "no display available; run with --offscreen";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches come as touches only

    std::unique_ptr<Window> window(new Window());
    window->mOffscreen = IsHeadlessDriver(driver);
    SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             options.width, options.height,
                                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdlWindow) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    window->mWindow = sdlWindow;
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        error = std::string("cannot create a GLES 3.0 context: ") + SDL_GetError();
        return nullptr;  // the destructor closes the window
    }
    window->mContext = context;
    SDL_GL_MakeCurrent(sdlWindow, context);
    SDL_GL_SetSwapInterval(window->mOffscreen ? 0 : 1);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    window->mMaxTextureSize = maxTexture;
    GpuContext::Begin(maxTexture);
    window->UpdateScreenSize();
    WakeEventType();
    if (window->mOffscreen) SDL_AddEventWatch(OnEventPushed, nullptr);
    Log::Info(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + " (" + (driver ? driver : "?") + ")");
    return window;
}

Window::~Window() {
    if (mContext) {
        // Holders of GL objects release them now, in their own context.
        MakeCurrent();
        for (void* fence : mFrameFences) glDeleteSync(static_cast<GLsync>(fence));
        GpuContext::End();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
    }
    if (mWindow) SDL_DestroyWindow(static_cast<SDL_Window*>(mWindow));
    if (mOffscreen) SDL_DelEventWatch(OnEventPushed, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(mWindow), &w, &h);
    return {w, h};
}

// On a desktop the window system may settle on another size or apply it later; the size events
// read by PumpEvents then correct Screen.
void Window::SetSize(int width, int height) {
    auto* current = static_cast<SDL_Window*>(mWindow);
    if (mOffscreen) {
        // The offscreen driver makes the window's GL surface (a pbuffer) once, at the size the
        // window was opened with, and never resizes it: after SDL_SetWindowSize the window
        // reports the new size while drawing is clipped to the old one. So the window is
        // opened anew at the new size and the same context moves onto it; the scene's GL
        // resources live in the context and are kept.
        SDL_Window* resized = SDL_CreateWindow(SDL_GetWindowTitle(current), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, width, height,
                                               SDL_GetWindowFlags(current) & (SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                                                              SDL_WINDOW_ALLOW_HIGHDPI));
        // The old window is destroyed only once the context is bound to the new one, so a failure
        // at either step leaves a window to go back to.
        if (resized && SDL_GL_MakeCurrent(resized, static_cast<SDL_GLContext>(mContext)) == 0) {
            SDL_DestroyWindow(current);
            mWindow = resized;
            // Touches held on the old window are dropped, as their release may not arrive for the
            // new one. If touches had been reported, the next PumpEvents sends an empty list.
            mFingers.clear();
            UpdateScreenSize();
            return;
        }
        Log::Error(std::string("cannot resize the offscreen window: ") + SDL_GetError());
        if (resized) SDL_DestroyWindow(resized);
        // The failed attempt may have left the context unbound, so it is bound to the old window
        // again and drawing goes on at the old size.
        SDL_GL_MakeCurrent(current, static_cast<SDL_GLContext>(mContext));
        return;
    }
    SDL_SetWindowSize(current, width, height);
    UpdateScreenSize();
}

void Window::SetIcon(const std::filesystem::path& pngFile) { SetWindowIcon(static_cast<SDL_Window*>(mWindow), pngFile); }

bool Window::SetClipboardText(const std::string& text) {
    if (mOffscreen) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void Window::ToggleFullScreen() {
    if (mOffscreen) {
        if (!mToldNoFullScreen) Log::Info("window: full screen is not available offscreen; the window keeps its size");
        mToldNoFullScreen = true;
        return;
    }
    auto* window = static_cast<SDL_Window*>(mWindow);
    const bool wanted = !mFullScreen;
    // This mode takes the desktop's own resolution instead of switching the display to another; 0
    // returns to the window.
    if (SDL_SetWindowFullscreen(window, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Error(std::string("window: cannot change to full screen: ") + SDL_GetError());
        return;
    }
    // Changed only after SDL agreed, so that a refused switch leaves the flag true to the screen
    // and the next toggle tries the same change again.
    mFullScreen = wanted;
    UpdateScreenSize();
}

void Window::UpdateScreenSize() { mScreenSize = DrawableSize(); }

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(mWindow), static_cast<SDL_GLContext>(mContext));
}

// SDL gives mouse positions in window units from the top left, which differ from pixels on a
// high-DPI display. With a 1280×720 window and a 2560×1440 drawable the scale is 2, so (320, 180)
// becomes (640, 1440 - 360) = (640, 1080). A window side of 0 uses scale 1 to avoid dividing by
// zero.
glm::vec2 Window::ToScreen(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(mWindow), &ww, &wh);
    const glm::ivec2 drawable = DrawableSize();
    const float sx = ww > 0 ? static_cast<float>(drawable.x) / ww : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(drawable.y) / wh : 1.0f;
    return {x * sx, static_cast<float>(drawable.y) - y * sy};
}

void Window::WaitForEvents(int milliseconds) {
    // The event stays queued for the next PumpEvents.
    if (!mOffscreen) {
        SDL_WaitEventTimeout(nullptr, milliseconds < 0 ? -1 : milliseconds);
        return;
    }
    PushedEvents& p = Pushed();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(p.mutex);
    // What was pushed before the wait is in the queue, or was read by the frame just run.
    p.pushed = false;
    while (!p.pushed) {
        lock.unlock();
        SDL_PumpEvents();
        const bool queued = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
        lock.lock();
        if (queued) break;
        auto wake = std::chrono::steady_clock::now() + kPushedEventRecheck;
        if (milliseconds >= 0) {
            if (std::chrono::steady_clock::now() >= until) break;
            wake = std::min(wake, until);
        }
        p.arrived.wait_until(lock, wake, [&p] { return p.pushed; });
    }
    p.pushed = false;
}

void Window::Wake() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event event{};
    event.type = WakeEventType();
    SDL_PushEvent(&event);
}

bool Window::PumpEvents(Input& input) {
    bool quit = false;
    // Fingers that ended last frame are gone; the others start this frame unmoved.
    for (auto it = mFingers.begin(); it != mFingers.end();) {
        // A finger that came and went within one frame is reported as began, then as ended.
        if (it->second.ended && !it->second.began) {
            it = mFingers.erase(it);
        } else {
            it->second.previous = it->second.position;
            it->second.began = false;
            ++it;
        }
    }
    const glm::ivec2 drawable = DrawableSize();
    SDL_Event event;
    mHadEvents = false;
    while (SDL_PollEvent(&event)) {
        if (event.type == WakeEventType()) continue;  // posted work wakes the loop; it is no input
        mHadEvents = true;
        switch (event.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
                    UpdateScreenSize();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (auto key = MapKey(event.key.keysym.sym)) input.SetKey(*key, event.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEWHEEL: {
                // Natural scrolling reports the turn flipped; the engine wants the hand's direction.
                float notches = event.wheel.preciseY;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                input.AddWheel(notches);
                break;
            }
            case SDL_MOUSEMOTION: {
                const glm::vec2 p = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
                input.SetMousePosition(p);
                if (auto it = mFingers.find(kMouseFinger); it != mFingers.end() && !it->second.ended) it->second.position = p;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                const glm::vec2 p = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                input.SetMousePosition(p);
                if (event.button.button == SDL_BUTTON_LEFT) {
                    input.SetMouseButton(MouseButton::Left, down);
                    if (down) {
                        mFingers[kMouseFinger] = Finger{p, p, true, false};
                    } else if (auto it = mFingers.find(kMouseFinger); it != mFingers.end()) {
                        it->second.position = p;
                        it->second.ended = true;
                    }
                } else if (event.button.button == SDL_BUTTON_RIGHT) {
                    input.SetMouseButton(MouseButton::Right, down);
                } else if (event.button.button == SDL_BUTTON_MIDDLE) {
                    input.SetMouseButton(MouseButton::Middle, down);
                }
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const glm::vec2 p(event.tfinger.x * drawable.x, (1.0f - event.tfinger.y) * drawable.y);
                const long long id = static_cast<long long>(event.tfinger.fingerId);
                if (event.type == SDL_FINGERDOWN) {
                    mFingers[id] = Finger{p, p, true, false};
                } else if (auto it = mFingers.find(id); it != mFingers.end()) {
                    it->second.position = p;
                    if (event.type == SDL_FINGERUP) it->second.ended = true;
                }
                break;
            }
            default: break;
        }
    }
    // With no finger down now or last frame the touches are left as they are, so tests and
    // scripted runs can set them themselves.
    if (mFingers.empty() && !mReportedTouches) return quit;
    mReportedTouches = !mFingers.empty();
    std::vector<Touch> touches;
    int nextId = 0;
    for (const auto& [id, finger] : mFingers) {
        Touch t;
        // The mouse is finger 0; real fingers follow in the order they came.
        t.fingerId = id == kMouseFinger ? 0 : ++nextId;
        t.position = finger.position;
        t.deltaPosition = finger.began ? glm::vec2(0.0f) : finger.position - finger.previous;
        if (finger.began) {
            t.phase = TouchPhase::Began;
        } else if (finger.ended) {
            t.phase = TouchPhase::Ended;
        } else {
            t.phase = t.deltaPosition == glm::vec2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        touches.push_back(t);
    }
    input.SetTouches(std::move(touches));
    return quit;
}

void Window::Finish() {
    if (mContext) glFinish();
}

void Window::Swap() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(mWindow));
    if (!LimitsFramesInFlight()) return;
    if (GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) {
        mFrameFences.push_back(fence);
        glFlush();  // the fence must reach the GPU, or waiting on it could wait forever
    }
    while (mFrameFences.size() > kFramesInFlight) {
        auto* oldest = static_cast<GLsync>(mFrameFences.front());
        mFrameFences.pop_front();
        // Bounded: a GPU that never signals (a lost context) costs a second, not a hang.
        constexpr GLuint64 kWaitNanoseconds = 1'000'000'000;
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        glDeleteSync(oldest);
    }
}

}  // namespace vr360
