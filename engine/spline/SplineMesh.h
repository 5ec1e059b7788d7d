// Lays copies of meshes along a Spline, in channels, into one mesh shown by the MeshFilter on
// its object: the cable drawn from its fragments, a rail along a road. Each channel repeats
// its mesh `count` times end to end over the whole curve, every copy stretched to an equal
// share of the length.
//
// A channel's `fill` below 1 leaves a gap after each copy: the copy covers that share of its
// stretch of the curve from the stretch's start, which makes dashes (lane marks, a dotted rail).
//
// A copy bends with the curve: the source mesh is laid along its own +Z, and each vertex is
// placed by its distance along the copy (its z between the mesh's smallest and largest z),
// at the spline's sample there, its x along the sample's right and its y along its up
// (right = up x tangent, so +X stays right of the way forward). The cross-section is scaled
// by the channel's `scale` and the spline's size at that place, then moved by `offset`.
// Normals follow with the same frame and scaling; a mesh without normals gets recalculated
// ones. A mesh with no length along Z (a flat quad) sits at the middle of the part of its
// share it covers.
//
// The result is built in the spline's local space and carried into this object's local
// space, so a spline mesh on the spline's own object moves with it for free; on another
// object it is rebuilt when the two objects move relative to each other.
//
// Rebuilt in the late tick, and only when something it was built from changed: the spline
// (which one, its ChangeCount, its length), a channel (its mesh, that mesh's Version(), its
// count, scale or offset) or the placement between the two objects. The first late tick
// always builds. The result is a mesh of this component's own, made in the ResourceStore and
// destroyed with it; its storage is reused between builds.
//
// No spline, fewer than two points or a length of 0 give an empty mesh; so do channels with
// no mesh or a count of 0 or less. A build that would pass MAX_VERTICES, or one with a
// source mesh that cannot be drawn (Mesh::Problem), is refused with an error naming the object
// and the channel, and the last good mesh stays.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ValueType.h"
#include "engine/mesh/Mesh.h"
#include "engine/spline/Spline.h"
#include "engine/world/Component.h"

namespace engine {

class MeshFilter;

/// One repeated mesh of a SplineMesh. Scene files write it as an object whose members are
/// all optional: { "mesh": ..., "count": 4, "scale": [1, 1], "offset": [0, 0], "fill": 1 }; a
/// count outside 0..MAX_COUNT or a fill outside (0, 1] in a file is refused.
struct SplineMeshChannel {
    /// Copies a file may ask for: each is a whole mesh of vertices, so a count past this is a
    /// mistake, not a road.
    static constexpr int MAX_COUNT = 10000;

    /// The mesh to repeat, laid along its +Z.
    Ref<Mesh> mesh;
    /// Copies along the whole spline; 0 or less lays none.
    int count = 1;
    /// Cross-section scale: x across (right), y up; multiplied by the spline's size.
    Vector2 scale{1.0f};
    /// Cross-section offset from the curve, units: x to the right, y up.
    Vector2 offset{0.0f};
    /// Share of each copy's stretch of the curve that the copy covers, from the stretch's
    /// start; the rest is left bare. 1 lays the copies end to end.
    float fill = 1.0f;

    bool operator==(const SplineMeshChannel&) const = default;

    static const char* CheckCount(const int& count);
    static const char* CheckFill(const float& fill);
    static void Describe(ValueBuilder<SplineMeshChannel>& table);
};

class SplineMesh final : public Behaviour {
public:
    /// Vertices one spline mesh may hold; beyond it a build is refused (a runaway count).
    static constexpr size_t MAX_VERTICES = size_t(1) << 22;

    /// The curve to lay the channels along.
    Ref<Spline> spline;
    /// The repeated meshes, each with its count.
    std::vector<SplineMeshChannel> channels;

    /// Channel `index`, for code that sets its count each frame (a cable's updater).
    SplineMeshChannel& Channel(size_t index) { return channels.at(index); }
    /// The built mesh, or nullptr before the first build.
    Mesh* Result() const { return _result.Get(); }

    void LateTick() override;

    static void Describe(TypeBuilder<SplineMesh>& type);

private:
    // What one channel was last built from.
    struct ChannelKey {
        ObjectHandle mesh;
        uint64_t meshVersion = 0;
        int count = 0;
        Vector2 scale{0.0f};
        Vector2 offset{0.0f};
        float fill = 1.0f;
    };
    // Per source mesh: the distinct z values of its vertices as shares 0..1 of its length,
    // and each vertex's index among them, so a ring of vertices samples the spline once.
    struct Slices {
        ObjectHandle mesh;
        uint64_t version = 0;
        std::vector<float> shares;
        std::vector<int> sliceOf;
    };

    bool NeedsBuild(const Spline* curve, const Matrix4& relative) const;
    void Remember(const Spline* curve, const Matrix4& relative);
    Matrix4 RelativePlacement(const Spline* curve) const;
    /// What the channels that lay copies make together.
    struct Totals {
        size_t vertices = 0, indices = 0;
        bool anyWithoutNormals = false, anyUvs = false;
    };
    /// The result's lists, and where the next copy goes in them.
    struct Output {
        std::vector<Vector3>& positions;
        std::vector<Vector3>& normals;
        std::vector<Vector2>& uvs;
        std::vector<int>& triangles;
        size_t vertex = 0, index = 0;
    };
    /// Builds into the result mesh; false (mesh untouched, error logged) when refused.
    bool Build(const Spline* curve, const Matrix4& relative);
    /// The mesh a channel lays copies of, or nullptr when it lays none.
    const Mesh* Source(const SplineMeshChannel& channel, float length) const;
    /// Adds up what the channels make; false (error logged) when one is refused.
    bool Count(float length, Totals& totals) const;
    /// Lays one channel's copies along the curve where `out` stands, moving it on.
    void Lay(const SplineMeshChannel& channel, const Mesh& mesh, Slices& slices,
             const Spline& curve, float length, const Matrix4& relative, Output& out);
    void Slice(const Mesh& source, Slices& slices);
    void Show();

    Ref<Mesh> _result;
    bool _built = false;
    ObjectHandle _splineBuilt;
    uint64_t _splineChanges = 0;
    float _splineLength = 0.0f;
    Matrix4 _relativeBuilt{1.0f};
    std::vector<ChannelKey> _channelsBuilt;
    std::vector<Slices> _slices;         // one per channel, reused
    std::vector<SplineSample> _samples;  // one per slice of the copy being laid
};

}  // namespace engine
