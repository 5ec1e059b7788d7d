// The game's colours, in one table: every model, road part and shadow takes its colour from
// here by name (Look's `paint`), so the look is changed in one place. Colours are as they show
// on screen (sRGB, 0..1); a shadow's alpha is how dark it gets.
#pragma once

#include <utility>

#include "engine/core/FieldIO.h"
#include "engine/math/Math.h"

enum class Paint {
    None,  // the renderer's own colour is kept
    PlugBody,
    PlugMetal,
    PlugSleeve,
    Cable,
    PhoneShell,
    PhoneScreen,
    Coil,
    HazardYellow,
    HazardBlack,
    Road,
    RoadEdge,
    LaneMark,
    Rail,
    RailPost,
    Kerb,
    Ground,
    Shadow,
};

template <>
struct engine::EnumNames<Paint> {
    static constexpr std::pair<Paint, const char*> names[] = {
        {Paint::None, "None"},
        {Paint::PlugBody, "PlugBody"},
        {Paint::PlugMetal, "PlugMetal"},
        {Paint::PlugSleeve, "PlugSleeve"},
        {Paint::Cable, "Cable"},
        {Paint::PhoneShell, "PhoneShell"},
        {Paint::PhoneScreen, "PhoneScreen"},
        {Paint::Coil, "Coil"},
        {Paint::HazardYellow, "HazardYellow"},
        {Paint::HazardBlack, "HazardBlack"},
        {Paint::Road, "Road"},
        {Paint::RoadEdge, "RoadEdge"},
        {Paint::LaneMark, "LaneMark"},
        {Paint::Rail, "Rail"},
        {Paint::RailPost, "RailPost"},
        {Paint::Kerb, "Kerb"},
        {Paint::Ground, "Ground"},
        {Paint::Shadow, "Shadow"},
    };
};

/// The colour of `paint` (white for None).
engine::Color PaintColor(Paint paint);
