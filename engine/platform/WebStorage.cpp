#include "engine/platform/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {
// What the page's listeners call: one page, so one function.
std::function<void()> g_leaving;
}  // namespace

// Called from the page's listeners (ListenForLeaving), between frames.
extern "C" EMSCRIPTEN_KEEPALIVE void chargeline_page_leaving() {
    if (g_leaving) g_leaving();
}

namespace engine {

namespace {

// Hidden is the last moment a phone's browser surely gives a page it may discard; pagehide
// comes when it is closed or left for another page.
EM_JS(void, ListenForLeaving, (), {
    var leaving = function() {
        _chargeline_page_leaving();
    };
    var hidden = function() {
        if (document.visibilityState == 'hidden') leaving();
    };
    document.addEventListener('visibilitychange', hidden);
    window.addEventListener('pagehide', leaving);
});

// A copy of the text on the wasm heap (freed by the caller), or null when there is no such
// item or storage cannot be reached (a page whose storage is switched off throws on access).
EM_JS(char*, ReadItem, (const char* name), {
    var text = null;
    try {
        text = window.localStorage.getItem(UTF8ToString(name));
    } catch (e) {
    }
    if (text == null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});

// Null on success, otherwise the browser's reason (freed by the caller).
EM_JS(char*, WriteItem, (const char* name, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 0;
    } catch (e) {
        var reason = String(e && e.message ? e.message : e);
        var size = lengthBytesUTF8(reason) + 1;
        var copy = _malloc(size);
        stringToUTF8(reason, copy, size);
        return copy;
    }
});

std::optional<std::string> Take(char* copy) {
    if (!copy) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> owned(copy, &std::free);
    return std::string(copy);
}

}  // namespace

std::optional<std::string> WebStorage::Read(const std::string& name) {
    return Take(ReadItem(name.c_str()));
}

std::string WebStorage::Write(const std::string& name, const std::string& text) {
    std::optional<std::string> reason = Take(WriteItem(name.c_str(), text.c_str()));
    return reason ? "the browser's storage refused it: " + *reason : std::string();
}

void WebStorage::WhenLeaving(std::function<void()> leaving) {
    static bool listening = false;
    if (!listening) ListenForLeaving();
    listening = true;
    g_leaving = std::move(leaving);
}

}  // namespace engine
