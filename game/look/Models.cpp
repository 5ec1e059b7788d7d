#include "game/look/Models.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/mesh/MeshBuilder.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"
#include "game/look/Palette.h"
#include "game/meshops/MeshExtrusion.h"

using engine::Color;
using engine::Matrix4;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float PI = 3.14159265358979f;

// A mesh being put together from parts, in design units.
using Parts = engine::MeshBuilder;

// Quads between two rows of `columns` vertices starting at `first` and `second`.
void Strip(Parts& parts, int first, int second, int columns) {
    for (int i = 0; i + 1 < columns; ++i) {
        parts.Triangle(first + i, second + i, first + i + 1);
        parts.Triangle(first + i + 1, second + i, second + i + 1);
    }
}

// A box of `size` around `centre` with every edge rounded by `radius`: a sphere's grid whose
// rows and columns are doubled at the quarters, each half pushed out to its side, so the flat
// faces are the stretched quads between the doubled lines and keep their own normal.
void RoundedBox(Parts& parts, const Vector3& centre, const Vector3& size, float radius,
                int quarter = 4) {
    const float r = std::clamp(radius, 0.0f, 0.5f * std::min({size.x, size.y, size.z}));
    const Vector3 inner = 0.5f * size - Vector3(r);
    const int columns = 4 * (quarter + 1) + 1, rows = 2 * (quarter + 1);
    const int first = int(parts.positions.size());
    for (int row = 0; row < rows; ++row) {
        const int half = row / (quarter + 1);  // 0 top, 1 bottom
        const float theta = 0.5f * PI * (float(half) + float(row % (quarter + 1)) / quarter);
        for (int column = 0; column < columns; ++column) {
            // The last column closes the ring: the first again, so the +X face is there.
            const int at = column == columns - 1 ? 0 : column;
            const int side = at / (quarter + 1);
            const float phi = 0.5f * PI * (float(side) + float(at % (quarter + 1)) / quarter);
            Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                      std::sin(theta) * std::sin(phi));
            const float sx = side == 0 || side == 3 ? 1.0f : -1.0f;
            const float sz = side < 2 ? 1.0f : -1.0f;
            const float sy = half == 0 ? 1.0f : -1.0f;
            Vector3 p = centre + Vector3(sx * inner.x, sy * inner.y, sz * inner.z) + r * n;
            // Stripes run diagonally across the front and back.
            parts.Vertex(p, n, Vector2(p.x + p.y, p.z));
        }
    }
    for (int row = 0; row + 1 < rows; ++row)
        Strip(parts, first + row * columns, first + (row + 1) * columns, columns);
    // The top and bottom faces: the poles' rows are their four corners, one per side.
    for (int row : {0, rows - 1}) {
        const int c = first + row * columns, q = quarter + 1;
        parts.Triangle(c, c + q, c + 2 * q);
        parts.Triangle(c, c + 2 * q, c + 3 * q);
    }
}

// Turned around Z: `profile` is (z, radius) from one end to the other, both ends capped.
void Lathe(Parts& parts, const std::vector<Vector2>& profile, int sides = 16) {
    auto ring = [&](float z, float r, float slope) {
        int start = int(parts.positions.size());
        for (int i = 0; i <= sides; ++i) {
            float a = 2.0f * PI * float(i) / float(sides);
            Vector3 out(std::cos(a), std::sin(a), 0.0f);
            Vector3 n = glm::normalize(out - Vector3(0.0f, 0.0f, slope));
            parts.Vertex(Vector3(r * out.x, r * out.y, z), n, Vector2(float(i) / sides, z));
        }
        return start;
    };
    int previous = -1;
    for (size_t k = 0; k < profile.size(); ++k) {
        const Vector2 before = profile[k == 0 ? 0 : k - 1];
        const Vector2 after = profile[std::min(k + 1, profile.size() - 1)];
        const float slope = (after.y - before.y) / std::max(after.x - before.x, 1e-6f);
        int at = ring(profile[k].x, profile[k].y, slope);
        if (previous >= 0) Strip(parts, previous, at, sides + 1);
        previous = at;
    }
    for (const Vector2& end : {profile.front(), profile.back()}) {
        const float facing = &end == &profile.front() ? -1.0f : 1.0f;
        const Vector3 n(0.0f, 0.0f, facing);
        int centre = parts.Vertex(Vector3(0.0f, 0.0f, end.x), n, Vector2(0.5f));
        int start = int(parts.positions.size());
        for (int i = 0; i <= sides; ++i) {
            float a = 2.0f * PI * float(i) / float(sides);
            parts.Vertex(Vector3(end.y * std::cos(a), end.y * std::sin(a), end.x), n,
                         Vector2(0.5f));
        }
        for (int i = 0; i < sides; ++i)
            parts.Triangle(centre, start + i, start + i + 1);
    }
}

// A helix around Y filling `size`, swept as a tube with the cable's sweep, its walls then
// given the normals of a round tube.
void Coil(Mesh& mesh, const Vector3& size) {
    const float tube = 0.05f * std::min(size.x, size.z);
    const float coilRadius = 0.5f * std::min(size.x, size.z) - tube;
    const float turns = 3.0f;
    const float height = size.y - 2.0f * tube;
    const int steps = 84;
    Mesh section;
    engine::Primitives::Polygon(section, 8, 1.0f);
    std::vector<Matrix4> placements;
    std::vector<Vector3> centres;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / steps;
        const float a = 2.0f * PI * turns * t;
        Vector3 centre(coilRadius * std::cos(a), height * (t - 0.5f), coilRadius * std::sin(a));
        Vector3 along(-coilRadius * std::sin(a) * 2.0f * PI * turns, height,
                      coilRadius * std::cos(a) * 2.0f * PI * turns);
        Vector3 outward(std::cos(a), 0.0f, std::sin(a));
        Matrix4 m = glm::translate(Matrix4(1.0f), centre) *
                    glm::mat4_cast(engine::LookRotation(glm::normalize(along), outward));
        placements.push_back(glm::scale(m, Vector3(tube)));
        centres.push_back(centre);
    }
    const std::vector<MeshOperations::Edge> outline = MeshOperations::ComputeOutline(section);
    MeshOperations::Sweep(section, outline, placements, mesh);
    // Wall vertices come 2E per placement (MeshExtrusion.h): round them off about its centre.
    std::vector<Vector3>& normals = mesh.EditNormals();
    const std::vector<Vector3>& positions = mesh.Positions();
    const size_t perPlacement = 2 * outline.size();
    for (size_t v = 0; v < perPlacement * placements.size(); ++v)
        normals[v] = glm::normalize(positions[v] - centres[v / perPlacement]);
}

// Every vertex into the unit box the design size fills; normals follow (the inverse of the
// scale the transform will put back, transposed).
void Bake(Mesh& mesh, const Vector3& size) {
    const Vector3 centre = mesh.GetBounds().Center();
    std::vector<Vector3> positions = mesh.Positions();
    std::vector<Vector3> normals = mesh.Normals();
    const Vector3 box = glm::max(size, Vector3(1e-6f));
    for (Vector3& p : positions)
        p = (p - centre) / box;
    for (Vector3& n : normals)
        n = Mesh::NormalOfSum(n * box);
    mesh.SetPositions(std::move(positions));
    mesh.SetNormals(std::move(normals));
}

}  // namespace

namespace Models {

void Build(Mesh& mesh, Model model, const Vector3& size, float radius) {
    mesh.Clear();
    Parts parts;
    switch (model) {
        case Model::None:
            return;
        case Model::RoundedBox:
            RoundedBox(parts, Vector3(0.0f), size, radius);
            break;
        case Model::PlugProngs: {
            // Two flat blades, each a fifth of the width, with the full depth.
            const Vector3 blade(size.x * 0.22f, size.y * 0.45f, size.z);
            for (float side : {-1.0f, 1.0f})
                RoundedBox(parts, Vector3(side * (size.x - blade.x) * 0.5f, 0.0f, 0.0f), blade,
                           radius, 2);
            break;
        }
        case Model::PlugSleeve: {
            // Ribs narrowing away from the plug (+Z), ending round on the cable.
            const float r = 0.5f * std::min(size.x, size.y);
            std::vector<Vector2> profile;
            const int ribs = 4;
            for (int i = 0; i <= 2 * ribs; ++i) {
                float t = float(i) / (2 * ribs);
                float taper = 1.0f - 0.35f * t;
                profile.emplace_back(size.z * (0.5f - t), r * taper * (i % 2 ? 0.86f : 1.0f));
            }
            std::reverse(profile.begin(), profile.end());
            Lathe(parts, profile);
            break;
        }
        case Model::Coil:
            Coil(mesh, size);
            break;
    }
    if (model != Model::Coil) parts.Into(mesh);
    Bake(mesh, size);
}

void HazardStripes(engine::Texture& texture, const Color& a, const Color& b) {
    constexpr int WIDTH = 16;
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < WIDTH; ++x) {
            const Color& c = x < WIDTH / 2 ? a : b;
            for (float channel : {c.r, c.g, c.b, 1.0f})
                pixels.push_back(uint8_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)));
        }
    texture.SetPixels(WIDTH, 2, std::move(pixels));
    texture.repeat = true;
    texture.smooth = true;
}

}  // namespace Models

engine::Mesh* ModelLibrary::Get(Model model, const Vector3& size, float radius) {
    if (model == Model::None) return nullptr;
    for (Entry& entry : _meshes)
        if (entry.model == model && entry.size == size && entry.radius == radius)
            if (Mesh* mesh = entry.mesh.Get()) return mesh;
    Mesh& made = _world.Service<engine::ResourceStore>().Create<Mesh>(
        std::string(engine::EnumNames<Model>::names[size_t(model)].second));
    Models::Build(made, model, size, radius);
    _meshes.push_back({model, size, radius, &made});
    return &made;
}

engine::Texture& ModelLibrary::Stripes() {
    if (engine::Texture* made = _stripes.Get()) return *made;
    engine::Texture& texture =
        _world.Service<engine::ResourceStore>().Create<engine::Texture>("HazardStripes");
    Models::HazardStripes(texture, PaintColor(Paint::HazardYellow), PaintColor(Paint::HazardBlack));
    _stripes = &texture;
    return texture;
}
