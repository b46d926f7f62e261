// The peer of an XMind import: libzip inflating the package's "content.xml" (the map the
// import must read) and libxml2 parsing it, for the benchmarks that set the import beside it.
#pragma once

#include <libxml/parser.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace bench {

enum class ContentPeer { kParsed, kNoPackage, kNoEntry, kNotParsed };

// buffer: the entry's bytes, kept from call to call.
inline ContentPeer ReadAndParseContent(const std::filesystem::path& package, std::vector<uint8_t>& buffer) {
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (!archive) return ContentPeer::kNoPackage;
  zip_stat_t st;
  zip_file_t* f = zip_stat(archive, "content.xml", ZIP_FL_NOCASE, &st) == 0
                      ? zip_fopen(archive, "content.xml", ZIP_FL_NOCASE)
                      : nullptr;
  bool read = false;
  if (f) {
    buffer.resize(st.size);
    read = zip_fread(f, buffer.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_fclose(f);
  }
  zip_close(archive);
  if (!read) return ContentPeer::kNoEntry;
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(buffer.size()), nullptr,
                                nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return ContentPeer::kNotParsed;
  xmlFreeDoc(doc);
  return ContentPeer::kParsed;
}

}  // namespace bench
