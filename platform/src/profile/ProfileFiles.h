// Private: profile files as the profile calls read them, each parsed once while it stays
// unchanged.
#pragma once

#include <memory>
#include <string>

#include "profile/IniFile.h"

namespace kx2::profile {

struct ProfileFile {
  // The parsed file; null when there is none to read.
  std::shared_ptr<const IniFile> ini;
  // The path names something other than a regular file (a folder, a FIFO, a device):
  // nothing is read from it, so that a call never waits on it.
  bool notRegular = false;
};

// The file at `path`, parsed. A file kept from an earlier call is handed back while its
// identity, size and times are those it had when it was read; a file changed within the
// last few milliseconds is read again each time, since its times may not move with its
// next change. Safe to call from several threads.
ProfileFile ReadProfileFile(const std::string& path);

}  // namespace kx2::profile
