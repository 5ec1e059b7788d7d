/*
 * Turns a missing reference into one logged error per key, while Require still returns false on
 * each call, so callers can skip their work every time.
 */
#include "game/common/MissingReferences.h"

#include <algorithm>

#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

bool MissingReferences::Require(const engine::Component& owner, bool present, const char* field,
                                const char* operation) {
    if (present) return true;
    // The key joins operation and field, so a field missing in two operations is logged for each.
    ErrorOnce(owner, std::string(operation) + "." + field,
              std::string(field) + " is not set; " + operation + " does nothing");
    return false;
}

void MissingReferences::ErrorOnce(const engine::Component& owner, const std::string& key,
                                  const std::string& message) {
    if (std::find(_reported.begin(), _reported.end(), key) != _reported.end()) return;
    _reported.push_back(key);
    owner.world().log().Error(owner.Type().name + " on \"" + owner.sceneObject().Name() +
                              "\": " + message);
}
