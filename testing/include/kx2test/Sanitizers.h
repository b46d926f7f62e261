// Whether the test runs under a sanitizer whose allocator changes what resident memory measures:
// the address sanitizer keeps freed blocks in a quarantine and pads every block, the thread
// sanitizer keeps shadow memory for every byte the program touches.
#pragma once

// GCC names a sanitizer by a macro of its own, clang by a feature test that GCC 12 lacks.
#if defined(__has_feature)
#define KX2TEST_HAS_FEATURE(feature) __has_feature(feature)
#else
#define KX2TEST_HAS_FEATURE(feature) 0
#endif

namespace kx2test {

constexpr bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || KX2TEST_HAS_FEATURE(address_sanitizer)
  return true;
#else
  return false;
#endif
}

constexpr bool UnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__) || KX2TEST_HAS_FEATURE(thread_sanitizer)
  return true;
#else
  return false;
#endif
}

}  // namespace kx2test
