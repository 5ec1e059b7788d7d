/*
 * Keeps one travelled distance and turns it into a position and rotation on the curve. Tick and
 * SetDistance clamp it to the curve before Place samples there, and SetPercent goes through
 * SetDistance.
 */
#include "engine/spline/TrackFollower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

namespace engine {

void TrackFollower::Describe(TypeBuilder<TrackFollower>& type) {
    type.Base<Behaviour>()
        .Field<&TrackFollower::spline>("spline")
        .Field<&TrackFollower::speed>("speed")
        .Unit("units per second")
        .Field<&TrackFollower::OnEndReached>("OnEndReached")
        .Operation<&TrackFollower::SetDistance>("SetDistance")
        .Operation<&TrackFollower::SetPercent>("SetPercent");
}

void TrackFollower::Tick() {
    Spline* track = spline.Get();
    if (!track || track->Points().empty()) return;
    float length = track->Length();
    float step = speed * world().time().DeltaTime();
    // A NaN step would pass through std::clamp and stay in _distance for good, so the follower
    // holds still instead.
    if (!std::isfinite(step)) step = 0.0f;
    _distance = std::clamp(_distance + step, 0.0f, length);
    Place(*track);
    bool atEnd = _distance >= length;
    // True only on the step onto the end: with length 10, 9.8 + 0.5 clamps to 10 and raises, and
    // the next tick finds _reachedEnd set.
    bool arrived = atEnd && !_reachedEnd;
    _reachedEnd = atEnd;
    // Raised last: a listener may disable or destroy this follower.
    if (arrived) OnEndReached.Invoke();
}

void TrackFollower::SetDistance(float distance) {
    if (!std::isfinite(distance)) return;
    // Cleared so that a jump to the end still counts as an arrival in the next Tick.
    _reachedEnd = false;
    Spline* track = spline.Get();
    if (!track || track->Points().empty()) {
        // There is no length to clamp to yet; the first Tick with a usable curve does that.
        _distance = std::max(distance, 0.0f);
        return;
    }
    _distance = std::clamp(distance, 0.0f, track->Length());
    Place(*track);
}

float TrackFollower::Percent() const {
    Spline* track = spline.Get();
    float length = track ? track->Length() : 0.0f;
    return length > 0.0f ? std::min(_distance / length, 1.0f) : 0.0f;
}

void TrackFollower::SetPercent(float percent) {
    Spline* track = spline.Get();
    if (!track || !std::isfinite(percent)) return;
    SetDistance(std::clamp(percent, 0.0f, 1.0f) * track->Length());
}

void TrackFollower::Place(const Spline& track) {
    SplineSample sample = track.SampleAtDistance(_distance);
    transform().SetPositionAndRotation(sample.position, LookRotation(sample.tangent, sample.up));
}

}  // namespace engine
