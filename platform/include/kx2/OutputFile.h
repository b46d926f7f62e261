// Writing a file a person named as an output. What stands at the path decides how: a
// regular file (or nothing yet) is written under a temporary name beside it and renamed over
// it once complete, so that a reader never sees half of it and a failure leaves the old one;
// a symbolic link is followed to what it names; a device or a pipe is written straight
// through, never replaced. Anything else (a folder, a socket) is refused and left untouched.
#pragma once

#include <cstdio>
#include <string>

#include "win/types.h"

namespace kx2 {

class KX2_API OutputFile {
 public:
  // What a path names once its symbolic links are followed.
  enum class Kind {
    kAbsent,    // nothing yet, in a folder that exists
    kRegular,   // a regular file
    kStream,    // a character or block device, or a pipe
    kNoFolder,  // nothing, and the folder it would go in does not exist (or is no folder)
    kOther,     // a folder or a socket, or links that lead nowhere (a loop)
  };
  // The kind, and in `resolved` (when given) the path its links lead to.
  static Kind KindOf(const std::string& posixPath, std::string* resolved = nullptr);

  // Opens the output (a pipe waits for its reader). IsOpen() is false with the thread's last
  // error set when the path can take no file: ERROR_PATH_NOT_FOUND for a missing folder,
  // ERROR_ACCESS_DENIED for a folder, a socket or a file that may not be written.
  explicit OutputFile(const std::string& posixPath);
  // Without a successful Commit the temporary file is removed and the target left as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Where the bytes go until Commit; null when not open.
  FILE* Stream() const { return file_; }
  // True when the target is a device or a pipe, written as the bytes come.
  bool WritesThrough() const { return temporary_.empty() && file_ != nullptr; }
  // Flushes and closes the stream and, for a file, renames it into place. FALSE with the
  // thread's last error set (ERROR_DISK_FULL, ERROR_WRITE_FAULT ...) when any byte failed.
  [[nodiscard]] bool Commit();

 private:
  FILE* file_ = nullptr;
  std::string target_;     // the path the links lead to
  std::string temporary_;  // empty when written through
};

}  // namespace kx2
