/*
 * Generates each shape by filling a local MeshBuilder with vertices, joining them into faces and
 * moving the result into the mesh. Sphere, capsule and the cylinder's wall are profiles of rings
 * that Revolve sweeps about Y, Fan makes the disc and the cylinder's caps, and the rest place
 * their vertices directly. The builder turns each triangle to agree with its vertex normals, so
 * the normals given here decide which side is the front.
 */
#include "engine/mesh/Primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/mesh/MeshBuilder.h"

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// A disc of `segments` at height `y`, facing `normal`.
void Fan(MeshBuilder& b, const Vector3& centre, const Vector3& normal, float radius, float y,
         int segments) {
    // The rim gets segments + 1 vertices, the last on top of the first, so the face loop needs no
    // wrap-around: 4 segments make 6 vertices with the centre, and 4 triangles.
    int middle = b.Vertex(centre, normal, {0.5f, 0.5f});
    int first = int(b.positions.size());
    for (int s = 0; s <= segments; ++s) {
        float phi = 2.0f * PI * float(s) / float(segments);
        Vector2 dir(std::cos(phi), std::sin(phi));
        b.Vertex({dir.x * radius, y, dir.y * radius}, normal,
                 {0.5f + dir.x * 0.5f, 0.5f + dir.y * 0.5f});
    }
    // In this order the faces point down (X cross Z is -Y), so Triangle swaps them for an upward
    // `normal` and keeps them for a downward one.
    for (int s = 0; s < segments; ++s)
        b.Triangle(middle, first + s, first + s + 1);
}

// Rows of a surface of revolution about Y: each row is a ring at height y with radius r and
// the normal's (radial, vertical) parts.
struct Ring {
    float y, radius, normalRadial, normalY, v;
};

void Revolve(MeshBuilder& builder, const std::vector<Ring>& rings, int segments) {
    int first = int(builder.positions.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            // The column at s == segments repeats the position of column 0 but has u = 1 instead
            // of 0; without it the last strip would run the texture backwards to 0.
            float phi = 2.0f * PI * float(s) / float(segments);
            float c = std::cos(phi), sn = std::sin(phi);
            builder.Vertex({c * ring.radius, ring.y, sn * ring.radius},
                           glm::normalize(Vector3(c * ring.normalRadial, ring.normalY,
                                                  sn * ring.normalRadial)),
                           {float(s) / float(segments), ring.v});
        }
    builder.Grid(first, int(rings.size()), segments + 1);
}

}  // namespace

void Primitives::Build(Mesh& mesh, PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            Box(mesh);
            break;
        case PrimitiveShape::Sphere:
            Sphere(mesh);
            break;
        case PrimitiveShape::Cylinder:
            Cylinder(mesh);
            break;
        case PrimitiveShape::Capsule:
            Capsule(mesh);
            break;
        case PrimitiveShape::Disc:
            Disc(mesh);
            break;
        case PrimitiveShape::Torus:
            Torus(mesh);
            break;
        case PrimitiveShape::Quad:
            Quad(mesh);
            break;
    }
}

void Primitives::Box(Mesh& mesh, const Vector3& size) {
    MeshBuilder b;
    const Vector3 half = size * 0.5f;
    const Vector3 axes[3] = {axis::RIGHT, axis::UP, axis::FORWARD};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            // Only the normal flips with the sign. For a = 0, u cross v is Y cross Z = +X, so
            // Triangle keeps the +X face as listed and swaps the -X one.
            Vector3 n = axes[a] * sign;
            Vector3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            Vector3 centre = n * half[a];
            Vector3 du = u * half[(a + 1) % 3], dv = v * half[(a + 2) % 3];
            int first = b.Vertex(centre - du - dv, n, {0, 0});
            b.Vertex(centre + du - dv, n, {1, 0});
            b.Vertex(centre + du + dv, n, {1, 1});
            b.Vertex(centre - du + dv, n, {0, 1});
            b.Quad(first, first + 1, first + 2, first + 3);
        }
    b.Into(mesh);
}

void Primitives::Sphere(Mesh& mesh, float radius, int segments, int rings) {
    // Three segments are the fewest that enclose a volume, and two rings the fewest that leave a
    // row between the poles.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MeshBuilder b;
    std::vector<Ring> rows;
    for (int r = 0; r <= rings; ++r) {
        float theta = PI * float(r) / float(rings);
        float sn = std::sin(theta), c = std::cos(theta);
        rows.push_back({c * radius, sn * radius, sn, c, 1.0f - float(r) / float(rings)});
    }
    Revolve(b, rows, segments);
    b.Into(mesh);
}

void Primitives::Cylinder(Mesh& mesh, float radius, float height, int segments) {
    segments = std::max(segments, 3);
    MeshBuilder b;
    float half = height * 0.5f;
    // Wall and caps share no vertices: radial normals on one and vertical normals on the other
    // keep the edges sharp.
    Revolve(b, {{half, radius, 1.0f, 0.0f, 1.0f}, {-half, radius, 1.0f, 0.0f, 0.0f}}, segments);
    Fan(b, {0, half, 0}, axis::UP, radius, half, segments);
    Fan(b, {0, -half, 0}, -axis::UP, radius, -half, segments);
    b.Into(mesh);
}

void Primitives::Capsule(Mesh& mesh, float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    MeshBuilder b;
    // Half the length of the cylindrical part: height 2 and radius 0.5 give 0.5, while height 0.6
    // would give -0.2 and is held at 0, leaving a sphere.
    float straight = std::max(height * 0.5f - radius, 0.0f);
    float total = 2.0f * (straight + radius);
    std::vector<Ring> rows;
    for (int hemisphere = 0; hemisphere < 2; ++hemisphere)
        for (int r = 0; r <= rings; ++r) {
            // Theta runs from 0 to 90 degrees, then from 90 to 180, so the equator row occurs
            // twice, at +straight and at -straight; the strip between the two is the straight
            // wall.
            float theta = PI * 0.5f * (float(r) / float(rings) + float(hemisphere));
            float sn = std::sin(theta), c = std::cos(theta);
            float y = c * radius + (hemisphere == 0 ? straight : -straight);
            rows.push_back({y, sn * radius, sn, c, total > 0.0f ? y / total + 0.5f : 0.5f});
        }
    Revolve(b, rows, segments);
    b.Into(mesh);
}

void Primitives::Disc(Mesh& mesh, float radius, int segments) {
    MeshBuilder b;
    Fan(b, {0, 0, 0}, axis::UP, radius, 0.0f, std::max(segments, 3));
    b.Into(mesh);
}

void Primitives::Torus(Mesh& mesh, float majorRadius, float minorRadius, int majorSegments,
                       int minorSegments) {
    majorSegments = std::max(majorSegments, 3);
    minorSegments = std::max(minorSegments, 3);
    MeshBuilder b;
    for (int i = 0; i <= majorSegments; ++i) {
        float a = 2.0f * PI * float(i) / float(majorSegments);
        Vector3 radial(std::cos(a), 0.0f, std::sin(a));
        for (int j = 0; j <= minorSegments; ++j) {
            float t = 2.0f * PI * float(j) / float(minorSegments);
            // Unit length, as both parts are perpendicular, so it serves as normal and as offset
            // from the centre line. With the default radii, t = 0 lies 0.5 from the axis and half
            // a turn 0.3.
            Vector3 n = radial * std::cos(t) + axis::UP * std::sin(t);
            b.Vertex(radial * majorRadius + n * minorRadius, n,
                     {float(i) / float(majorSegments), float(j) / float(minorSegments)});
        }
    }
    b.Grid(0, majorSegments + 1, minorSegments + 1);
    b.Into(mesh);
}

void Primitives::Quad(Mesh& mesh) {
    MeshBuilder b;
    Vector3 n = -axis::FORWARD;
    int first = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
    b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
    b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(first, first + 1, first + 2, first + 3);
    b.Into(mesh);
}

void Primitives::Polygon(Mesh& mesh, int sides, float radius) {
    sides = std::max(sides, 3);
    MeshBuilder b;
    const Vector3 n = -axis::FORWARD;
    int middle = b.Vertex({0, 0, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s < sides; ++s) {
        float phi = 2.0f * PI * float(s) / float(sides);
        Vector2 dir(std::cos(phi), std::sin(phi));
        b.Vertex({dir.x * radius, dir.y * radius, 0}, n,
                 {0.5f + dir.x * 0.5f, 0.5f + dir.y * 0.5f});
    }
    // The modulo closes the outline without a seam vertex: with 4 sides, the last triangle joins
    // corner middle + 4 to corner middle + 1.
    for (int s = 0; s < sides; ++s)
        b.Triangle(middle, middle + 1 + s, middle + 1 + (s + 1) % sides);
    b.Into(mesh);
}

}  // namespace engine
