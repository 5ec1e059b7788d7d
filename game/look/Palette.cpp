/*
 * Turns a paint name into a fixed RGBA colour with one switch and no state, so equal names give
 * equal colours.
 */
#include "game/look/Palette.h"

engine::Color PaintColor(Paint paint) {
    // There is no default label, so compilers that check enum switches can warn when a new Paint
    // has no case here.
    switch (paint) {
        case Paint::None:
            break;
        case Paint::PlugBody:
            return {0.97f, 0.97f, 0.95f, 1.0f};
        case Paint::PlugMetal:  // brass
            return {1.0f, 0.86f, 0.2f, 1.0f};
        case Paint::PlugSleeve:
            return {0.22f, 0.23f, 0.27f, 1.0f};
        case Paint::Cable:
            return {0.16f, 0.17f, 0.21f, 1.0f};
        case Paint::PhoneShell:
            return {0.14f, 0.15f, 0.2f, 1.0f};
        case Paint::PhoneScreen:
            return {0.3f, 0.55f, 0.95f, 1.0f};
        case Paint::Coil:
            return {1.0f, 0.55f, 0.1f, 1.0f};
        case Paint::HazardYellow:
            return {1.0f, 0.8f, 0.12f, 1.0f};
        case Paint::HazardBlack:
            return {0.13f, 0.13f, 0.15f, 1.0f};
        case Paint::Road:
            return {0.42f, 0.45f, 0.52f, 1.0f};
        case Paint::RoadEdge:
            return {0.97f, 0.97f, 0.98f, 1.0f};
        case Paint::LaneMark:
            return {0.96f, 0.96f, 0.92f, 1.0f};
        case Paint::Rail:
            return {0.82f, 0.85f, 0.9f, 1.0f};
        case Paint::RailPost:
            return {0.55f, 0.59f, 0.66f, 1.0f};
        case Paint::Kerb:
            return {0.9f, 0.35f, 0.3f, 1.0f};
        case Paint::Ground:
            return {0.56f, 0.76f, 0.5f, 1.0f};
        // The one entry that is not opaque: its 0.6 alpha is the shadow's strength.
        case Paint::Shadow:
            return {0.03f, 0.04f, 0.1f, 0.6f};
    }
    // Reached by None, through its break, and by a value outside the enumeration, so the function
    // returns a colour for those too.
    return {1.0f, 1.0f, 1.0f, 1.0f};
}
