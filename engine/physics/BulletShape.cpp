/*
 * Turns a collider's geometry and world scale into a Bullet shape and keeps a mesh shape in step
 * with later changes. Build checks the values, bakes the scale into the dimensions and, for a
 * mesh, takes its own copy of triangles and positions. Bullet reads the index and vertex arrays in
 * place, so they must not move while the shape is in use. Refit and Rescale therefore overwrite
 * the vertices without changing their number, then refit the tree.
 */
#include "engine/physics/BulletShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/mesh/Mesh.h"

namespace engine::detail {

namespace {

constexpr float DEFAULT_MARGIN = 0.04f;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Text(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

bool Usable(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

}  // namespace

BulletShape::~BulletShape() = default;

std::unique_ptr<BulletShape> BulletShape::Build(const ColliderGeometry& geometry,
                                                const Vector3& scale, const Mesh* mesh,
                                                std::string& error) {
    error.clear();
    if (!Finite(scale)) {
        error = "the object's scale " + Text(scale) + " is not finite";
        return nullptr;
    }
    // Box, sphere and capsule are built from sizes, so a scale of -2 counts as 2; the mesh case
    // uses the signed scale, which mirrors its vertices.
    const Vector3 s = glm::abs(scale);
    std::unique_ptr<BulletShape> built(new BulletShape());
    switch (geometry.shape) {
        case ColliderShape::Box: {
            if (!Finite(geometry.size) || glm::any(glm::lessThan(geometry.size, Vector3(0.0f)))) {
                error = "size must be finite and not negative, got " + Text(geometry.size);
                return nullptr;
            }
            Vector3 half = geometry.size * s * 0.5f;
            auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            // The margin lies inside the box; a thin box gets a thinner one.
            float smallest = std::min({half.x, half.y, half.z});
            // Half extents of 0.5 keep 0.04, while a smallest one of 0.02 gets 0.01.
            box->setMargin(std::min(DEFAULT_MARGIN, smallest * 0.5f));
            built->_volume = 8.0f * half.x * half.y * half.z;
            built->_shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere: {
            if (!Usable(geometry.radius)) {
                error = "radius must be finite and not negative, got " +
                        std::to_string(geometry.radius);
                return nullptr;
            }
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 2, 3) gives 1.5.
            float r = geometry.radius * std::max({s.x, s.y, s.z});
            built->_volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
            built->_shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderShape::Capsule: {
            if (!Usable(geometry.radius) || !Usable(geometry.height)) {
                error = "radius and height must be finite and not negative, got " +
                        std::to_string(geometry.radius) + " and " + std::to_string(geometry.height);
                return nullptr;
            }
            if (geometry.direction < 0 || geometry.direction > 2) {
                error = "direction must be 0 (X), 1 (Y) or 2 (Z), got " +
                        std::to_string(geometry.direction);
                return nullptr;
            }
            int axis = geometry.direction;
            // The round section takes the larger scale of the two other axes; % 3 wraps, so axis 1
            // reads Z and X.
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = geometry.radius * across;
            // Bullet wants the cylinder's length without the caps. Radius 0.5 and height 2 along Y
            // at scale (2, 3, 1) give r = 1 and length 6 - 2 = 4; a height below two radii gives
            // 0, a sphere.
            float length = std::max(0.0f, geometry.height * s[axis] - 2.0f * r);
            built->_volume = std::numbers::pi_v<float> * r * r * (length + 4.0f / 3.0f * r);
            if (axis == 0)
                built->_shape = std::make_unique<btCapsuleShapeX>(r, length);
            else if (axis == 1)
                built->_shape = std::make_unique<btCapsuleShape>(r, length);
            else
                built->_shape = std::make_unique<btCapsuleShapeZ>(r, length);
            break;
        }
        case ColliderShape::Mesh: {
            if (!mesh) return nullptr;
            if (std::string problem = mesh->Problem(); !problem.empty()) {
                error = "mesh \"" + mesh->Name() + "\" cannot be used: " + problem;
                return nullptr;
            }
            if (mesh->TriangleCount() == 0) return nullptr;
            built->_indices = mesh->Triangles();
            built->_positions = mesh->Positions();
            // The vertices must be filled before their address goes to Bullet below, since a later
            // resize could move them.
            built->ScaleVertices(scale);
            btIndexedMesh part;
            part.m_numTriangles = int(built->_indices.size() / 3);
            part.m_triangleIndexBase =
                reinterpret_cast<const unsigned char*>(built->_indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = int(built->_vertices.size() / 3);
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(built->_vertices.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            built->_meshInterface = std::make_unique<btTriangleIndexVertexArray>();
            built->_meshInterface->addIndexedMesh(part, PHY_INTEGER);
            built->_shape =
                std::make_unique<btBvhTriangleMeshShape>(built->_meshInterface.get(), true);
            break;
        }
    }
    return built;
}

void BulletShape::ScaleVertices(const Vector3& scale) {
    // The scale is baked into the vertices: a change of scale is a refit, not a new shape.
    _vertices.resize(_positions.size() * 3);
    for (size_t i = 0; i < _positions.size(); ++i) {
        Vector3 p = _positions[i] * scale;
        _vertices[3 * i] = p.x;
        _vertices[3 * i + 1] = p.y;
        _vertices[3 * i + 2] = p.z;
    }
}

void BulletShape::RefitTree() {
    // The tree is quantized, its boxes stored relative to overall bounds, so moved vertices need
    // new bounds. Starting from inverted extremes lets the first vertex set both corners.
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (size_t i = 0; i < _vertices.size(); i += 3) {
        btVector3 v(_vertices[i], _vertices[i + 1], _vertices[i + 2]);
        low.setMin(v);
        high.setMax(v);
    }
    static_cast<btBvhTriangleMeshShape&>(*_shape).refitTree(low, high);
}

bool BulletShape::Refit(const Mesh& mesh, const Vector3& scale) {
    // Equal triangles and an equal vertex count keep the tree's structure and the arrays' storage
    // usable. The tests come before the first write, so a refusal leaves the shape as it was.
    if (!IsMesh() || mesh.Triangles() != _indices || mesh.Positions().size() != _positions.size() ||
        !mesh.Problem().empty())
        return false;
    _positions = mesh.Positions();
    ScaleVertices(scale);
    RefitTree();
    return true;
}

// Starts from the unscaled positions, so scales do not add up: 2 and then 3 gives 3, not 6. Other
// shapes are left as they are.
void BulletShape::Rescale(const Vector3& scale) {
    if (!IsMesh()) return;
    ScaleVertices(scale);
    RefitTree();
}

}  // namespace engine::detail
