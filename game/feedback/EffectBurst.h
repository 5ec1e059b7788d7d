// A short burst made of the children of its object, meshes whose renderers stay off until
// played: sparks at the plug, a pulse or a flash on a phone's screen, confetti, a puff. The
// parts stay active and only their renderers are switched, because switching an object's
// activity builds lists while a renderer's flag does not. Played, each child shows
// at its own place and size times startScale, and over `seconds` flies outward (along the
// line from the object's origin through its place) by `spread` while its scale goes to
// endScale; then it is hidden again. The parts belong to the template and the burst moves them
// itself, frame by frame, so playing makes nothing (no objects, no tweens, no allocation: a
// phone being charged plays its bursts at every step): playing again restarts every part from
// the beginning.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {
class MeshRenderer;
}

class EffectBurst : public engine::Behaviour {
public:
    /// How long a part shows, seconds.
    float seconds = 0.4f;
    /// How far each part flies outward, in the object's local units.
    float spread = 0.0f;
    /// A part's scale when it shows, times its own.
    float startScale = 1.0f;
    /// A part's scale at the end, times its own.
    float endScale = 0.0f;
    /// How far the parts rise as they go, local units (confetti falls with a negative rise).
    float rise = 0.0f;

    /// Shows every part and starts it from the beginning.
    void Play();

    void Tick() override;

    static void Describe(engine::TypeBuilder<EffectBurst>& t);

private:
    struct Part {
        engine::Ref<engine::SceneObject> object;
        engine::Ref<engine::MeshRenderer> renderer;
        engine::Vector3 position{0.0f};
        engine::Vector3 scale{1.0f};
    };
    void ReadParts();
    // Puts every part where it is at `elapsed` seconds into the burst.
    void Pose(float elapsed);
    void Show(bool shown);

    std::vector<Part> _parts;  // read on the first play, kept for every later one
    bool _read = false;
    bool _playing = false;
    float _elapsed = 0.0f;
};
