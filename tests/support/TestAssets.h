// Where a test's own asset folder is: tests/<folder> under the source tree, which ctest names
// in CHARGELINE_SOURCE_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path TestAssets(const std::string& folder) {
    const char* source = std::getenv("CHARGELINE_SOURCE_DIR");
    EXPECT_NE(source, nullptr) << "CHARGELINE_SOURCE_DIR is not set (ctest sets it)";
    return std::filesystem::path(source ? source : ".") / "tests" / folder;
}

}  // namespace testing_support
