/*
 * Describes the abstract deformer as a Behaviour and adds no fields.
 */
#include "engine/deform/Deformer.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void Deformer::Describe(TypeBuilder<Deformer>& type) {
    type.Base<Behaviour>();
}

}  // namespace engine
