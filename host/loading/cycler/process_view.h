// What this process has mapped and holds resident, read from /proc/self: shared by the load
// tests and the host that loads the modules without the platform (module_cycles.cpp).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace loading {

// Whether a file of that name is mapped in this process.
inline bool Mapped(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string tail = "/" + file;
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return true;
  return false;
}

// Resident memory of this process in KiB.
inline long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace loading
