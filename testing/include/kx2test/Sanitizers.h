// Whether the test runs under the address sanitizer, whose allocator keeps freed blocks in a
// quarantine and pads every block, so that resident memory measures the sanitizer, not the code.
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

}  // namespace kx2test
