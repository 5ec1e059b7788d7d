// Carries its scene object along a Spline: every frame tick it advances `speed` x scaled
// delta time along the curve, puts the object on the curve facing along the tangent with
// the spline's up, and stops at the end, raising OnEndReached once per arrival. It is a
// behaviour: disabled it stands still, enabled again it goes on from where it stood (the
// game pauses it this way at obstacles).
//
// It moves in the frame tick, not the fixed tick, so the carried object is placed once per
// rendered frame; the travelled distance is the same either way (speed x game time).
// A negative speed drives back toward the start and stops there (nothing is raised). A
// follower with no spline, or one with no points, leaves its object where it is.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/spline/Spline.h"

namespace engine {

class TrackFollower : public Behaviour {
public:
    /// The curve to follow.
    Ref<Spline> spline;
    /// Units per second of scaled game time along the curve.
    float speed = 1.0f;
    /// Raised in the frame tick in which the follower arrives at the end of the spline.
    EventHook<> OnEndReached;

    /// Distance travelled from the spline's first point, in world units.
    float Distance() const { return _distance; }
    /// Moves to `distance` (clamped to the spline's length) and puts the object there now.
    /// Arriving at the end this way counts at the next frame tick.
    void SetDistance(float distance);
    /// Travelled share of the spline's length, 0..1 (0 with no spline or a length of 0).
    float Percent() const;
    void SetPercent(float percent);
    /// At the end of the spline (and OnEndReached has been raised for this arrival).
    bool ReachedEnd() const { return _reachedEnd; }

    void Tick() override;

    static void Describe(TypeBuilder<TrackFollower>& type);

private:
    void Place(const Spline& track);

    float _distance = 0.0f;
    bool _reachedEnd = false;
};

}  // namespace engine
