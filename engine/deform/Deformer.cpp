#include "engine/deform/Deformer.h"

namespace engine {

REGISTER_TYPE(Deformer);

}  // namespace engine
