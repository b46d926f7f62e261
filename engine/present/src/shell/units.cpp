// Conversions between the engine's units, clamped so a large value never overflows.
#include <plastrum/present/shell/units.h>

#include <cmath>
#include <limits>

namespace Present {
namespace {

// Both limits are exactly representable as doubles, so the comparisons below are exact.
constexpr double kMax = static_cast<double>(std::numeric_limits<int32_t>::max());
constexpr double kMin = static_cast<double>(std::numeric_limits<int32_t>::min());

// NaN becomes 0 and values beyond the range clamp to its ends; otherwise the cast is a plain
// conversion.
int32_t Saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

// Truncates toward zero, so -2.7 gives -2.
int32_t SaturateTruncate(double value) { return Saturate(std::trunc(value)); }

// nearbyint rounds halves to even in the default rounding mode.
int32_t SaturateRound(double value) { return Saturate(std::nearbyint(value)); }

// 7200 hundredths of a point make an inch and 914400 EMU make an inch, so 100 gives 12700.
float HostToEmu(int32_t hundredthsOfPoint) {
  const float inches = static_cast<float>(static_cast<double>(hundredthsOfPoint) / 7200.0);
  return inches * 914400.0f;
}

// Truncated, so 12700 EMU gives 100 and a fraction just below it gives 99.
int32_t EmuToHost(float emu) {
  const float inches = emu / 914400.0f;
  const float host = inches * 7200.0f;
  return SaturateTruncate(host);
}

// Example: 7200 at a scale of 96 gives 96 pixels. The product is narrowed to float before
// rounding.
int32_t HostToPixel(int32_t hundredthsOfPoint, float scale) {
  const float pixels = static_cast<float>(static_cast<double>(hundredthsOfPoint) * scale / 7200.0);
  return SaturateRound(pixels);
}

int32_t PixelToHost(int32_t pixels, float scale) {
  // A zero scale gives infinity for non-zero pixels, which saturates, and NaN for zero pixels,
  // which becomes 0.
  const float host = static_cast<float>(static_cast<double>(pixels) * 7200.0 / scale);
  return SaturateRound(host);
}

}  // namespace Present
