// KX2_ASSERT: an internal invariant the code relies on (an index into a table, the state a
// state machine is in, a lock the caller must hold), never a check of outside input, which
// is refused with an error instead.
//
// Checked in the sanitizer and fuzz builds (KX2_ASSERTIONS, set by the build), where a
// broken invariant should stop the run at its cause rather than surface later as a
// corrupted picture or map; compiled out of release builds, where the expression is not
// evaluated (it still has to compile, so a check cannot rot).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kx2 {

[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: internal check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kx2

#if defined(KX2_ASSERTIONS) && KX2_ASSERTIONS
#define KX2_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::kx2::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define KX2_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
