/*
 * Keeps vertex attributes and triangle indices in separate arrays and derives normals, bounds and
 * a validity message from them. Bounds and message are cached against the version, so they are
 * worked out again only at the first read after a change. The setters accept arrays whose sizes
 * disagree; Problem reports that when asked.
 */
#include "engine/mesh/Mesh.h"

#include <cmath>
#include <limits>

namespace engine {

void Mesh::SetPositions(std::vector<Vector3> positions) {
    _positions = std::move(positions);
    MarkChanged();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    _normals = std::move(normals);
    MarkChanged();
}

void Mesh::SetUvs(std::vector<Vector2> uvs) {
    _uvs = std::move(uvs);
    MarkChanged();
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    _triangles = std::move(triangles);
    MarkChanged();
}

// The change is marked when the reference is handed out, not when it is written through. A caller
// that keeps the reference and writes after GetBounds or Problem has been read must call this
// again, or the cached results stay stale.
std::vector<Vector3>& Mesh::EditPositions() {
    MarkChanged();
    return _positions;
}

std::vector<Vector3>& Mesh::EditNormals() {
    MarkChanged();
    return _normals;
}

std::vector<Vector2>& Mesh::EditUvs() {
    MarkChanged();
    return _uvs;
}

std::vector<int>& Mesh::EditTriangles() {
    MarkChanged();
    return _triangles;
}

void Mesh::RecalculateNormals() {
    // Summed in place: a mesh rebuilt every frame keeps its normals' storage.
    std::vector<Vector3>& sums = _normals;
    sums.assign(_positions.size(), Vector3(0.0f));
    const int count = int(_positions.size());
    // Adding to t rather than subtracting from the unsigned size keeps an empty list from
    // wrapping; one or two leftover indices are ignored.
    for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        int a = _triangles[t], b = _triangles[t + 1], c = _triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        // Unnormalised: its length is twice the triangle's area, which weights the sum.
        Vector3 face = glm::cross(_positions[b] - _positions[a], _positions[c] - _positions[a]);
        sums[a] += face;
        sums[b] += face;
        sums[c] += face;
    }
    for (Vector3& n : sums)
        n = NormalOfSum(n);
    MarkChanged();
}

const Bounds& Mesh::GetBounds() const {
    if (_boundsVersion == _version) return _bounds;
    _boundsVersion = _version;
    if (_positions.empty()) {
        _bounds = Bounds{};
        return _bounds;
    }
    // Inverted extremes let the first vertex replace both corners. An empty mesh has to return
    // before this, as nothing would replace them.
    Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vector3& p : _positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    _bounds = Bounds{lo, hi};
    return _bounds;
}

void Mesh::Clear() {
    _positions.clear();
    _normals.clear();
    _uvs.clear();
    _triangles.clear();
    MarkChanged();
}

void Mesh::CopyFrom(const Mesh& other) {
    // Copying a mesh onto itself is not a change, so the caches stay valid.
    if (&other == this) return;
    _positions = other._positions;
    _normals = other._normals;
    _uvs = other._uvs;
    _triangles = other._triangles;
    MarkChanged();
}

const std::string& Mesh::Problem() const {
    if (_problemVersion != _version) {
        _problem = FindProblem();
        _problemVersion = _version;
    }
    return _problem;
}

std::string Mesh::FindProblem() const {
    const size_t count = _positions.size();
    // An empty normal or texture coordinate array means the attribute is absent, which is allowed.
    if (!_normals.empty() && _normals.size() != count)
        return std::to_string(_normals.size()) + " normals for " + std::to_string(count) +
               " positions";
    if (!_uvs.empty() && _uvs.size() != count)
        return std::to_string(_uvs.size()) + " texture coordinates for " + std::to_string(count) +
               " positions";
    if (_triangles.size() % 3 != 0)
        return std::to_string(_triangles.size()) + " triangle indices, not a multiple of 3";
    for (size_t i = 0; i < _triangles.size(); ++i) {
        int index = _triangles[i];
        // With 4 positions, index 4 fails and the text says outside 0..3; only the first bad index
        // is reported.
        if (index < 0 || size_t(index) >= count)
            return "triangle index " + std::to_string(i) + " is " + std::to_string(index) +
                   ", outside 0.." + std::to_string(int(count) - 1);
    }
    return {};
}

}  // namespace engine
