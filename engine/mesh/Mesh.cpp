#include "engine/mesh/Mesh.h"

#include <cmath>

namespace engine {

void Mesh::SetPositions(std::vector<Vector3> positions) {
    _positions = std::move(positions);
    ++_changes;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    _triangles = std::move(triangles);
    ++_changes;
}

void Mesh::Clear() {
    _positions.clear();
    _triangles.clear();
    ++_changes;
}

std::optional<std::string> Mesh::Problem() const {
    if (_triangles.size() % 3 != 0)
        return std::to_string(_triangles.size()) + " triangle indices, not a multiple of 3";
    for (size_t i = 0; i < _triangles.size(); ++i) {
        int index = _triangles[i];
        if (index < 0 || size_t(index) >= _positions.size())
            return "triangle index " + std::to_string(index) + " at " + std::to_string(i) +
                   " is outside the " + std::to_string(_positions.size()) + " positions";
    }
    for (size_t i = 0; i < _positions.size(); ++i) {
        const Vector3& p = _positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "position " + std::to_string(i) + " is not finite";
    }
    return std::nullopt;
}

}  // namespace engine
