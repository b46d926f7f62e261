// The middle of a set of timings, the figure the benchmarks compare with their peers: one
// slow round under a loaded machine moves a mean but not the median.
#pragma once

#include <algorithm>
#include <vector>

namespace kx2test {

[[nodiscard]] inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kx2test
