// What game code can observe of a Pointer after a Sample(), comparable and printable so
// tests can state whole frames at once.
#pragma once

#include <cmath>
#include <ostream>

#include "engine/input/Pointer.h"

namespace engine::inputtest {

struct PointerState {
    bool wentDown = false;
    bool wentUp = false;
    bool held = false;
    Vector2 position{0.0f, 0.0f};

    static PointerState Of(const Pointer& pointer) {
        return {pointer.WentDown(), pointer.WentUp(), pointer.Held(), pointer.Position()};
    }

    // Interpolated positions may differ from hand-written ones in the last bits.
    friend bool operator==(const PointerState& a, const PointerState& b) {
        constexpr float PIXEL_TOLERANCE = 1e-4f;
        return a.wentDown == b.wentDown && a.wentUp == b.wentUp && a.held == b.held &&
               std::abs(a.position.x - b.position.x) <= PIXEL_TOLERANCE &&
               std::abs(a.position.y - b.position.y) <= PIXEL_TOLERANCE;
    }

    friend std::ostream& operator<<(std::ostream& out, const PointerState& s) {
        return out << (s.wentDown ? "down " : "") << (s.wentUp ? "up " : "")
                   << (s.held ? "held" : "free") << " at (" << s.position.x << ", " << s.position.y
                   << ")";
    }
};

// One constructor per combination a frame can report.
inline PointerState Free(float x, float y) {
    return {false, false, false, {x, y}};
}
inline PointerState Pressed(float x, float y) {
    return {true, false, true, {x, y}};
}
inline PointerState Held(float x, float y) {
    return {false, false, true, {x, y}};
}
inline PointerState Released(float x, float y) {
    return {false, true, false, {x, y}};
}
inline PointerState Tapped(float x, float y) {
    return {true, true, false, {x, y}};
}
inline PointerState Repressed(float x, float y) {
    return {true, true, true, {x, y}};
}

}  // namespace engine::inputtest
