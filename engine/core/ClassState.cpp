/*
 * Keeps reset callbacks in one list that only grows, so each ResetAll runs them all again in
 * registration order.
 */
#include "engine/core/ClassState.h"

#include <vector>

namespace engine {

namespace {
// Built on first use, so static initialisers in other files can already register.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

void ClassState::OnReset(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
}

void ClassState::ResetAll() {
    for (auto& reset : Resets())
        reset();
}

}  // namespace engine
