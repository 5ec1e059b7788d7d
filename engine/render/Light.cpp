#include "engine/render/Light.h"

namespace engine {

void Light::Describe(TypeBuilder<Light>& type) {
    type.Base<Behaviour>().Field<&Light::color>("color").Field<&Light::intensity>("intensity");
}
REGISTER_TYPE(Light);

}  // namespace engine
