/*
 * Each tick samples the object's position, appends a section once it has moved far enough, then
 * trims the oldest one if the running length calls for it. The section deque and the swept mesh
 * are changed in pairs, while the queries read only the deque. OnCreation must run first, since it
 * sets the transform pointer that recording dereferences.
 */
#include "game/meshops/Extruder.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneManager.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"

namespace MeshOperations {

using engine::Vector3;

void Extruder::Describe(engine::TypeBuilder<Extruder>& t) {
    t.Base<engine::Behaviour>()
        .Field<&Extruder::extrudedMeshTemplate>("extrudedMeshTemplate")
        .Field<&Extruder::spacing>("spacing", engine::AtLeast(0))
        .Field<&Extruder::maxLength>("maxLength", engine::AtLeast(0))
        .Field<&Extruder::update>("update");
}

void Extruder::OnCreation() {
    myTransform = &transform();
    extrusionSections.clear();
    if (ExtrudedMesh* original = extrudedMeshTemplate.Get()) {
        engine::Ref<engine::SceneObject> copy = world().Instantiate(
            original->sceneObject(), myTransform->Position(), engine::IdentityRotation());
        // Without a copy the extruder still records sections and length; only the mesh calls are
        // skipped.
        if (!copy) return;
        copy->SetSavedWithScene(false);  // every creation makes its own trail mesh
        // A copy lands in the active scene (the main scene while a level is played): moved
        // into the extruder's own, it goes with the level instead of outliving it.
        world().scenes().MoveObjectToScene(*copy,
                                           engine::SceneHandle(&world(), sceneObject().scene()));
        extrudedMesh = copy->GetComponent<ExtrudedMesh>();
    }
}

void Extruder::Tick() {
    if (!update) return;
    UpdateExtrusions();
    HandleTailErasure();
}

void Extruder::UpdateExtrusions() {
    const Vector3 p = myTransform->Position();
    if (lastPoint) {
        float d = glm::distance(*lastPoint, p);
        // Returns without moving lastPoint, so short steps add up: with spacing 0.5, a move of 0.3
        // records nothing, and 0.3 more in the same direction records 0.6.
        if (d < spacing) return;
        AddNewExtrusionFromLast(d);
    }
    // The first call only sets this reference point and records no section.
    lastPoint = p;
}

void Extruder::AddNewExtrusionFromLast(float distance) {
    extrusionSections.emplace_back(myTransform->LocalToWorldMatrix());
    if (ExtrudedMesh* mesh = extrudedMesh.Get()) mesh->AddExtrusionFromLast(*myTransform);
    length += distance;
}

void Extruder::HandleTailErasure() {
    // With maxLength 10, a length of 10.4 and an oldest gap of 0.5, one erasure leaves 9.9 and
    // trimming stops.
    if (length >= maxLength) RemoveExtrusionFromFirst();
}

void Extruder::RemoveExtrusionFromFirst() {
    if (extrusionSections.empty()) return;
    // Measured before the pop, while both ends of the gap still exist.
    float d = extrusionSections.size() > 1
                  ? glm::distance(extrusionSections[0].Position(), extrusionSections[1].Position())
                  : 0.0f;
    extrusionSections.pop_front();
    if (ExtrudedMesh* mesh = extrudedMesh.Get()) mesh->RemoveExtrusionFromFirst();
    length -= d;
}

const ExtrudedSection* Extruder::GetNearestSection(const Vector3& position) const {
    int index = GetNearestSectionIndex(position);
    // The pointer refers into the deque: appending leaves it valid, but erasing that section does
    // not.
    return index < 0 ? nullptr : &extrusionSections[size_t(index)];
}

int Extruder::GetNearestSectionIndex(const Vector3& position) const {
    if (extrusionSections.empty()) return -1;
    int best = 0;
    float bestDistance = glm::distance(extrusionSections[0].Position(), position);
    // The newest section is left out of the comparison.
    for (size_t i = 1; i + 1 < extrusionSections.size(); ++i) {
        float d = glm::distance(extrusionSections[i].Position(), position);
        // The strict comparison keeps the older section on a tie. With two sections the loop never
        // runs, and index 0 is returned.
        if (d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// Compares floats exactly, so it suits sections copied from this trail rather than recomputed
// ones.
int Extruder::GetIndexOfSection(const ExtrudedSection& section) const {
    for (size_t i = 0; i < extrusionSections.size(); ++i)
        if (extrusionSections[i] == section) return int(i);
    return -1;
}

void Extruder::DestroyAll() {
    extrusionSections.clear();
    // The trail mesh is a separate top-level object, so destroying this one would not take it
    // along.
    if (ExtrudedMesh* mesh = extrudedMesh.Get()) world().Destroy(&mesh->sceneObject());
    world().Destroy(&sceneObject());
}

}  // namespace MeshOperations
