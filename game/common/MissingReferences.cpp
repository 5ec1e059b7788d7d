/*
 * Turns a failed reference check into one log line. Both Require forms end in ReportUnset, which
 * builds the key and the text, and ErrorOnce drops a key it has seen before. The keys do not name
 * the owner, so each component needs a MissingReferences of its own.
 */
#include "game/common/MissingReferences.h"

#include <algorithm>
#include <cassert>

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

bool MissingReferences::Require(const engine::Component& owner, bool present, const char* name,
                                const char* operation) {
    assert(!owner.Type().FindField(name) && "a described field is required through its member");
    if (!present) ReportUnset(owner, name, operation);
    return present;
}

bool MissingReferences::ReportField(const engine::Component& owner, const void* field,
                                    const char* operation) {
    // The field is found by its address inside the owner, so the log shows the table's name for
    // it.
    const engine::FieldInfo* described = owner.Type().FieldAt(owner, field);
    assert(described && described->required &&
           "Require names a field its type table describes with RequiredField");
    ReportUnset(owner, described->name, operation);
    return false;
}

void MissingReferences::ReportUnset(const engine::Component& owner, const std::string& name,
                                    const char* operation) {
    // The operation is part of the key: one unset field used by two operations is logged once for
    // each.
    ErrorOnce(owner, std::string(operation) + "." + name,
              name + " is not set; " + operation + " does nothing");
}

void MissingReferences::ErrorOnce(const engine::Component& owner, const std::string& key,
                                  const std::string& message) {
    if (std::find(_reported.begin(), _reported.end(), key) != _reported.end()) return;
    // Stored before logging and never removed, so a reference that is set and later lost again
    // stays silent.
    _reported.push_back(key);
    owner.world().log().Error(owner.Type().name + " on \"" + owner.sceneObject().Name() +
                              "\": " + message);
}
