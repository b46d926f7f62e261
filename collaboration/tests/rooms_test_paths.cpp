// Kept apart from the packet headers: ACE's and the platform's Windows headers collide.
#include <filesystem>
#include <string>

#include <basalt/path_util.h>

#include "rooms_test_paths.h"

std::filesystem::path CoEditFolder() {
  char16_t expanded[MAX_PATH] = {};
  Basalt::Util::PathUtil::_PathToAbsolute(u"${Temp}\\Taloria\\CoEditTemp", expanded);
  // A Windows path of this machine: the drive letter and colon go, "Z:" being the root.
  const std::u16string path(expanded);
  std::string out;
  for (char16_t c : path.substr(2)) out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
  return out;
}

std::filesystem::path TempFolder() {
  char16_t expanded[MAX_PATH] = {};
  Basalt::Util::PathUtil::_PathToAbsolute(u"${Temp}\\", expanded);
  const std::u16string path(expanded);
  std::string out;
  for (char16_t c : path.substr(2)) out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
  return out;
}
