#include "engine/platform/Window.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace engine {

struct Window::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {

std::string SdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

bool IsHeadlessDriver(const char* name) {
    return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

std::optional<WindowInputEvent> Translate(const SDL_Event& e) {
    WindowInputEvent out;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowInputKind::MouseDown
                                                     : WindowInputKind::MouseUp;
            out.x = float(e.button.x);
            out.y = float(e.button.y);
            out.button = e.button.button == SDL_BUTTON_LEFT ? 1 : int(e.button.button);
            out.fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            return out;
        case SDL_MOUSEMOTION:
            out.kind = WindowInputKind::MouseMove;
            out.x = float(e.motion.x);
            out.y = float(e.motion.y);
            out.fromTouch = e.motion.which == SDL_TOUCH_MOUSEID;
            return out;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            out.kind = e.type == SDL_FINGERDOWN ? WindowInputKind::FingerDown
                       : e.type == SDL_FINGERUP ? WindowInputKind::FingerUp
                                                : WindowInputKind::FingerMove;
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            out.fingerId = int64_t(e.tfinger.fingerId);
            out.fromMouse = e.tfinger.touchId == SDL_MOUSE_TOUCHID;
            return out;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                out.kind = WindowInputKind::FocusLost;
                return out;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// SDL's video system and its GL library are started with the first window and stay up
// until the process ends. Shutting them down unloads the GL driver, whose allocations kept
// for the process then come from an unknown module: the leak checker could no longer tell
// them (suppressed by tools/lsan.supp) from ours.
void StartVideo() {
    static bool started = false;
    if (started) return;
#if defined(__GLIBC__)
    // The software GL driver frees its frame's working memory at the end of every frame; by
    // default glibc hands the top of the heap back to the system then, and the next frame
    // faults every page in again (half the driver's time on the main thread). Keeping up to
    // 64 MiB of freed memory for reuse costs nothing the game would notice.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(SdlError("cannot start the video system"));
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        std::string message = SdlError("cannot load OpenGL");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(message);
    }
    started = true;
}

}  // namespace

bool Window::DisplayAvailable(std::string* reason) {
#if defined(__linux__)
    // Without either variable there is nothing to connect to; asking SDL would only make the
    // Wayland client library print its own complaint. A driver named explicitly is probed.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        if (reason) *reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    // Probed with a video system of its own: the one windows use starts with the first
    // window, with the driver that window asks for.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (reason) *reason = SDL_GetError();
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        bool available = !IsHeadlessDriver(driver);
        if (!available && reason)
            *reason = std::string("only the \"") + (driver ? driver : "?") + "\" video driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return available;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsHeadlessDriver(driver) && reason)
        *reason = std::string("only the \"") + (driver ? driver : "?") + "\" video driver";
    return !IsHeadlessDriver(driver);
}

Window::Window(const WindowSettings& settings)
    : _native(std::make_unique<Native>()), _offscreen(settings.offscreen) {
    // Chosen explicitly: SDL falls back to the offscreen driver silently otherwise, and a
    // real display must not be used by a run that asked for none.
    if (_offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    StartVideo();

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own framebuffer and copies it here: no depth needed.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (_offscreen) flags |= SDL_WINDOW_HIDDEN;
    _native->window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (!_native->window) {
        std::string message = SdlError("cannot open a window");
        throw std::runtime_error(message);
    }
    _native->context = SDL_GL_CreateContext(_native->window);
    if (!_native->context) {
        std::string message = SdlError("cannot create an OpenGL 3.3 core context");
        SDL_DestroyWindow(_native->window);
        throw std::runtime_error(message);
    }
    SDL_GL_MakeCurrent(_native->window, _native->context);
    RefreshSizes(nullptr);
}

Window::~Window() {
    SDL_GL_MakeCurrent(_native->window, nullptr);
    SDL_GL_DeleteContext(_native->context);
    SDL_DestroyWindow(_native->window);
}

void Window::RefreshSizes(Pointer* pointer) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(_native->window, &w, &h);
    SDL_GL_GetDrawableSize(_native->window, &dw, &dh);
    if (dw <= 0 || dh <= 0) {  // some drivers report no drawable size for hidden windows
        dw = w;
        dh = h;
    }
    _mapper.SetSizes(w, h, dw, dh);
    if (pointer) pointer->SetScreenSize(_mapper.DrawableWidth(), _mapper.DrawableHeight());
}

void Window::PumpEvents(Pointer& pointer) {
    RefreshSizes(&pointer);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        bool taken = _filter && _filter(event);
        switch (event.type) {
            case SDL_QUIT:
                _quitRequested = true;
                break;
            case SDL_KEYDOWN:
                if (taken) break;
                if (event.key.keysym.sym == SDLK_ESCAPE) _quitRequested = true;
                if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) ToggleFullscreen();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_RESIZED)
                    RefreshSizes(&pointer);
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                    event.window.event == SDL_WINDOWEVENT_HIDDEN)
                    _hidden = _wasHidden = true;
                if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                    event.window.event == SDL_WINDOWEVENT_SHOWN)
                    _hidden = false;
                break;
            default:
                break;
        }
        if (taken) continue;
        if (std::optional<WindowInputEvent> input = Translate(event))
            if (std::optional<PointerEvent> mapped = _mapper.Map(*input)) pointer.Push(*mapped);
    }
}

void* Window::NativeWindow() const {
    return _native->window;
}

void* Window::NativeContext() const {
    return _native->context;
}

void Window::ToggleFullscreen() {
    _fullscreen = !_fullscreen;
    SDL_SetWindowFullscreen(_native->window, _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::SetSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void Window::Present() {
    SDL_GL_SwapWindow(_native->window);
}

std::string Window::DriverName() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

}  // namespace engine
