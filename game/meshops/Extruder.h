// Leaves a mesh trail behind a moving scene object: whenever the object has moved at least
// `spacing` since the last record it records its placement as a new section, sweeps the
// trail mesh (an ExtrudedMesh instantiated from `extrudedMeshTemplate`) through all recorded
// sections, and keeps a running trail length. While that length is at or above `maxLength`
// the oldest section is erased, one per frame, so the trail stays bounded and is eaten from
// its far end. ExtrudeMeshTrail on the same object turns it along its path, so the sections
// face the way it moves; the trail's cross-section should then face -Z (MeshExtrusion.h).
//
// The trail mesh object is made on creation, as a top-level object of the extruder's own
// scene (so it goes when that scene does), and is not saved with the scene, so a saved scene
// loads back with one trail mesh.
//
// Length rules: each record adds the distance moved since the previous record (the first
// counts from where the object started, which has no section, and is never taken off); each
// erasure subtracts the gap between the two oldest sections, and erasing the last one
// subtracts nothing.
#pragma once

#include <deque>
#include <optional>

#include "engine/world/Component.h"
#include "game/meshops/ExtrudedMesh.h"
#include "game/meshops/ExtrudedSection.h"

namespace MeshOperations {

class Extruder : public engine::Behaviour {
public:
    /// The trail mesh object to instantiate (its ExtrudedMesh, filter, cross-section, look).
    engine::Ref<ExtrudedMesh> extrudedMeshTemplate;
    /// Units the object must move before a new section is recorded; 0 records every frame.
    float spacing = 0.0f;
    /// Trail length (units) at or above which the oldest section is erased.
    float maxLength = 100.0f;
    /// The frame step runs; clearing it freezes the trail.
    bool update = true;

    void OnCreation() override;
    void Tick() override;

    /// The recording step.
    void UpdateExtrusions();
    /// Records the object's placement now, `distance` units after the previous record.
    void AddNewExtrusionFromLast(float distance);
    void HandleTailErasure();
    /// Erases the oldest section; nothing on an empty trail.
    void RemoveExtrusionFromFirst();
    /// The section closest to `position` among all but the newest (ties keep the older);
    /// a single section is its own answer; nullptr for an empty trail.
    const ExtrudedSection* GetNearestSection(const engine::Vector3& position) const;
    /// Index from the oldest of GetNearestSection's answer; -1 for an empty trail.
    int GetNearestSectionIndex(const engine::Vector3& position) const;
    /// Index of the first section equal to `section` in every field, or -1.
    int GetIndexOfSection(const ExtrudedSection& section) const;
    /// Empties the trail and destroys the trail mesh object and this object (end of frame).
    void DestroyAll();

    float Length() const { return length; }
    const std::deque<ExtrudedSection>& ExtrudedSections() const { return extrusionSections; }
    ExtrudedMesh* GetExtrudedMesh() const { return extrudedMesh.Get(); }

    static void Describe(engine::TypeBuilder<Extruder>& t);

private:
    std::optional<engine::Vector3> lastPoint;
    engine::Transform* myTransform = nullptr;
    std::deque<ExtrudedSection> extrusionSections;
    float length = 0.0f;
    engine::Ref<ExtrudedMesh> extrudedMesh;
};

}  // namespace MeshOperations
