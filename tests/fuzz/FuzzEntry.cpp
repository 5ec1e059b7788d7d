// The libFuzzer entry of one target, chosen when it is built (CHARGELINE_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzing::Target* target = [] {
        fuzzing::RegisterTypes();
        const fuzzing::Target* found = fuzzing::FindTarget(CHARGELINE_FUZZ_TARGET);
        if (!found) {
            std::fprintf(stderr, "no fuzz target \"%s\"\n", CHARGELINE_FUZZ_TARGET);
            std::abort();
        }
        return found;
    }();
    target->run({reinterpret_cast<const char*>(data), size});
    return 0;
}
