// Internal to engine/physics: the simulation shape built for one collider from its geometry and
// its world scale, with the copy of the triangles that a mesh shape reads. Not for use outside
// this folder (it brings the simulation library's headers with it).
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class Mesh;

namespace detail {

class BulletShape {
public:
    /// The shape, or nullptr: with `error` set when a value is unusable, with `error` empty when
    /// there is nothing to build (a mesh collider without a mesh or without triangles).
    static std::unique_ptr<BulletShape> Build(const ColliderGeometry& geometry,
                                              const Vector3& scale, const Mesh* mesh,
                                              std::string& error);
    ~BulletShape();

    btCollisionShape& Shape() const { return *_shape; }
    bool IsMesh() const { return _meshInterface != nullptr; }
    /// Weight of the shape in its body's centre of mass (its volume).
    float Volume() const { return _volume; }

    /// Moves a mesh shape's vertices to `mesh`'s when the triangles are the same ones (the
    /// caller then refreshes the object's pairs and bounds); false when they differ or the
    /// mesh cannot be used.
    bool Refit(const Mesh& mesh, const Vector3& scale);
    /// Applies another scale to the mesh copied last.
    void Rescale(const Vector3& scale);

private:
    BulletShape() = default;
    void ScaleVertices(const Vector3& scale);
    void RefitTree();

    std::unique_ptr<btCollisionShape> _shape;
    float _volume = 0.0f;
    std::vector<Vector3> _positions;  // the mesh as copied, unscaled
    std::vector<btScalar> _vertices;  // scaled, as Bullet reads them
    std::vector<int> _indices;
    std::unique_ptr<btTriangleIndexVertexArray> _meshInterface;
};

}  // namespace detail
}  // namespace engine
