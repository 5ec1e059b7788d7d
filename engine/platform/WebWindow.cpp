// The browser build's Window (Window.h): the page's canvas with a WebGL 2 context, through
// emscripten's HTML5 API. The page lays the canvas out (app/web/shell.html: the whole window,
// at most portrait-wide); the backing store follows its CSS size times the render scale (the
// device pixel ratio, less on a dense screen), so the layout is in CSS pixels (window units)
// and the viewport in the backing store's pixels.
//
// The browser delivers input between frames: the listeners queue it as WindowInputEvents and
// PumpEvents passes the queue through the same PointerMapper as the desktop, so the first
// touch drives the pointer and later fingers are ignored. Touch listeners take the events
// (preventDefault), which keeps the page from scrolling or zooming and the browser from
// sending mouse events made from the touch. Mouse moves and releases are followed on the
// whole window, so a drag that leaves the canvas still ends.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/platform/Window.h"

namespace engine {

namespace {

constexpr const char* CANVAS = "#canvas";
// The pixels of the game's own 540 x 960 view: a phone at 3 device pixels per CSS pixel would
// draw 6 times as many, too many for 60 frames a second on a software or small phone GPU.
constexpr double MAX_DRAWABLE_PIXELS = 540.0 * 960.0;

// The canvas's top-left corner in the page's client coordinates (CSS pixels).
EM_JS(void, CanvasOrigin, (const char* selector, double* left, double* top), {
    var canvas = document.querySelector(UTF8ToString(selector));
    var rect = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0};
    HEAPF64[left >> 3] = rect.left;
    HEAPF64[top >> 3] = rect.top;
});

// The page's line over the game (app/web/shell.html); empty hides it.
EM_JS(void, ShowNotice, (const char* text), {
    if (Module.showNotice) Module.showNotice(UTF8ToString(text));
});

}  // namespace

struct Window::Native {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::vector<WindowInputEvent> queued;
    double cssWidth = 1.0, cssHeight = 1.0;  // the canvas's layout size
    double left = 0.0, top = 0.0;            // its position in the page

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
        auto& native = *static_cast<Native*>(data);
        WindowInputKind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? WindowInputKind::FingerDown
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? WindowInputKind::FingerMove
                                                                    : WindowInputKind::FingerUp;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = e->touches[i];
            if (!touch.isChanged) continue;
            // Fingers are 0..1 of the canvas, as the desktop's window system gives them.
            WindowInputEvent event;
            event.kind = kind;
            event.x = float((double(touch.clientX) - native.left) / native.cssWidth);
            event.y = float((double(touch.clientY) - native.top) / native.cssHeight);
            event.fingerId = int64_t(touch.identifier);
            native.queued.push_back(event);
        }
        return EM_TRUE;  // no scrolling, zooming or mouse events made from the touch
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
        auto& native = *static_cast<Native*>(data);
        WindowInputEvent event;
        event.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WindowInputKind::MouseDown
                     : type == EMSCRIPTEN_EVENT_MOUSEUP ? WindowInputKind::MouseUp
                                                        : WindowInputKind::MouseMove;
        event.x = float(double(e->clientX) - native.left);
        event.y = float(double(e->clientY) - native.top);
        // The browser numbers the left button 0; the mapper follows the window system's 1.
        event.button = e->button + 1;
        native.queued.push_back(event);
        // A press on the canvas selects no text and moves no focus; the rest stay the page's.
        return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }

    bool hidden = false;
    bool wasHidden = false;

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
        auto& native = *static_cast<Native*>(data);
        native.hidden = e->hidden;
        if (e->hidden) native.wasHidden = true;
        return EM_FALSE;
    }

    bool contextLost = false;

    // Taken (preventDefault): without it the browser never gives the context back.
    static EM_BOOL OnContextLost(int, const void*, void* data) {
        static_cast<Native*>(data)->contextLost = true;
        ShowNotice("Restoring\u2026");
        return EM_TRUE;
    }

    static EM_BOOL OnContextRestored(int, const void*, void* data) {
        static_cast<Native*>(data)->contextLost = false;
        ShowNotice("");
        return EM_TRUE;
    }

    static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* data) {
        WindowInputEvent event;
        event.kind = WindowInputKind::FocusLost;
        static_cast<Native*>(data)->queued.push_back(event);
        return EM_FALSE;
    }
};

bool Window::DisplayAvailable(std::string*) {
    return true;  // the page is the display
}

Window::Window(const WindowSettings& settings)
    : _native(std::make_unique<Native>()), _offscreen(settings.offscreen) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    // The renderer draws into its own framebuffer and blits it here; a blit into a
    // multisampled default framebuffer is an error in OpenGL ES 3.0.
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    _native->context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (_native->context <= 0)
        throw std::runtime_error("cannot create a WebGL 2 context on the page's canvas (error " +
                                 std::to_string(int(_native->context)) + ")");
    emscripten_webgl_make_context_current(_native->context);

    Native* native = _native.get();
    emscripten_set_touchstart_callback(CANVAS, native, EM_TRUE, Native::OnTouch);
    emscripten_set_touchmove_callback(CANVAS, native, EM_TRUE, Native::OnTouch);
    emscripten_set_touchend_callback(CANVAS, native, EM_TRUE, Native::OnTouch);
    emscripten_set_touchcancel_callback(CANVAS, native, EM_TRUE, Native::OnTouch);
    emscripten_set_mousedown_callback(CANVAS, native, EM_TRUE, Native::OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, native, EM_TRUE,
                                      Native::OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, native, EM_TRUE,
                                    Native::OnMouse);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, native, EM_TRUE, Native::OnBlur);
    emscripten_set_visibilitychange_callback(native, EM_TRUE, Native::OnVisibility);
    emscripten_set_webglcontextlost_callback(CANVAS, native, EM_TRUE, Native::OnContextLost);
    emscripten_set_webglcontextrestored_callback(CANVAS, native, EM_TRUE,
                                                 Native::OnContextRestored);
    RefreshSizes(nullptr);
}

Window::~Window() {
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(_native->context);
}

void Window::RefreshSizes(Pointer* pointer) {
    Native& native = *_native;
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
    native.cssWidth = std::max(cssWidth, 1.0);
    native.cssHeight = std::max(cssHeight, 1.0);
    CanvasOrigin(CANVAS, &native.left, &native.top);
    // The render scale: the device pixel ratio, lowered where the canvas would get more than
    // MAX_DRAWABLE_PIXELS; the browser stretches the picture over the canvas.
    double ratio = std::min(emscripten_get_device_pixel_ratio(),
                            std::sqrt(MAX_DRAWABLE_PIXELS / (native.cssWidth * native.cssHeight)));
    int drawableWidth = std::max(int(std::lround(native.cssWidth * ratio)), 1);
    int drawableHeight = std::max(int(std::lround(native.cssHeight * ratio)), 1);
    if (drawableWidth != _mapper.DrawableWidth() || drawableHeight != _mapper.DrawableHeight())
        emscripten_set_canvas_element_size(CANVAS, drawableWidth, drawableHeight);
    _mapper.SetSizes(int(std::lround(native.cssWidth)), int(std::lround(native.cssHeight)),
                     drawableWidth, drawableHeight);
    if (pointer) pointer->SetScreenSize(_mapper.DrawableWidth(), _mapper.DrawableHeight());
}

void Window::PumpEvents(Pointer& pointer) {
    RefreshSizes(&pointer);
    _hidden = _native->hidden;
    _contextLost = _native->contextLost;
    if (std::exchange(_native->wasHidden, false)) _wasHidden = true;
    for (const WindowInputEvent& input : _native->queued)
        if (std::optional<PointerEvent> mapped = _mapper.Map(input)) pointer.Push(*mapped);
    _native->queued.clear();
}

void Window::ToggleFullscreen() {
    // The browser grants full screen only during a user gesture: asked outside one, the
    // request waits for the next touch or click.
    _fullscreen = !_fullscreen;
    if (_fullscreen)
        emscripten_request_fullscreen(CANVAS, EM_TRUE);
    else
        emscripten_exit_fullscreen();
}

bool Window::SetSwapInterval(int interval) {
    return interval == 1;  // the browser shows each frame at the display's refresh
}

void Window::Present() {
    // The browser shows what was drawn when the frame's callback returns.
}

std::string Window::DriverName() const {
    return "webgl2";
}

}  // namespace engine
