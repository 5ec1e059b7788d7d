// The debug inspector of windowed runs: an overlay drawn with Dear ImGui over the game (the
// only place that includes it), toggled with F1. It shows the open scenes and their object
// trees (active flags, tags), the components of the selected object with their fields read
// and written live through the type tables (edits go through engine::EditField, so a value a
// file could not hold is refused with a file's message), a graph of frame, simulation and
// render times, the last log lines, and buttons to pause, step one frame and set the time
// scale.
//
// Closed, it changes nothing: it takes no event but F1 (which the game does not use), ImGui
// is not even started until the first opening, and pause and step are off. Headless runs never
// make one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

union SDL_Event;

namespace engine {
class Object;
struct FieldInfo;
class TypeInfo;
class RingLogSink;
class SceneObject;
class Window;
class World;
}  // namespace engine

class DebugPanel {
public:
    DebugPanel(engine::World& world, engine::Window& window);
    ~DebugPanel();
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    void SetOpen(bool open);
    bool IsOpen() const { return _open; }
    /// Selects the first object named `name` in the open scenes, as soon as there is one.
    void Select(const std::string& name);

    /// The window's event filter: F1 toggles; while open, what ImGui wants is taken.
    bool HandleEvent(const SDL_Event& event);
    /// Whether the driver should run the world's frame now (false while paused, except once
    /// per step).
    bool RunFrame();
    /// Draws the overlay into the window (after the game's picture, before presenting);
    /// `frameSeconds` is the whole last loop turn. Nothing when closed.
    void Draw(double frameSeconds);

private:
    void Start();
    void FindPendingSelection();
    void DrawControls();
    void DrawTimes();
    void DrawScenes();
    void DrawObject(engine::SceneObject& object);
    void DrawComponents();
    void DrawField(engine::Object& object, const engine::TypeInfo& type,
                   const engine::FieldInfo& field, const std::string& place);
    void DrawLog();

    engine::World& _world;
    engine::Window& _window;
    std::shared_ptr<engine::RingLogSink> _log;
    bool _open = false;
    bool _started = false;
    bool _paused = false;
    bool _stepOnce = false;
    engine::ObjectHandle _selected;
    std::string _pendingSelect;
    std::string _lastError;
    static constexpr int HISTORY = 240;
    std::vector<float> _frameMs, _simulationMs, _renderMs;
    int _next = 0;
};
