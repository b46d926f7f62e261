// Importing a map of the shared test data (or of the examples) in this process, by the
// importer its extension names, as a test that compares whole descriptions needs it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <foliant/freemind/freemind_import.h>
#include <foliant/mindmanager/mindmanager_import.h>
#include <foliant/xmind/xmind_import.h>
#include <kx2/PathMap.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>

namespace real_map_import {

namespace fs = std::filesystem;

inline fs::path SharedMaps() { return fs::path(KX2_SHARED_DIR) / "testdata" / "maps"; }

// The maps of the shared test data and of the examples, in name order.
inline std::vector<fs::path> MapsAndExamples() {
  std::vector<fs::path> maps;
  std::error_code ec;
  for (const char* sub : {"xmind", "mm", "mmap"})
    for (const auto& entry : fs::directory_iterator(SharedMaps() / sub, ec)) maps.push_back(entry.path());
  for (const auto& entry : fs::directory_iterator(fs::path(KX2_SOURCE_DIR) / "examples", ec)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".xmind" || extension == ".mm" || extension == ".mmap") maps.push_back(entry.path());
  }
  std::sort(maps.begin(), maps.end());
  return maps;
}

// Imports the map into one new document, numbered (with its GUIDs and stored files) as
// in a new process; the options that describe it as vantorel does. A map the importer
// refuses leaves its document empty.
inline vantorel::DescribeOptions ImportMap(const fs::path& map) {
  const std::u16string path = kx2::ToWindowsPath(map.string());
  vantorel::ResetHostCounters();
  vantorel::OpenDocument(true);
  const std::string extension = map.extension().string();
  if (extension == ".mm") {
    FreemindImport importer;
    if (importer.Init() == 1) importer.Import(vantorel::DocumentManager(), path.c_str());
    importer.Cleanup();
  } else if (extension == ".mmap") {
    MindManagerImport importer;
    if (importer.Init() == 1) importer.Import(vantorel::DocumentManager(), path.c_str());
    importer.Close();
  } else {
    XMindImport importer;
    if (importer.Init() == 1) importer.Import(vantorel::DocumentManager(), path.c_str());
    importer.Cleanup();
  }
  vantorel::DescribeOptions options;
  options.mapFolder = kx2::ToWindowsPath(map.parent_path().string()) + u"\\";
  return options;
}

}  // namespace real_map_import
