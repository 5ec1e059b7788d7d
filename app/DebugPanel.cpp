/*
 * Draws an inspector with Dear ImGui over the running world: pause and step controls, frame-time
 * graphs, the object tree, editable component fields and recent log lines. Events enter through
 * HandleEvent, where F1 opens or closes it; RunFrame answers whether the game should advance; Draw
 * reads the world and renders the panel. The ImGui context is made at the first opening, so events
 * are forwarded and the panel is drawn only while _open is set. The tree and the component view
 * share _selected, a handle resolved again at each draw. Pausing only sets a flag, which works if
 * the caller obeys RunFrame.
 */
#include "app/DebugPanel.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/RingLogSink.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/AssetLibrary.h"
#include "engine/data/FieldEdit.h"
#include "engine/platform/Window.h"
#include "engine/world/World.h"

using namespace engine;
using ojson = nlohmann::ordered_json;

namespace {
constexpr float PANEL_WIDTH = 360.0f;
const ImVec4 ERROR_COLOUR{1.0f, 0.45f, 0.4f, 1.0f};
const ImVec4 WARNING_COLOUR{1.0f, 0.85f, 0.4f, 1.0f};
const ImVec4 INACTIVE_COLOUR{0.6f, 0.6f, 0.6f, 1.0f};
}  // namespace

// The log sink is attached here rather than in Start, so messages from before the first opening
// can already be shown. The three histories get their full HISTORY size now because Draw writes
// them by index and never appends.
DebugPanel::DebugPanel(World& world, Window& window)
    : _world(world),
      _window(window),
      _log(std::make_shared<RingLogSink>(200)),
      _frameMs(HISTORY),
      _simulationMs(HISTORY),
      _renderMs(HISTORY) {
    _world.log().AddSink(_log);
}

// A panel that was never opened has no ImGui context, and the backend shutdowns need one. The
// order is the reverse of Start: both backends go before the context they are attached to.
DebugPanel::~DebugPanel() {
    if (!_started) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// Runs its body once; later openings return at the first line and keep the same context. The
// window and its OpenGL context must exist by then, since both backends bind to them.
void DebugPanel::Start() {
    if (_started) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini written beside the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(_window.NativeWindow()),
                                 _window.NativeContext());
    ImGui_ImplOpenGL3_Init("#version 330 core");
    _started = true;
}

// Start comes before _open is set, so an open panel is sure to have the ImGui context that
// HandleEvent and Draw use.
void DebugPanel::SetOpen(bool open) {
    if (open) Start();
    _open = open;
    // Closed, the game runs as if there were no inspector.
    if (!open) _paused = _stepOnce = false;
}

// Only remembers the name; the search waits for a Draw with the panel open. So an object may be
// named before it exists, a later call replaces a name still waiting, and an empty name cancels
// it.
void DebugPanel::Select(const std::string& name) {
    _pendingSelect = name;
}

// Searches scene by scene and depth first, so with duplicate names the first in tree order is
// taken. When nothing matches, the name stays pending and the next Draw tries again.
void DebugPanel::FindPendingSelection() {
    if (_pendingSelect.empty()) return;
    const std::string name = _pendingSelect;
    // A std::function because the lambda calls itself by name, which a plain auto lambda cannot
    // do.
    std::function<SceneObject*(SceneObject&)> find = [&](SceneObject& object) -> SceneObject* {
        if (object.Name() == name) return &object;
        for (Transform* child : object.transform().Children())
            if (SceneObject* found = find(child->sceneObject())) return found;
        return nullptr;
    };
    SceneManager& scenes = _world.scenes();
    for (int i = 0; i < scenes.SceneCount(); ++i)
        if (Scene* scene = scenes.SceneAt(i).Get())
            for (SceneObject* root : scene->RootObjects())
                if (SceneObject* found = find(*root)) {
                    _selected = found->Handle();
                    _pendingSelect.clear();
                    return;
                }
}

// Returns true when the panel has used the event and the game should not see it.
bool DebugPanel::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1) {
        // Key repeats are swallowed without toggling; otherwise holding F1 would make the panel
        // flicker open and shut.
        if (!event.key.repeat) SetOpen(!_open);
        return true;
    }
    if (!_open) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The capture flags date from the last ImGui::NewFrame, so they tell whether ImGui wanted the
    // mouse or keyboard as of the last drawn frame.
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        // Other events, such as window changes, have been passed to ImGui above but still go on to
        // the game.
        default:
            return false;
    }
}

// Call once per frame: while paused, asking uses up the step. After a click on Step the next call
// returns true and clears the flag, and the one after returns false again.
bool DebugPanel::RunFrame() {
    if (!_paused) return true;
    bool step = _stepOnce;
    _stepOnce = false;
    return step;
}

void DebugPanel::Draw(double frameSeconds) {
    if (!_open) return;
    FindPendingSelection();
    // These samples are taken only while the panel is open, so after a reopening the graphs join
    // old samples directly to new ones.
    const World::FrameTiming& timing = _world.LastFrameTiming();
    _frameMs[_next] = float(frameSeconds * 1000.0);
    _simulationMs[_next] = float(timing.simulation * 1000.0);
    _renderMs[_next] = float(timing.render * 1000.0);
    // After the advance _next points at the oldest sample, the one to be overwritten next;
    // DrawTimes relies on this.
    _next = (_next + 1) % HISTORY;

    // Both backends go before ImGui::NewFrame because they supply what it reads, such as the
    // display size and the elapsed time.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Position and size are set only the first time, so the user can move and resize the window
    // afterwards. With no ini file, each run starts again from this place.
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(PANEL_WIDTH, viewport->WorkSize.y), ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.92f);
    if (ImGui::Begin("Debug panel (F1)")) {
        DrawControls();
        DrawTimes();
        DrawScenes();
        DrawComponents();
        DrawLog();
    }
    // End must be called even when Begin returned false for a collapsed window, so it stands
    // outside the if.
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DebugPanel::DrawControls() {
    if (ImGui::Button(_paused ? "Resume" : "Pause")) _paused = !_paused;
    ImGui::SameLine();
    // Uses the value the button above may just have changed, so Step becomes available in the same
    // frame as a click on Pause.
    ImGui::BeginDisabled(!_paused);
    if (ImGui::Button("Step")) _stepOnce = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    float scale = _world.time().TimeScale();
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::SliderFloat("##timescale", &scale, 0.0f, 4.0f, "time scale %.2f"))
        _world.time().SetTimeScale(scale);
    ImGui::Text("frame %lld  game time %.2f s", static_cast<long long>(_world.time().FrameCount()),
                _world.time().GameTime());
}

void DebugPanel::DrawTimes() {
    if (!ImGui::CollapsingHeader("Frame times", ImGuiTreeNodeFlags_DefaultOpen)) return;
    auto graph = [&](const char* label, const std::vector<float>& samples) {
        // The newest sample is the one just before _next; adding HISTORY first keeps the index
        // from going negative when _next is 0.
        float last = samples[(_next + HISTORY - 1) % HISTORY];
        float peak = *std::max_element(samples.begin(), samples.end());
        char overlay[64];
        std::snprintf(overlay, sizeof overlay, "%s %.2f ms (peak %.1f)", label, last, peak);
        ImGui::SetNextItemWidth(-1.0f);
        // Passing _next as the offset makes the plot run from oldest to newest. The scale's top is
        // 10% above the peak but at least 1.1 ms: a peak of 20 gives 22, while a peak of 0.2 gives
        // 1.1, so tiny times are not blown up to full height.
        ImGui::PlotLines("##times", samples.data(), HISTORY, _next, overlay, 0.0f,
                         std::max(peak, 1.0f) * 1.1f, ImVec2(0.0f, 40.0f));
    };
    // The plots all carry the label "##times", so each needs an ID scope of its own to stay
    // distinct.
    ImGui::PushID("frame");
    graph("frame", _frameMs);
    ImGui::PopID();
    ImGui::PushID("simulation");
    graph("simulation", _simulationMs);
    ImGui::PopID();
    ImGui::PushID("render");
    graph("render", _renderMs);
    ImGui::PopID();
}

void DebugPanel::DrawScenes() {
    if (!ImGui::CollapsingHeader("Scenes", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ImGui::BeginChild("tree", ImVec2(0.0f, 200.0f), true);
    auto drawScene = [&](Scene& scene, const std::string& label) {
        // Identified by address, so scenes with equal names keep separate open states.
        ImGui::PushID(&scene);
        if (ImGui::TreeNodeEx(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (SceneObject* root : scene.RootObjects())
                DrawObject(*root);
            ImGui::TreePop();
        }
        ImGui::PopID();
    };
    SceneManager& scenes = _world.scenes();
    for (int i = 0; i < scenes.SceneCount(); ++i)
        if (Scene* scene = scenes.SceneAt(i).Get()) drawScene(*scene, scene->Name());
    drawScene(scenes.PersistentScene(), "(kept across loads)");
    ImGui::EndChild();
}

void DebugPanel::DrawObject(SceneObject& object) {
    ImGui::PushID(&object);
    bool active = object.ActiveSelf();
    if (ImGui::Checkbox("##active", &active)) object.SetActive(active);
    ImGui::SameLine();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    const auto& children = object.transform().Children();
    // A leaf shows no arrow but still counts as open, so it goes through the block below and its
    // TreePop like other nodes.
    if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (_selected == object.Handle()) flags |= ImGuiTreeNodeFlags_Selected;
    std::string label = object.Name();
    if (object.Tag() != "Untagged") label += "  [" + object.Tag() + "]";
    if (!object.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, INACTIVE_COLOUR);
    bool open = ImGui::TreeNodeEx(label.c_str(), flags);
    if (!object.ActiveInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only folds or unfolds the node; a click elsewhere on the row selects
    // it.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        _selected = object.Handle();
        // The message concerned an edit made under the earlier selection.
        _lastError.clear();
    }
    if (open) {
        // A copy: a handler run by an edit may change the children.
        std::vector<Transform*> list(children.begin(), children.end());
        for (Transform* child : list)
            DrawObject(child->sceneObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void DebugPanel::DrawComponents() {
    if (!ImGui::CollapsingHeader("Components", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // A handle whose object is gone resolves to null, which shows the hint below instead of
    // following a dangling pointer.
    auto* object = dynamic_cast<SceneObject*>(detail::ResolveHandle(_selected));
    if (!object) {
        ImGui::TextDisabled("Select an object in the tree.");
        return;
    }
    ImGui::Text("%s", object->Name().c_str());
    if (!_lastError.empty()) ImGui::TextColored(ERROR_COLOUR, "%s", _lastError.c_str());
    for (const auto& owned : object->Components()) {
        Component& component = *owned;
        const TypeInfo& type = component.Type();
        ImGui::PushID(&component);
        if (ImGui::TreeNodeEx(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
                bool enabled = behaviour->IsEnabled();
                if (ImGui::Checkbox("enabled", &enabled)) behaviour->SetEnabled(enabled);
            }
            std::vector<const TypeInfo*> chain;  // base fields first, as files list them
            // Walks from the component's own type up to its root and inserts each at the front:
            // for C derived from B derived from A, the chain ends as A, B, C.
            for (const TypeInfo* t = &type; t; t = t->base)
                chain.insert(chain.begin(), t);
            std::string place = object->Name() + "/" + type.name;
            for (const TypeInfo* t : chain)
                for (const FieldInfo& field : t->fields)
                    DrawField(component, type, field, place);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

// Reads the field as JSON, shows a widget suited to its kind and fills `edited` only when the user
// changes something, so that all changes go through the one EditField call at the end. `type` is
// the component's own type, even for a field declared in a base.
void DebugPanel::DrawField(Object& object, const TypeInfo& type, const FieldInfo& field,
                           const std::string& place) {
    const FieldShape& shape = field.shape();
    if (shape.kind == FieldKind::Hook) return;
    ojson value = FieldValue(object, field);
    const char* label = field.name.c_str();
    std::optional<nlohmann::json> edited;
    auto numbers = [&](int count) {
        float v[4] = {};
        // Absent or non-numeric elements read as 0, so [1, 2] shown as a Vector3 gives 1, 2, 0.
        for (int i = 0; i < count && i < int(value.size()); ++i)
            v[i] = value[i].is_number() ? value[i].get<float>() : 0.0f;
        bool changed = shape.kind == FieldKind::Colour
                           ? ImGui::ColorEdit4(label, v, ImGuiColorEditFlags_Float)
                       : count == 2 ? ImGui::DragFloat2(label, v, 0.01f)
                                    : ImGui::DragFloat3(label, v, 0.01f);
        if (changed) edited = std::vector<float>(v, v + count);
    };
    switch (shape.kind) {
        case FieldKind::Bool: {
            bool v = value.is_boolean() && value.get<bool>();
            if (ImGui::Checkbox(label, &v)) edited = v;
            break;
        }
        case FieldKind::Int: {
            int v = value.is_number() ? value.get<int>() : 0;
            if (ImGui::InputInt(label, &v)) edited = v;
            break;
        }
        case FieldKind::Float: {
            float v = value.is_number() ? value.get<float>() : 0.0f;
            // Not clamped: a value outside the field's range is refused as a file's would be.
            if (ImGui::DragFloat(label, &v, 0.01f)) edited = v;
            break;
        }
        case FieldKind::Text: {
            std::string v = value.is_string() ? value.get<std::string>() : "";
            // Applied on Enter only. `v` is rebuilt from the field each frame while ImGui keeps
            // the text being typed, so unfinished text never reaches the field.
            if (ImGui::InputText(label, &v, ImGuiInputTextFlags_EnterReturnsTrue)) edited = v;
            break;
        }
        case FieldKind::Vector2:
            numbers(2);
            break;
        case FieldKind::Vector3:
            numbers(3);
            break;
        case FieldKind::Colour:
            numbers(4);
            break;
        case FieldKind::Enum: {
            std::string current = value.is_string() ? value.get<std::string>() : "";
            if (ImGui::BeginCombo(label, current.c_str())) {
                for (const std::string& name : shape.enumNames)
                    if (ImGui::Selectable(name.c_str(), name == current)) edited = name;
                ImGui::EndCombo();
            }
            break;
        }
        // References, and the kinds left to the default case, are shown as text and cannot be
        // edited here.
        case FieldKind::Reference:
            ImGui::LabelText(label, "%s",
                             value.is_string() ? value.get<std::string>().c_str() : "(none)");
            break;
        default:
            ImGui::LabelText(label, "%s", value.dump().c_str());
            break;
    }
    if (edited) {
        std::string refusal =
            EditField(object, type, field, *edited, _world.Service<AssetLibrary>(), place);
        // An empty string means the edit was accepted. A refusal is kept in _lastError, which
        // DrawComponents shows above the fields from the next frame on, until an edit succeeds or
        // a tree click selects an object.
        if (!refusal.empty()) {
            _lastError = refusal;
            _world.log().Warning("Debug panel: " + refusal);
        } else {
            _lastError.clear();
        }
    }
}

void DebugPanel::DrawLog() {
    if (!ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // A zero size takes all the space left in the window, which is why Draw puts the log last.
    ImGui::BeginChild("log", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    for (const LogLine& line : _log->Lines()) {
        if (line.level == LogLevel::Error)
            ImGui::TextColored(ERROR_COLOUR, "%s", line.message.c_str());
        else if (line.level == LogLevel::Warning)
            ImGui::TextColored(WARNING_COLOUR, "%s", line.message.c_str());
        else
            ImGui::TextUnformatted(line.message.c_str());
    }
    // Follows new lines only if the view was already at the bottom, so someone who has scrolled up
    // to read is not pulled away.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}
