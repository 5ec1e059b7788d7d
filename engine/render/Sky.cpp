/*
 * Registers the sky's colours and fog distances as named fields, with both distances limited to 0
 * or more, and keeps the running list in step with enabling and disabling.
 */
#include "engine/render/Sky.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"

namespace engine {

void Sky::Describe(TypeBuilder<Sky>& type) {
    type.Base<Behaviour>()
        .Field<&Sky::zenith>("zenith")
        .Field<&Sky::horizon>("horizon")
        .Field<&Sky::skyLight>("skyLight")
        .Field<&Sky::groundLight>("groundLight")
        .Field<&Sky::fogStart>("fogStart", AtLeast(0))
        .Field<&Sky::fogEnd>("fogEnd", AtLeast(0));
}

void Sky::OnEnabled() {
    RunningList<Sky>::Joined(*this);
}

void Sky::OnDisabled() {
    RunningList<Sky>::Left(*this);
}

}  // namespace engine
