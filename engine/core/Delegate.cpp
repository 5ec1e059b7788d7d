/*
 * Numbers delegates from 1, leaving 0 for those not made by From.
 */
#include "engine/core/Delegate.h"

namespace engine::detail {

uint64_t NextDelegateId() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace engine::detail
