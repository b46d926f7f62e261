// Whether the test runs under a sanitizer whose allocator changes what resident memory measures:
// the address sanitizer keeps freed blocks in a quarantine and pads every block, the thread
// sanitizer keeps shadow memory for every byte the program touches.
#pragma once

namespace kx2test {

constexpr bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

constexpr bool UnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace kx2test
