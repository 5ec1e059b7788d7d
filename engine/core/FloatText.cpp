/*
 * Turns floating-point numbers into their shortest exact text and back, using the library's
 * to_chars where it exists and printf and strtod elsewhere. The value keeps its own type all the
 * way down, because the shortest text depends on it: 0.2f gives "0.2", but widened to double it
 * would need "0.20000000298023224".
 */
#include "engine/core/FloatText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

template <class T>
std::string ShortestText(T value) {
#if defined(__cpp_lib_to_chars)
    // The longest double text ("-2.2250738585072014e-308") fits with room to spare.
    char buffer[40];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
#else
    return detail::FloatTextByPrintf(value);
#endif
}

template <class T>
std::string ByPrintf(T value) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    // Nine significant digits always read back as the same float, seventeen as the same double.
    constexpr int MOST_DIGITS = std::is_same_v<T, float> ? 9 : 17;
    char buffer[320];  // DBL_MAX written whole is 309 digits
    // Tries one more digit each round until the text reads back equal. For 90.5 one and two digits
    // fail, and three give "9.05e+01". The sign is handled apart, which also keeps the minus of
    // -0, and NaN has already returned since it equals nothing.
    for (int digits = 1; digits <= MOST_DIGITS; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, double(std::fabs(value)));
        T read;
        if constexpr (std::is_same_v<T, float>)
            read = std::strtof(buffer, nullptr);
        else
            read = std::strtod(buffer, nullptr);
        if (read == std::fabs(value)) break;
    }
    // buffer is "d[.ddd]e±XX": the digits without the point, and the exponent.
    std::string text(buffer);
    size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = std::atoi(text.c_str() + e + 1);
    int count = int(digits.size());

    int magnitude = std::abs(exponent);
    std::string scientific = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") +
                             (exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") +
                             std::to_string(magnitude);
    std::string fixed;
    // With digits "905" and exponent 1 the point falls inside them, giving "90.5". With "1" and
    // exponent -3, two zeros go in front, giving "0.001".
    if (exponent >= count - 1) {
        // A whole number is written with all its digits, exact, as to_chars does.
        std::snprintf(buffer, sizeof buffer, "%.0f", double(std::fabs(value)));
        fixed = buffer;
    } else if (exponent >= 0)
        fixed = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    else
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    // A tie goes to fixed: 10000 stays "10000", as long as "1e+04", while 100000 becomes the
    // shorter "1e+05".
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace

std::string FloatText(float value) {
    return ShortestText(value);
}

std::string DoubleText(double value) {
    return ShortestText(value);
}

namespace detail {

std::string FloatTextByPrintf(float value) {
    return ByPrintf(value);
}

std::string FloatTextByPrintf(double value) {
    return ByPrintf(value);
}

namespace {

template <class T>
std::from_chars_result ByStrtod(const char* first, const char* last, T& value) {
    // strtod needs a terminating zero, which the caller's range may lack, so it works on a copy.
    std::string text(first, last);
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    // strtod itself would skip blanks and accept a plus, so both are refused here, also after a
    // minus. Empty text and a lone "-" end here too.
    if (at >= text.size() || text[at] == '+' || std::isspace(static_cast<unsigned char>(text[at])))
        return {first, std::errc::invalid_argument};
    if (text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        text.resize(at + 1);  // from_chars reads no prefix: "0x1p3" is 0 followed by "x1p3"
    char* end = nullptr;
    errno = 0;
    T read;
    if constexpr (std::is_same_v<T, float>)
        read = std::strtof(text.c_str(), &end);
    else
        read = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // ERANGE may also be set for tiny results that are still usable, so only infinity or zero
    // counts as out of range. "1e999" is consumed whole, and value stays unchanged.
    if (errno == ERANGE && (std::isinf(read) || read == T(0)))
        return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc()};
}

}  // namespace

std::from_chars_result FloatFromCharsByStrtod(const char* first, const char* last, float& value) {
    return ByStrtod(first, last, value);
}

std::from_chars_result FloatFromCharsByStrtod(const char* first, const char* last, double& value) {
    return ByStrtod(first, last, value);
}

}  // namespace detail

}  // namespace engine
