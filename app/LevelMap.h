// A level drawn whole from above (--map LevelNN --screenshot PATH): its scene opened on its
// own, stopped (the clock's scale at 0, so nothing moves and play never starts), under an
// orthographic camera that looks straight down and is fitted to the road, at a fixed scale so
// that every level's map is to the same scale. Distance marks ("10 -", "20 -", ...) stand by
// the road's left wall every MARK_SPACING units, the dash at that distance. The road starts
// at the picture's bottom; the picture's right is the road's right where it starts. The end
// zone, a trigger that nothing draws in play, shows as a flat green band over its box.
#pragma once

#include <string>
#include <vector>

namespace engine {
class World;
}

class LevelMap {
public:
    /// Picture pixels per world unit.
    static constexpr float PIXELS_PER_UNIT = 10.0f;
    /// World units around the road's centre line kept in the picture: the walls, the marks.
    static constexpr float MARGIN = 6.5f;
    /// The largest side of a map, pixels: within what any GL renderer can draw into.
    static constexpr int MAX_SIDE = 8192;
    /// Road units between two distance marks.
    static constexpr float MARK_SPACING = 10.0f;

    /// Where the map's pixels are: world x at the left edge, world z at the top edge, the
    /// picture's size. A world point (x, z) is at pixel ((x - left) * PIXELS_PER_UNIT,
    /// (top - z) * PIXELS_PER_UNIT) from the top-left corner.
    struct Frame {
        float left = 0.0f;
        float top = 0.0f;
        int width = 0;
        int height = 0;
    };

    /// The scene names of the levels of the level system data asset `levelSystem`, in play
    /// order (none when there is no such asset).
    static std::vector<std::string> LevelScenes(engine::World& world,
                                                const std::string& levelSystem);

    /// Opens the level's scene (a build-list name) as the only one and sets up the map's
    /// camera, light and marks; the screen becomes the map's size. Returns the problem (the
    /// scene did not load, it has no road, the road is too long for a map of MAX_SIDE pixels)
    /// or empty on success.
    static std::string Open(engine::World& world, const std::string& scene, Frame& frame);
};
