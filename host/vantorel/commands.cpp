// What each vantorel command does, from its arguments to its printed output.
#include "commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <basalt/error.h>
#include <kx2/MessageBoxSink.h>
#include <kx2/PathMap.h>
#include <kx2/ProcessHeap.h>
#include <kx2/Utf.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

#include "plugin.h"
#include "usage.h"

namespace vantorel::cli {
namespace {

// Whether the bytes are UTF-8 (a sequence cut at their end counts as whole).
bool IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0) return false;
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// A fixed-size text field of the record, read up to its terminator or its end.
template <size_t N>
std::string Field(const WCHAR (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n]) ++n;
  return PrintableUtf8(std::u16string_view(text, n));
}

void Print(const Value& value, bool json) { std::cout << (json ? FormatJson(value) : FormatTree(value)); }

// What the thread's error record says about the last failure, or an empty text.
std::string ErrorRecordText() {
  Basalt::Error::tagKx2ErrorBuf buf{};
  Basalt::Error::BaseError::_StoreError(&buf);
  if (buf.code == 0) return {};
  std::u16string text;
  for (size_t i = 0; i < Basalt::Error::kErrorTextUnits && buf.text[i]; ++i) text += buf.text[i];
  const bool hasText = buf.kind == Basalt::Error::kErrorKindText && !text.empty();
  // A free message is its text, whole (a description holds at most 259 units of it).
  if (buf.code == Basalt::Error::kErrorMessage && hasText) return PrintableUtf8(text);
  Basalt::Error::tagKx2ErrorDetail detail{};
  if (Basalt::Error::BaseError::_GetErrorDetail(&detail) && detail.description[0]) return Field(detail.description);
  // A code no module describes, left with a message beside it. (A file error's text is a
  // detail code and a name, which its description already gave.)
  if (hasText && buf.code != Basalt::Error::kErrorFile) return PrintableUtf8(text);
  return "error " + Hex(buf.code);
}

// The file as the importers see it: an absolute Windows path (they cut paths at "\").
bool WindowsPathOf(const std::string& file, std::u16string* out) {
  char resolved[PATH_MAX];
  if (!realpath(file.c_str(), resolved)) return false;
  *out = kx2::ToWindowsPath(resolved);
  return true;
}

// What the file's first bytes say it is, for a refusal: the name a map of that kind takes, or
// the declaration its text lacks. Empty when the bytes say nothing more.
std::string Hint(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const std::string extension = std::filesystem::path(file).extension().string();
  if (head.rfind("PK\x03\x04", 0) == 0) {
    if (extension == ".xmind" || extension == ".mmap") return {};
    return "it is a zip package, as XMind (.xmind) and MindManager (.mmap) maps are: name it .xmind or .mmap";
  }
  const size_t start = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const size_t first = head.find_first_not_of(" \t\r\n", start);
  if (first == std::string::npos || head[first] != '<') return {};
  const size_t declarationEnd = head.rfind("<?xml", first) == first ? head.find("?>", first) : std::string::npos;
  const bool declaresEncoding = declarationEnd != std::string::npos &&
                                head.substr(first, declarationEnd - first).find("encoding") != std::string::npos;
  if (!declaresEncoding && !IsUtf8(head)) {
    return "its text is not UTF-8 and it declares no encoding: begin it with "
           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> (or the encoding it is written in)";
  }
  if (head.find("<map") != std::string::npos && extension != ".mm")
    return "it looks like a FreeMind map (XML with <map>): name it .mm";
  return {};
}

// The boxes the plug-in shows while it reads a map, said once on standard error: vantorel
// reports a refusal in its own line, so a box saying the same is not repeated beside it.
// Boxes with anything else to say are relayed when the import is over.
class PluginBoxes {
 public:
  PluginBoxes() {
    kx2::SetMessageBoxEcho(false);
    (void)kx2::TakeMessageBoxes();
  }
  ~PluginBoxes() {
    for (const auto& box : kx2::TakeMessageBoxes()) {
      const std::string text = PrintableUtf8(box.text);
      if (!said_.empty() && said_.find(text) != std::string::npos) continue;
      std::cerr << "vantorel: " << PrintableUtf8(box.caption) << ": " << text << "\n";
    }
    kx2::SetMessageBoxEcho(true);
  }
  PluginBoxes(const PluginBoxes&) = delete;
  PluginBoxes& operator=(const PluginBoxes&) = delete;
  // Writes vantorel's own line about `file`.
  void Refuse(const std::string& file, const std::string& line) {
    said_ = line;
    std::cerr << "vantorel: " << file << ": " << line << "\n";
  }

 private:
  std::string said_;
};

}  // namespace

bool CheckNothingLeft(const CensusReport& before) {
  const CensusReport after = TakeCensus();
  bool clean = true;
  if (after.liveObjects > before.liveObjects) {
    std::cerr << "vantorel: the plug-in left " << after.liveObjects - before.liveObjects << " host objects alive:";
    for (const auto& kind : after.liveKinds) std::cerr << " " << kind << ";";
    std::cerr << "\n";
    clean = false;
  }
  if (after.liveFileKeys > before.liveFileKeys) {
    std::cerr << "vantorel: the plug-in kept " << after.liveFileKeys - before.liveFileKeys << " file store keys\n";
    clean = false;
  }
  if (after.extraReleases > before.extraReleases) {
    std::cerr << "vantorel: the plug-in released host objects " << after.extraReleases - before.extraReleases
              << " times more than it referenced them\n";
    clean = false;
  }
  return clean;
}

int ListFilters(bool json) {
  ImportPlugin plugin;
  std::string error;
  if (!plugin.Load(&error)) {
    std::cerr << "vantorel: " << error << "\n";
    return 2;
  }
  Value filters = Value::MakeArray();
  CFilterLibraryItem* cursor = plugin.foundFilter();
  while (cursor) {
    FilterInfo info{};
    info.size = sizeof info;
    plugin.iteratorFilter(&cursor, &info);
    Value f = Value::MakeObject();
    f.Set("name", Field(info.name));
    f.Set("id", Hex(info.filterId));
    f.Set("format", Hex(info.formatCode));
    f.Set("flags", static_cast<int64_t>(info.flags));
    f.Set("description", Field(info.description));
    f.Set("extension-stem", Field(info.extensionStem));
    f.Set("text", Field(info.text));
    f.Set("short-text", Field(info.shortText));
    filters.Push(std::move(f));
  }
  Value root = Value::MakeObject();
  root.Set("filters", std::move(filters));
  Print(root, json);
  return 0;
}

int ImportIntoDocument(const ImportRequest& request, ImportPlugin& plugin, std::u16string* path, std::u16string* filter,
                       CensusReport* census) {
  if (!WindowsPathOf(request.file, path)) {
    std::cerr << "vantorel: " << request.file << ": no such file\n";
    return 2;
  }
  std::string error;
  if (!plugin.Load(&error)) {
    std::cerr << "vantorel: " << error << "\n";
    return 2;
  }
  // One empty document that may receive the import, as the host offers it. From here on
  // the host counts what the plug-in takes and gives back.
  VtlGetApplication();
  SetQuarantine(true);
  *census = TakeCensus();
  OpenDocument(true);

  PluginBoxes boxes;
  std::vector<std::u16string> names;
  if (!request.filterName.empty())
    names.push_back(kx2::Utf8ToUtf16(request.filterName));
  else
    names = {u"FREEMIND", u"MINDMANAGER", u"XMIND"};
  std::u16string chosen;
  // A filter that claims the file by its name but cannot read it says why; that cause,
  // not "no filter", is what the user needs.
  std::string refusal;
  for (const auto& name : names) {
    Basalt::Error::BaseError::_ClearError();
    if (plugin.discoveryFilter(path->c_str(), name.c_str())) {
      chosen = name;
      break;
    }
    if (refusal.empty()) refusal = ErrorRecordText();
  }
  if (chosen.empty()) {
    const std::string& text = refusal;
    const std::string hint = Hint(request.file);
    boxes.Refuse(request.file, (text.empty() ? (request.filterName.empty()
                                                    ? "no filter reads this file"
                                                    : "filter " + request.filterName + " does not read this file")
                                             : text) +
                                   (hint.empty() ? "" : "; " + hint));
    CloseAllDocuments();
    return 1;
  }

  Basalt::Error::BaseError::_ClearError();
  const int result = plugin.importExportEx(1, DocumentManager(), path->c_str(), chosen.c_str(), 0);
  if (result == 0) {
    std::string text = ErrorRecordText();
    const std::string hint = Hint(request.file);
    boxes.Refuse(request.file, (text.empty() ? "filter " + PrintableUtf8(chosen) + ": import returned 0" : text) +
                                   (hint.empty() ? "" : "; " + hint));
    CloseAllDocuments();
    return 1;
  }
  *filter = chosen;
  return 0;
}

// The host model, the parsed XML and the description together take about ten times the
// map's file; the process ends after one import, so its heap is laid out for that at once.
void PrepareHeapForMap(const std::string& file) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(file, error);
  if (error) return;
  constexpr uintmax_t kFixed = uintmax_t{8} << 20;
  constexpr uintmax_t kPerFileByte = 12;
  Kx2PrepareHeapForGrowth(static_cast<SIZE_T>(kFixed + bytes * kPerFileByte));
}

int ImportMap(const ImportRequest& request) {
  PrepareHeapForMap(request.file);
  ImportPlugin plugin;
  std::u16string path, chosen;
  CensusReport census;
  if (const int code = ImportIntoDocument(request, plugin, &path, &chosen, &census)) return code;
  DescribeOptions options;
  options.mapFolder = path.substr(0, path.rfind(u'\\') + 1);
  Value head = Value::MakeObject();
  head.Set("filter", PrintableUtf8(chosen));
  WriteDocuments(options, head, request.json, std::cout);
  CloseAllDocuments();
  return CheckNothingLeft(census) ? 0 : 3;
}

int RunImportCommand(int argc, char** argv) {
  const std::string command = argv[1];
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp(command);
  ImportRequest request;
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    if (arg == "--json") {
      request.json = true;
    } else if (arg == "--filter" && command == "import") {
      (void)args.ValueOf(arg, "a filter name (see vantorel filters)", &request.filterName);
    } else if (!arg.empty() && arg[0] == '-') {
      args.mistake = "no option " + arg;
    } else if (command == "filters") {
      args.mistake = "filters takes no file ('" + arg + "')";
    } else if (request.file.empty()) {
      request.file = arg;
    } else {
      args.mistake = "a second map '" + arg + "': import reads one";
    }
  }
  if (args.mistake.empty() && command == "import" && request.file.empty()) args.mistake = "no map file given";
  if (!args.mistake.empty()) return Mistake(command, args.mistake);
  return command == "filters" ? ListFilters(request.json) : ImportMap(request);
}

}  // namespace vantorel::cli
