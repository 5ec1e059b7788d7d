// The coroutine library types, under one name on every toolchain. The standard header where
// the C++ library has it; the browser build's libc++ (emscripten 3.1.6) still keeps them in
// <experimental/coroutine>, in std::experimental, which is where its compiler looks for them.
// Code that writes coroutines includes this header, never the library's own.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
