#pragma once
// The C++20 coroutine names in std. A standard library that ships only <experimental/coroutine>
// (libc++ 13, the browser build's) gets them re-exported into std, where the compiler looks first.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
