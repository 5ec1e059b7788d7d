// Floats as text for the log and for labels: the shortest text that reads back as the same
// float, so 0 prints as "0", 0.2f as "0.2" and 90.5f as "90.5" (never "0.200000"). And the
// way back: FromChars reads numbers as std::from_chars does, floating-point ones included.
//
// The browser build's C++ library (emscripten 3.1.6's libc++) has std::to_chars and
// std::from_chars for integers only; there the float routines below stand in for them, with
// the same results. They are built everywhere, so the desktop tests hold them to the library's.
#pragma once

#include <charconv>
#include <string>
#include <type_traits>

namespace engine {

std::string FloatText(float value);
/// The same for a double: the shortest text that reads back as the same double.
std::string DoubleText(double value);

namespace detail {
/// The shortest "%.*e" digits that read back as `value`, written fixed or scientific,
/// whichever is shorter (fixed on a tie): std::to_chars(first, last, value).
std::string FloatTextByPrintf(float value);
std::string FloatTextByPrintf(double value);
/// std::from_chars for floating-point numbers through strtof / strtod, refusing what
/// from_chars refuses (a leading blank or '+'; a hexadecimal prefix reads as its "0").
std::from_chars_result FloatFromCharsByStrtod(const char* first, const char* last, float& value);
std::from_chars_result FloatFromCharsByStrtod(const char* first, const char* last, double& value);
}  // namespace detail

/// std::from_chars(first, last, value) for integers and floating-point numbers alike.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_floating_point_v<T>) {
#if defined(__cpp_lib_to_chars)
        return std::from_chars(first, last, value);
#else
        return detail::FloatFromCharsByStrtod(first, last, value);
#endif
    } else {
        return std::from_chars(first, last, value);
    }
}

}  // namespace engine
