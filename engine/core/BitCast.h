// std::bit_cast, with a stand-in for the browser build's C++ library (emscripten 3.1.6's
// libc++), which lacks it: the same bits through memcpy. The stand-in is built everywhere, so
// the desktop tests hold it to the library's.
#pragma once

#include <cstring>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

namespace engine {

namespace detail {
template <class To, class From>
To BitCastByCopy(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
}  // namespace detail

/// The object representation of `from` read as a `To` of the same size.
template <class To, class From>
To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return detail::BitCastByCopy<To>(from);
#endif
}

}  // namespace engine
