/*
 * Runs the current gtest case again in a child process, builds full paths into the binary folder,
 * finds a loopback port with no listener, and loads and frees modules by full path. RunsInParent
 * must be a test's first call: the parent checks the child and gets true, while the child gets
 * false and runs the body. A Module owns its handle unless borrowed, and Free clears the handle,
 * so the destructor's later call does nothing.
 */
#include "module_loading.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <kx2/PathMap.h>

namespace loading {

// The child is given the name Suite.Test, so it runs this one test only.
bool RunsInParent(const kx2test::Environment& environment, int timeoutMs) {
  if (kx2test::InChild()) return false;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const kx2test::ChildResult child = kx2test::RunInChild(name, environment, timeoutMs);
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_TRUE(child.Passed()) << child.output;
  return true;
}

// A non-empty KX2_BIN_DIR in the environment wins over the built-in folder. With it set to /opt/b,
// "libQuel.so" becomes /opt/b/libQuel.so in Windows form.
std::u16string BinPath(const std::string& file) {
  const char* bin = std::getenv("KX2_BIN_DIR");
  return kx2::ToWindowsPath(std::string(bin && *bin ? bin : KX2_BIN_DIR) + "/" + file);
}

// Binding to port 0 lets the system pick a free port, and getsockname reads it back. The socket is
// closed before returning, so nothing listens there. Any failure returns 0.
int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

Module::Module(const std::string& file) : handle_(LoadLibraryW(BinPath(file).c_str())) {}

// The handle is cleared even when borrowed, so afterwards the object converts to false and Export
// returns null.
void Module::Free() {
  if (handle_ && owned_) FreeLibrary(handle_);
  handle_ = nullptr;
}

}  // namespace loading
