/*
 * Builds a full-screen error display when the level system reports a failed load, and takes it
 * down when a load starts or the button is tapped. OnCreate attaches Show and Close to the level
 * system's events, and OnShutDown detaches them from the same asset. Show assembles the elements
 * under one canvas object and keeps references to the parts that Close later clears. GoBack closes
 * the screen, then asks for a restart.
 */
#include "game/ui/LevelLoadErrorPanel.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/SceneObject.h"
#include "framework/managers/LevelSystem.h"

void LevelLoadErrorPanel::Describe(engine::TypeBuilder<LevelLoadErrorPanel>& t) {
    t.Base<BriskCore::Utils::Singleton<LevelLoadErrorPanel>>()
        .Field<&LevelLoadErrorPanel::levelSystem>("levelSystem")
        .Operation<&LevelLoadErrorPanel::GoBack>("GoBack");
}

namespace {

using engine::Vector2;

// Above the level's own UI and the loading screen.
constexpr int SCREEN_SORT_ORDER = 100;
constexpr engine::Color BACKDROP{0.11f, 0.12f, 0.16f, 1.0f};
constexpr engine::Color TITLE{1.0f, 0.42f, 0.36f, 1.0f};
constexpr engine::Color MESSAGE{0.88f, 0.9f, 0.94f, 1.0f};
constexpr engine::Color BUTTON{0.2f, 0.62f, 0.98f, 1.0f};
constexpr engine::Color BUTTON_LABEL{1.0f, 1.0f, 1.0f, 1.0f};

// Anchors are fractions of the parent. Where they differ on an axis, size is added to the span
// between them, so anchors 0..1 with size 0 fill the parent and a negative size leaves a margin.
struct Layout {
    Vector2 anchorMin, anchorMax, pivot, offset, size;
};

engine::SceneObject& AddElement(engine::SceneObject& parent, const char* name,
                                const Layout& layout) {
    engine::SceneObject& element = parent.world().CreateObject(name, parent.scene());
    element.transform().SetParent(&parent.transform(), false);
    engine::RectTransform& rect = *element.AddComponent<engine::RectTransform>();
    rect.anchorMin = layout.anchorMin;
    rect.anchorMax = layout.anchorMax;
    rect.pivot = layout.pivot;
    rect.offset = layout.offset;
    rect.size = layout.size;
    return element;
}

engine::Text& AddText(engine::SceneObject& element, std::string text, float fontSize,
                      engine::Color color, engine::TextAlignment alignment) {
    engine::Text& label = *element.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = alignment;
    return label;
}

// The runtime's messages run "scene: file: place: fault"; one part to a line reads better on a
// narrow screen than one long wrapped sentence.
std::string OnePartPerLine(const std::string& message) {
    // "main: a.json: bad value" becomes the three lines "main:", "a.json:" and "bad value". A
    // colon with no space after it does not split, and a message without separators comes back
    // unchanged.
    std::string lines;
    size_t at = 0;
    for (size_t next; (next = message.find(": ", at)) != std::string::npos; at = next + 2)
        lines += message.substr(at, next + 1 - at) + "\n";
    return lines + message.substr(at);
}

}  // namespace

void LevelLoadErrorPanel::OnCreate() {
    Singleton::OnCreate();
    _boundTo = levelSystem;
    // With no level system set nothing is attached, so the screen is not shown by a failure.
    if (!_boundTo) return;
    _boundTo->onLevelLoadFailed.AddListener<&LevelLoadErrorPanel::Show>(this);
    _boundTo->onLevelLoadingStarted.AddListener<&LevelLoadErrorPanel::Close>(this);
}

void LevelLoadErrorPanel::OnShutDown() {
    Singleton::OnShutDown();
    if (!_boundTo) return;
    _boundTo->onLevelLoadFailed.RemoveListener<&LevelLoadErrorPanel::Show>(this);
    _boundTo->onLevelLoadingStarted.RemoveListener<&LevelLoadErrorPanel::Close>(this);
}

void LevelLoadErrorPanel::GoBack() {
    // Closing comes first: if the restart fails at once and raises Show, closing afterwards would
    // remove the new screen.
    Close();
    if (_boundTo) _boundTo->RestartLevel();
}

void LevelLoadErrorPanel::Close() {
    if (engine::SceneObject* screen = _screen.Get()) {
        screen->SetActive(false);  // gone from view and from clicks now, destroyed at frame end
        world().Destroy(screen);
    }
    // Cleared even when no screen is up, so Close can be called repeatedly. The accessors return
    // null at once, although the objects last until the frame ends.
    _screen.Reset();
    _message.Reset();
    _backButton.Reset();
    _backLabel.Reset();
}

void LevelLoadErrorPanel::Show(Level* failed) {
    // A second failure replaces the screen instead of stacking another on top.
    Close();
    BriskCore::Core::LevelSystem* system = _boundTo.Get();
    if (!system) return;
    // The failed load put the saved level back: the one to return to, unless it is the one
    // that failed.
    int count = system->LevelCount();
    // The count test prevents a modulo by zero, and the modulo wraps an index beyond the list:
    // index 7 with 5 levels picks entry 2.
    Level* saved =
        count > 0 ? system->levels[size_t(system->CurrentLevelIndex() % count)].Get() : nullptr;
    // Only the label differs between the two cases; the button runs GoBack either way.
    std::string back = saved && saved != failed
                           ? "Back to level " + std::to_string(system->CurrentLevelNumber())
                           : std::string("Try again");

    engine::SceneObject& screen = world().CreateObject("LoadErrorScreen", sceneObject().scene());
    screen.transform().SetParent(&transform(), false);
    screen.AddComponent<engine::Canvas>()->sortOrder = SCREEN_SORT_ORDER;
    // Covers the screen, and with it whatever is left under it, from view and from clicks.
    AddElement(screen, "Backdrop", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        .AddComponent<engine::Image>()
        ->color = BACKDROP;
    // Hangs from the top edge: it starts 90 units down and is 130 high, so it ends at 220, above
    // the message that starts at 250.
    AddText(AddElement(screen, "Title", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -90}, {-60, 130}}),
            "This level could not be loaded", 40, TITLE, engine::TextAlignment::MiddleCenter);
    // Stretches with the screen: 250 units are left above it and, as its height is the parent's
    // less 490, 240 below. The button's top edge is at 110 + 96 = 206, so the two do not overlap.
    _message = &AddText(
        AddElement(screen, "Message", {{0, 0}, {1, 1}, {0.5f, 1}, {0, -250}, {-40, -490}}),
        OnePartPerLine(system->LoadError()), 22, MESSAGE, engine::TextAlignment::UpperLeft);
    engine::SceneObject& button =
        AddElement(screen, "BackButton", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 110}, {340, 96}});
    button.AddComponent<engine::Image>()->color = BUTTON;
    _backButton = button.AddComponent<engine::Button>();
    _backButton->OnClick.AddListener<&LevelLoadErrorPanel::GoBack>(this);
    _backLabel =
        &AddText(AddElement(button, "Label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}), back,
                 34, BUTTON_LABEL, engine::TextAlignment::MiddleCenter);
    // This one reference is enough for Close to take the display down, since every element above
    // is parented beneath the canvas object.
    _screen = &screen;
}
