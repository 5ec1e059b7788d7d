#include "engine/render/Light.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"

namespace engine {

void Light::Describe(TypeBuilder<Light>& type) {
    type.Base<Behaviour>().Field<&Light::color>("color").Field<&Light::intensity>("intensity");
}

void Light::OnEnabled() {
    RunningList<Light>::Joined(*this);
}

void Light::OnDisabled() {
    RunningList<Light>::Left(*this);
}

}  // namespace engine
