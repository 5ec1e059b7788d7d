// Procedural meshes: box, sphere, cylinder, capsule, disc, torus, quad and polygon, centred on the
// origin, with normals and texture coordinates, front faces outward. Each builder replaces
// the contents of the mesh it is given; the defaults match the unit shapes scenes expect
// (a 1-unit box, a 0.5-radius sphere, a 2-unit-tall cylinder and capsule).
#pragma once

#include <utility>

#include "engine/core/FieldIO.h"
#include "engine/mesh/Mesh.h"

namespace engine {

enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Disc, Torus, Quad };

template <>
struct EnumNames<PrimitiveShape> {
    static constexpr std::pair<PrimitiveShape, const char*> names[] = {
        {PrimitiveShape::Box, "Box"},           {PrimitiveShape::Sphere, "Sphere"},
        {PrimitiveShape::Cylinder, "Cylinder"}, {PrimitiveShape::Capsule, "Capsule"},
        {PrimitiveShape::Disc, "Disc"},         {PrimitiveShape::Torus, "Torus"},
        {PrimitiveShape::Quad, "Quad"}};
};

class Primitives {
public:
    /// Any shape with its default size.
    static void Build(Mesh& mesh, PrimitiveShape shape);

    /// Flat-shaded: four vertices per face.
    static void Box(Mesh& mesh, const Vector3& size = Vector3(1.0f));
    /// Latitude rings from the top (+Y) down; `segments` around, `rings` from pole to pole.
    static void Sphere(Mesh& mesh, float radius = 0.5f, int segments = 24, int rings = 16);
    /// Along Y, with flat caps.
    static void Cylinder(Mesh& mesh, float radius = 0.5f, float height = 2.0f, int segments = 24);
    /// Along Y; `height` includes both hemispheres (at least 2 * radius).
    static void Capsule(Mesh& mesh, float radius = 0.5f, float height = 2.0f, int segments = 24,
                        int rings = 8);
    /// In the XZ plane, facing +Y.
    static void Disc(Mesh& mesh, float radius = 0.5f, int segments = 32);
    /// Around the Y axis: the tube's centre line is a circle of `majorRadius` in the XZ plane.
    static void Torus(Mesh& mesh, float majorRadius = 0.4f, float minorRadius = 0.1f,
                      int majorSegments = 32, int minorSegments = 12);
    /// In the XY plane, facing -Z (toward a camera that looks along +Z), 1 x 1.
    static void Quad(Mesh& mesh);
    /// A flat regular polygon in the XY plane, facing -Z like Quad: a centre vertex, then one
    /// vertex per corner from +X turning toward +Y, with no seam vertex, so its outline is
    /// one closed ring of `sides` edges (a cross-section that sweeps into a closed tube).
    /// At least 3 sides; `radius` is the distance to each corner.
    static void Polygon(Mesh& mesh, int sides = 16, float radius = 0.5f);
};

}  // namespace engine
