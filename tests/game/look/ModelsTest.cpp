#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "game/look/Models.h"

namespace {

using engine::Mesh;
using engine::Vector3;

struct Case {
    const char* name;
    Model model;
    Vector3 size;
    float radius;
    bool closed;  // one welded surface with no open edge
};

const Case CASES[] = {
    {"plug body", Model::RoundedBox, {0.6f, 0.4f, 0.8f}, 0.13f, true},
    {"phone slab", Model::RoundedBox, {1.1f, 1.5f, 0.2f}, 0.12f, true},
    {"thin screen", Model::RoundedBox, {0.94f, 1.32f, 0.02f}, 0.06f, true},
    {"sharp box", Model::RoundedBox, {1.0f, 1.0f, 1.0f}, 0.0f, true},
    {"prongs", Model::PlugProngs, {0.3f, 0.25f, 0.25f}, 0.02f, false},
    {"sleeve", Model::PlugSleeve, {0.26f, 0.26f, 0.24f}, 0.0f, false},
    {"coil", Model::Coil, {1.0f, 0.5f, 1.0f}, 0.0f, false},
};

// Models replace a unit Box under the same transform: the colliders sized for that box only
// fit what is drawn if the model's depth spans it exactly and nothing pokes out.
TEST(Models, FillTheUnitBoxDrawableAndFacingOut) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        Models::Build(mesh, c.model, c.size, c.radius);
        ASSERT_EQ(mesh.Problem(), "");
        ASSERT_GT(mesh.TriangleCount(), 0u);
        ASSERT_EQ(mesh.Normals().size(), mesh.VertexCount());
        const engine::Bounds& b = mesh.GetBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(b.min[axis], -0.5f - 1e-4f);
            EXPECT_LE(b.max[axis], 0.5f + 1e-4f);
        }
        EXPECT_NEAR(b.min.z, -0.5f, 1e-4f);
        EXPECT_NEAR(b.max.z, 0.5f, 1e-4f);
        // Front faces wind the runtime's way (cross(b - a, c - a) out of the front) and the
        // normals point out of them: a face wound inward is culled and shows the inside.
        const auto& p = mesh.Positions();
        const auto& n = mesh.Normals();
        const auto& t = mesh.Triangles();
        int inward = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 face = glm::cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]);
            if (glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) < 0.0f) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

// A rounded box is one closed surface: every edge between welded positions belongs to two
// triangles, so no face (a side, the top) is missing.
TEST(Models, RoundedBoxesAreClosed) {
    for (const Case& c : CASES) {
        if (!c.closed) continue;
        SCOPED_TRACE(c.name);
        Mesh mesh;
        Models::Build(mesh, c.model, c.size, c.radius);
        auto key = [](const Vector3& v) {
            return std::make_tuple(std::lround(v.x * 1e4), std::lround(v.y * 1e4),
                                   std::lround(v.z * 1e4));
        };
        std::map<std::pair<decltype(key(Vector3())), decltype(key(Vector3()))>, int> edges;
        const auto& p = mesh.Positions();
        const auto& t = mesh.Triangles();
        for (size_t i = 0; i < t.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                auto a = key(p[t[i + e]]), b = key(p[t[i + (e + 1) % 3]]);
                ++edges[std::minmax(a, b)];
            }
        int open = 0;
        for (const auto& [edge, count] : edges)
            if (edge.first != edge.second && count % 2 != 0) ++open;
        EXPECT_EQ(open, 0);
    }
}

}  // namespace
