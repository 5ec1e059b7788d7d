/*
 * Bends copies of source meshes along a spline into one generated mesh and gives it to the
 * object's MeshFilter. Every late tick compares the inputs with a record of the last build and
 * builds again only when something differs. A build first counts what all channels need and can
 * refuse before the output is touched; it then sizes the arrays once and lays the channels one
 * after another. Laying treats a source's z as distance along the curve and its x and y as the
 * cross-section, sampling the curve once per distinct z in each copy.
 */
#include "engine/spline/SplineMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/Transform.h"
#include "engine/world/World.h"

namespace engine {

void SplineMeshChannel::Describe(ValueBuilder<SplineMeshChannel>& table) {
    table.Field<&SplineMeshChannel::mesh>("mesh")
        .CheckedField<&SplineMeshChannel::count, &SplineMeshChannel::CheckCount>("count")
        .Field<&SplineMeshChannel::scale>("scale")
        .Field<&SplineMeshChannel::offset>("offset")
        .CheckedField<&SplineMeshChannel::fill, &SplineMeshChannel::CheckFill>("fill");
}

void SplineMesh::Describe(TypeBuilder<SplineMesh>& type) {
    type.Base<Behaviour>().Field<&SplineMesh::spline>("spline").Field<&SplineMesh::channels>(
        "channels");
}

namespace {

// No object gives the default handle, so a reference that is set or emptied shows up as a changed
// handle.
ObjectHandle LiveHandle(const Object* object) {
    return object ? object->Handle() : ObjectHandle{};
}

}  // namespace

const char* SplineMeshChannel::CheckCount(const int& count) {
    // Static because the caller gets a pointer into the string, which must outlive this call.
    static const std::string atMost = "a repeat count of at most " + std::to_string(MAX_COUNT);
    if (count < 0) return "a repeat count of 0 or more";
    if (count > MAX_COUNT) return atMost.c_str();
    return nullptr;
}

const char* SplineMeshChannel::CheckFill(const float& fill) {
    // Phrased as what is accepted, so NaN, which fails both comparisons, is refused.
    return fill > 0.0f && fill <= 1.0f ? nullptr : "a fill above 0 and at most 1";
}

void SplineMesh::LateTick() {
    const Spline* curve = spline.Get();
    Matrix4 relative = RelativePlacement(curve);
    if (NeedsBuild(curve, relative)) {
        Build(curve, relative);
        // Remembered even when refused, so a refused build is reported once, not every frame.
        Remember(curve, relative);
    }
    // Runs on ticks without a build too, so a MeshFilter added or changed later still gets the
    // result.
    Show();
}

// Takes the spline's local space into this object's. On the same object it is exactly the
// identity, where multiplying a matrix by its inverse could leave rounding that NeedsBuild would
// see as movement and Lay as a placement to apply.
Matrix4 SplineMesh::RelativePlacement(const Spline* curve) const {
    if (!curve || &curve->sceneObject() == &sceneObject()) return Matrix4(1.0f);
    return transform().WorldToLocalMatrix() * curve->transform().LocalToWorldMatrix();
}

bool SplineMesh::NeedsBuild(const Spline* curve, const Matrix4& relative) const {
    if (!_built || !_result || LiveHandle(curve) != _splineBuilt) return true;
    // The length is compared besides the count because scaling the spline's object changes it
    // without replacing a point.
    if (curve && (curve->ChangeCount() != _splineChanges || curve->Length() != _splineLength))
        return true;
    // An exact comparison: a spline on another object that moves relative to this one causes a
    // build on every tick it moves. The size test also keeps the indexing of _channelsBuilt below
    // in range.
    if (relative != _relativeBuilt || channels.size() != _channelsBuilt.size()) return true;
    for (size_t i = 0; i < channels.size(); ++i) {
        const SplineMeshChannel& now = channels[i];
        const ChannelKey& then = _channelsBuilt[i];
        const Mesh* mesh = now.mesh.Get();
        // The version catches a mesh edited in place, whose handle stays the same.
        if (LiveHandle(mesh) != then.mesh || (mesh && mesh->Version() != then.meshVersion) ||
            now.count != then.count || now.scale != then.scale || now.offset != then.offset ||
            now.fill != then.fill)
            return true;
    }
    return false;
}

// Has to record everything NeedsBuild compares. A new channel setting that shapes the mesh belongs
// in ChannelKey, here and in that comparison, or changing it would not cause a build.
void SplineMesh::Remember(const Spline* curve, const Matrix4& relative) {
    _built = true;
    _splineBuilt = LiveHandle(curve);
    _splineChanges = curve ? curve->ChangeCount() : 0;
    _splineLength = curve ? curve->Length() : 0.0f;
    _relativeBuilt = relative;
    _channelsBuilt.resize(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        const SplineMeshChannel& now = channels[i];
        const Mesh* mesh = now.mesh.Get();
        _channelsBuilt[i] = {LiveHandle(mesh), mesh ? mesh->Version() : 0,
                             now.count,        now.scale,
                             now.offset,       now.fill};
    }
}

// Groups vertices of exactly equal z and stores each group's place along the mesh as a share from
// 0 to 1. For z values 0, 2, 0, 1 the shares are 0, 0.5, 1 and sliceOf is 0, 2, 0, 1. A mesh flat
// in z gets the single share 0.5, the middle of its copy. The work is skipped while the mesh and
// its version are unchanged.
void SplineMesh::Slice(const Mesh& source, Slices& slices) {
    if (slices.mesh == source.Handle() && slices.version == source.Version()) return;
    const std::vector<Vector3>& positions = source.Positions();
    std::vector<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return positions[a].z < positions[b].z; });
    const Bounds& bounds = source.GetBounds();
    const float length = bounds.max.z - bounds.min.z;
    slices.shares.clear();
    slices.sliceOf.resize(positions.size());
    for (size_t k = 0; k < order.size(); ++k) {
        float z = positions[order[k]].z;
        if (k == 0 || z != positions[order[k - 1]].z)
            slices.shares.push_back(length > 0.0f ? (z - bounds.min.z) / length : 0.5f);
        slices.sliceOf[order[k]] = int(slices.shares.size()) - 1;
    }
    slices.mesh = source.Handle();
    slices.version = source.Version();
}

// Null means the channel lays nothing. Count and Build both ask here, so the arrays are sized for
// exactly the channels that Lay later writes.
const Mesh* SplineMesh::Source(const SplineMeshChannel& channel, float length) const {
    const Mesh* mesh = channel.mesh.Get();
    // Its own result as a source would be read while it is rewritten.
    if (!mesh || mesh == _result.Get() || channel.count <= 0 || !(length > 0.0f)) return nullptr;
    return mesh;
}

bool SplineMesh::Count(float length, Totals& totals) const {
    for (size_t c = 0; c < channels.size(); ++c) {
        const Mesh* mesh = Source(channels[c], length);
        if (!mesh) continue;
        auto refuse = [&](const std::string& why) {
            world().log().Error("SplineMesh on '" + sceneObject().Name() + "': channel " +
                                std::to_string(c) + ": " + why + "; the last mesh is kept");
            return false;
        };
        if (std::string problem = mesh->Problem(); !problem.empty())
            return refuse("mesh '" + mesh->Name() + "' cannot be laid: " + problem);
        // Widened before multiplying, so a large count cannot overflow int ahead of the limit
        // test. That limit is shared: the test adds the channels already counted.
        size_t vertices = size_t(channels[c].count) * mesh->VertexCount();
        if (totals.vertices + vertices > MAX_VERTICES)
            return refuse(std::to_string(channels[c].count) + " copies of '" + mesh->Name() +
                          "' would make " + std::to_string(totals.vertices + vertices) +
                          " vertices, more than the " + std::to_string(MAX_VERTICES) +
                          " a spline mesh holds");
        totals.vertices += vertices;
        totals.indices += size_t(channels[c].count) * mesh->Triangles().size();
        // One source without a full set of normals makes the whole result use calculated ones,
        // whereas one source with UVs is enough to give the result UVs.
        totals.anyWithoutNormals |= mesh->Normals().size() != mesh->VertexCount();
        totals.anyUvs |= !mesh->Uvs().empty();
    }
    return true;
}

bool SplineMesh::Build(const Spline* curve, const Matrix4& relative) {
    // Created once and rewritten by later builds, so a filter already pointing at it needs no
    // change.
    if (!_result) {
        _result = &world().Service<ResourceStore>().Create<Mesh>(
            sceneObject().Name() + " (Spline Mesh)", this);
    }
    Mesh& out = *_result;
    // Without a usable curve the length is 0, Source turns down every channel, and the build
    // succeeds with an empty mesh.
    const float length = curve && curve->SegmentCount() > 0 ? curve->Length() : 0.0f;

    // Which channels lay copies, and how many vertices they make together.
    Totals totals;
    // Must stay ahead of the Edit calls and resizes below, since a refusal promises that the last
    // mesh is kept.
    if (!Count(length, totals)) return false;
    Output output{out.EditPositions(), out.EditNormals(), out.EditUvs(), out.EditTriangles()};
    output.positions.resize(totals.vertices);
    // Left empty when normals will be calculated; Lay takes that as the sign to skip them, and
    // RecalculateNormals fills them once all triangles are in place.
    output.normals.resize(totals.anyWithoutNormals ? 0 : totals.vertices);
    output.uvs.resize(totals.anyUvs ? totals.vertices : 0);
    output.triangles.resize(totals.indices);

    _slices.resize(channels.size());
    for (size_t c = 0; c < channels.size(); ++c)
        if (const Mesh* mesh = Source(channels[c], length))
            Lay(channels[c], *mesh, _slices[c], *curve, length, relative, output);
    if (totals.anyWithoutNormals && totals.vertices > 0) out.RecalculateNormals();
    return true;
}

void SplineMesh::Lay(const SplineMeshChannel& channel, const Mesh& mesh, Slices& slices,
                     const Spline& curve, float length, const Matrix4& relative, Output& out) {
    std::vector<Vector3>& positions = out.positions;
    std::vector<Vector3>& normals = out.normals;
    std::vector<Vector2>& uvs = out.uvs;
    std::vector<int>& triangles = out.triangles;
    const bool moved = relative != Matrix4(1.0f);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(relative)));
    Slice(mesh, slices);
    const std::vector<Vector3>& from = mesh.Positions();
    const std::vector<Vector3>& fromNormals = mesh.Normals();
    const std::vector<Vector2>& fromUvs = mesh.Uvs();
    const std::vector<int>& fromTriangles = mesh.Triangles();
    const Bounds& bounds = mesh.GetBounds();
    const float meshLength = bounds.max.z - bounds.min.z;
    // A curve of 12 with count 3 gives each copy 4 units; a fill of 0.5 covers 2 of them, and a
    // source 4 long is then stretched by 0.5.
    const float copyLength = length / float(channel.count);
    const float coveredLength = copyLength * channel.fill;
    const float stretch = meshLength > 0.0f ? coveredLength / meshLength : 1.0f;
    // A mirrored cross-section turns the faces inside out: wind them the other way (and turn
    // the normals, which the scaling's cofactors below would point inward).
    const bool flip = channel.scale.x * channel.scale.y < 0.0f;
    const float outward = flip ? -1.0f : 1.0f;
    _samples.resize(slices.shares.size());
    size_t& vertex = out.vertex;
    size_t& index = out.index;
    for (int copy = 0; copy < channel.count; ++copy) {
        const size_t first = vertex;
        // Vertices of one slice share a sample, which saves evaluating the curve for each vertex.
        // Samples are local to the spline; `relative` brings the results into this object's space.
        for (size_t s = 0; s < slices.shares.size(); ++s)
            _samples[s] = curve.SampleAtDistance(
                float(copy) * copyLength + slices.shares[s] * coveredLength, Spline::Space::Local);
        for (size_t v = 0; v < from.size(); ++v, ++vertex) {
            const SplineSample& sample = _samples[size_t(slices.sliceOf[v])];
            // Up (0, 1, 0) and tangent (0, 0, 1) give right (1, 0, 0), so on a straight run along
            // z the source keeps its orientation.
            const Vector3 right = glm::cross(sample.up, sample.tangent);
            const float sx = channel.scale.x * sample.size, sy = channel.scale.y * sample.size;
            const Vector3& p = from[v];
            // The point's size widens the cross-section but not the offset: x = 0.5 with scale 2,
            // size 3 and offset 1 lands at 0.5 * 6 + 1 = 4.
            Vector3 position = sample.position + right * (p.x * sx + channel.offset.x) +
                               sample.up * (p.y * sy + channel.offset.y);
            positions[vertex] = moved ? Vector3(relative * Vector4(position, 1.0f)) : position;
            if (!normals.empty()) {
                // The inverse transpose of the scaling (x sx, y sy, z stretch) is its cofactors
                // over its determinant: cofactors keep a zero scale finite, the determinant's
                // sign is `outward`.
                const Vector3& n = fromNormals[v];
                Vector3 normal = (right * (n.x * sy * stretch) + sample.up * (n.y * sx * stretch) +
                                  sample.tangent * (n.z * sx * sy)) *
                                 outward;
                // With both cross-section scales at zero every term vanishes, so the source's
                // normal is turned along the curve without scaling.
                if (glm::dot(normal, normal) < 1e-20f)
                    normal = right * n.x + sample.up * n.y + sample.tangent * n.z;
                if (moved) normal = normalMatrix * normal;
                float squared = glm::dot(normal, normal);
                normals[vertex] = squared > 1e-20f ? normal / std::sqrt(squared) : axis::UP;
            }
            if (!uvs.empty()) uvs[vertex] = fromUvs.empty() ? Vector2(0.0f) : fromUvs[v];
        }
        for (size_t t = 0; t + 2 < fromTriangles.size(); t += 3, index += 3) {
            // Source indices count from 0, so each copy adds its first vertex. In the second copy
            // of a four-vertex mesh laid first, 0, 1, 2 becomes 4, 5, 6, or 4, 6, 5 when flipped.
            triangles[index] = int(first) + fromTriangles[t];
            triangles[index + 1] = int(first) + fromTriangles[t + (flip ? 2 : 1)];
            triangles[index + 2] = int(first) + fromTriangles[t + (flip ? 1 : 2)];
        }
    }
}

void SplineMesh::Show() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    // Assigned only when it differs, and a filter keeps its own mesh until a result exists.
    if (filter && _result && filter->mesh != _result) filter->mesh = _result;
}

}  // namespace engine
