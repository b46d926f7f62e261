// What the tests of vantorel render share: running the command, the boxes its --json lists
// and probes of the pictures it writes.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <kx2/ImageCodec.h>
#include <kx2/PathMap.h>

namespace render_probe {

inline const std::string kExamples = std::string(KX2_SOURCE_DIR) + "/examples";

struct RunResult {
  std::string out;
  int code = -1;
};

inline RunResult RunVantorel(const std::string& args) {
  std::string command = "cd '" + kExamples + "' && '" KX2_BIN_DIR "/vantorel' " + args + " 2>&1";
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Contains(const Box& o) const { return o.x >= x && o.y >= y && o.Right() <= Right() && o.Bottom() <= Bottom(); }
};

// The box named `key` ("box" or "text-box") of the topic at `path` in the --json output.
inline bool BoxOf(const std::string& json, const std::string& path, const std::string& key, Box* box) {
  const size_t at = json.find("\"path\": \"" + path + "\"");
  if (at == std::string::npos) return false;
  const size_t end = json.find("\"path\":", at + 1);
  const std::string topic = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
  std::smatch m;
  const std::regex re("\"" + key +
                      "\": \\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
  if (!std::regex_search(topic, m, re)) return false;
  *box = Box{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  return true;
}

// The part of the --json output that describes the topic whose id is `id` ("0/2").
inline std::string TopicJson(const std::string& json, const std::string& id) {
  const size_t at = json.find("\"id\": \"" + id + "\"");
  if (at == std::string::npos) return std::string();
  const size_t end = json.find("\"path\":", at);
  return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every box named `key` in `json`, in order.
inline std::vector<Box> BoxesOf(const std::string& json, const std::string& key) {
  std::vector<Box> boxes;
  const std::regex re("\"" + key +
                      "\": \\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator(); ++it)
    boxes.push_back(Box{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
  return boxes;
}

class Picture {
 public:
  explicit Picture(const std::string& path) {
    ok_ = Kx2DecodeImageFile(kx2::ToWindowsPath(path).c_str(), &image_) != FALSE;
  }
  ~Picture() {
    if (ok_) Kx2FreeDecodedImage(&image_);
  }
  bool ok() const { return ok_; }
  int width() const { return ok_ ? image_.width : 0; }
  int height() const { return ok_ ? image_.height : 0; }
  // 0xRRGGBB, or 0xFFFFFFFF outside the picture.
  uint32_t At(int x, int y) const {
    if (!ok_ || x < 0 || y < 0 || x >= image_.width || y >= image_.height) return 0xFFFFFFFFu;
    const uint8_t* p = image_.pixels + (size_t(y) * image_.width + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // A pixel within `radius` of (x, y) whose channels each lie within `tolerance` of rgb.
  bool Near(int x, int y, int radius, uint32_t rgb, int tolerance = 40) const {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const uint32_t c = At(x + dx, y + dy);
        if (c == 0xFFFFFFFFu) continue;
        bool close = true;
        for (int s = 0; s < 24; s += 8) close &= std::abs(int((c >> s) & 0xFF) - int((rgb >> s) & 0xFF)) <= tolerance;
        if (close) return true;
      }
    return false;
  }
  static bool Ink(uint32_t c) { return ((c >> 16) & 0xFF) < 110 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 110; }

 private:
  Kx2DecodedImage image_{};
  bool ok_ = false;
};

}  // namespace render_probe
