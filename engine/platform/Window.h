// The application window with its OpenGL 3.3 core context (the only place SDL is used, with
// the pointer mapping beside it). A window can be a real one (portrait 540 x 960 by default,
// resizable, high-DPI aware) or offscreen: SDL's offscreen video driver with Mesa's software
// renderer, which needs no display and no GPU, for headless runs and screenshot tests.
//
// SDL's video system starts with the first window and stays up for the rest of the process
// (see Window.cpp for why). PumpEvents reads what the window system has queued: the mouse and the
// first finger go to the pointer (through PointerMapper), size changes set the pointer's screen
// size in drawable pixels, Esc and closing the window ask to quit, F11 toggles full screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/input/Pointer.h"
#include "engine/platform/PointerMapper.h"

union SDL_Event;

namespace engine {

struct WindowSettings {
    std::string title = "Chargeline";
    int width = 540;   // window units
    int height = 960;  // window units
    bool offscreen = false;
    bool resizable = true;
};

class Window {
public:
    /// Opens the window and makes its GL context current. Throws std::runtime_error with the
    /// window system's reason when that is impossible.
    explicit Window(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Whether a real display can be opened (SDL finds a video driver other than the
    /// offscreen and dummy ones). `reason` gets a short explanation when not.
    static bool DisplayAvailable(std::string* reason = nullptr);

    void PumpEvents(Pointer& pointer);
    /// Sees each event first (a debug overlay); returning true takes it: it then drives
    /// neither the pointer nor the window's keys. Quitting and size changes always apply.
    using EventFilter = std::function<bool(const SDL_Event&)>;
    void SetEventFilter(EventFilter filter) { _filter = std::move(filter); }
    /// The SDL window and GL context, for an overlay that draws into them.
    void* NativeWindow() const;
    void* NativeContext() const;
    bool QuitRequested() const { return _quitRequested; }
    /// Whether the window is out of sight now: minimised, or the browser's page hidden (a
    /// phone's other app, a background tab). The loop runs no game frames then.
    bool Hidden() const { return _hidden; }
    /// Whether it was hidden since the last call (once per time it was hidden).
    bool TakeWasHidden() { return std::exchange(_wasHidden, false); }
    /// Whether the GL context is taken away now (a browser does so to a background tab's
    /// under memory pressure, and gives it back later); nothing can be drawn meanwhile. The
    /// page says "Restoring…" until it is back. A desktop context is never lost.
    bool ContextLost() const { return _contextLost; }

    void ToggleFullscreen();

    /// 1 waits for the display's refresh, 0 does not; false when the driver refuses.
    bool SetSwapInterval(int interval);
    /// Shows what was drawn to the default framebuffer.
    void Present();

    int DrawableWidth() const { return _mapper.DrawableWidth(); }
    int DrawableHeight() const { return _mapper.DrawableHeight(); }
    /// "x11", "wayland", "offscreen"...
    std::string DriverName() const;

private:
    void RefreshSizes(Pointer* pointer);

    struct Native;
    std::unique_ptr<Native> _native;
    PointerMapper _mapper;
    EventFilter _filter;
    bool _offscreen = false;
    bool _fullscreen = false;
    bool _quitRequested = false;
    bool _hidden = false;
    bool _wasHidden = false;
    bool _contextLost = false;
};

}  // namespace engine
