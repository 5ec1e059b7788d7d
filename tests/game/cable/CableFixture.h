// A cable on a plug for the cable's drawing tests: the plug is made inactive so the cable's
// fields are set before its creation runs, its controller (wired to the cable by the file, as
// the plug's template wires it) is switched off (the cable only reads its flag), and the
// follow rate is 0, so fragments stay exactly where a test puts them.
#pragma once

#include <vector>

#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "game/cable/Cable.h"
#include "game/player/PlayerController.h"
#include "support/WorldFixture.h"

namespace testing_support {

inline Cable& MakeStillCable(engine::World& world, engine::SceneObject& fragmentTemplate,
                             int count) {
    engine::SceneObject& plug = BuildObjects(world, R"({"objects": [
        {"name": "Plug", "active": false, "components": [
            {"type": "PlayerController", "id": 1},
            {"type": "Cable", "fields": {"_playerController": {"ref": 1}}}]}]})");
    plug.GetComponent<PlayerController>()->SetEnabled(false);
    Cable& cable = *plug.GetComponent<Cable>();
    cable.fragmentCount = count;
    cable.fragmentTemplate = &fragmentTemplate;
    cable.lerpSpeed = 0.0f;
    plug.SetActive(true);
    return cable;
}

/// Places fragment j at positions[j], facing its predecessor (the head faces away from the
/// second), with the given uniform scale.
inline void Lay(Cable& cable, const std::vector<engine::Vector3>& positions, float scale) {
    std::vector<engine::Ref<engine::SceneObject>> fragments = cable.Fragments();
    for (size_t j = 0; j < fragments.size() && j < positions.size(); ++j) {
        engine::Transform& t = fragments[j]->transform();
        engine::Vector3 forward =
            j == 0 ? positions[0] - positions[1] : positions[j - 1] - positions[j];
        t.SetPositionAndRotation(positions[j], engine::LookRotation(forward));
        t.SetLocalScale(engine::Vector3(scale));
    }
}

}  // namespace testing_support
