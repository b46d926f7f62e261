// Opening a skin package as a module or a folder, and reading its texts and images.
#include "ornatex/core/skin_manager.h"
#include "ornatex/schema/resource_file.h"

#include <cstring>
#include <memory>

#include <kx2/ByteOrder.h>
#include <kx2/Utf.h>
#include <kx2/Utf8Decode.h>
#include <win/fileapi.h>
#include <win/module.h>
#include <win/nls.h>
#include <win/resource.h>

#include "ornatex/draw/draw_helpers.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_image.h"
#include "ornatex/schema/skin_loader.h"

namespace {

// The resource type under which a module package stores its text files.
constexpr const char16_t* kTextFile = u"TEXTFILE";
// The limit is 16 MiB; folder INI files larger than this are refused.
constexpr ULONGLONG kMaxIniFile = 16u << 20;

// The file's bytes when it is a file (not a folder) and not too large; left unfilled
// until read, as the file fills them.
bool ReadFileBytes(const std::u16string& path, std::unique_ptr<uint8_t[]>* out, size_t* count) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  CStdioFile file;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary)) return false;
  const ULONGLONG size = file.GetLength();
  // The buffer gets one extra byte, so even an empty file leaves a non-null buffer, and an empty
  // file succeeds without calling Read.
  if (size > kMaxIniFile) return false;
  *count = static_cast<size_t>(size);
  *out = std::make_unique_for_overwrite<uint8_t[]>(*count + 1);
  return *count == 0 || file.Read(out->get(), static_cast<UINT>(*count)) == *count;
}

bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string_view Bytes(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// How a folder INI's bytes are text: UTF-16LE after its byte-order mark, UTF-8 after its
// mark or when valid, else code page 1252; `start` is where the text begins.
enum TextForm { kUtf16 = 1, kUtf8, kCp1252 };

// Only the little-endian UTF-16 mark is recognised. For example, bytes beginning EF BB BF start at
// 3, and plain ASCII with no mark passes the UTF-8 check and is treated as UTF-8.
TextForm FormOf(const uint8_t* p, size_t n, size_t* start) {
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    *start = 2;
    return kUtf16;
  }
  *start = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
  return kx2::IsWellFormedUtf8(Bytes(p + *start, n - *start)) ? kUtf8 : kCp1252;
}

// Bytes of one form as UTF-16 (UTF-16 bytes in whole units).
void DecodeBytes(TextForm form, const uint8_t* p, size_t n, std::u16string* out) {
  out->clear();
  if (form == kUtf16) {
    // A trailing odd byte is dropped: 5 bytes give 2 units.
    out->resize(n / 2);
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = static_cast<char16_t>(kx2::LoadLe16(p + 2 * i));
  } else if (form == kUtf8) {
    // ASCII, the usual line, unit for byte; anything else through the full decoder.
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
      // At the first byte of 0x80 or above, the partial result is discarded and the whole span is
      // decoded again from its start.
      if (p[i] >= 0x80) {
        out->clear();
        kx2::AppendUtf8AsUtf16(*out, Bytes(p, n));
        return;
      }
      (*out)[i] = p[i];
    }
  } else if (n > 0) {
    const char* data = reinterpret_cast<const char*>(p);
    const int length = static_cast<int>(n);
    const int units = MultiByteToWideChar(1252, 0, data, length, nullptr, 0);
    // If the conversion fails, the output is left empty.
    if (units <= 0) return;
    out->resize(static_cast<size_t>(units));
    MultiByteToWideChar(1252, 0, data, length, out->data(), units);
  }
}

// A module package must be a resource container: anything else (a library among them)
// is not opened at all.
bool IsResourceContainer(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char magic[4] = {};
  DWORD got = 0;
  // A file shorter than four bytes, or one whose first four bytes differ from the signature, is
  // rejected.
  const bool ok = ReadFile(file, magic, 4, &got, nullptr) && got == 4 && std::memcmp(magic, "KX2R", 4) == 0;
  CloseHandle(file);
  return ok;
}

// A resource's UTF-16 text: its size rounded down to whole units, a leading mark skipped.
bool ResourceText(HMODULE module, const std::u16string& name, std::u16string* out) {
  HRSRC resource = FindResourceW(module, name.c_str(), kTextFile);
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!bytes) return false;
  // An odd trailing byte of the resource is ignored.
  const size_t units = SizeofResource(module, resource) / 2;
  out->assign(units, u'\0');
  for (size_t i = 0; i < units; ++i) (*out)[i] = static_cast<char16_t>(kx2::LoadLe16(bytes + 2 * i));
  if (!out->empty() && (*out)[0] == 0xFEFF) out->erase(0, 1);
  return true;
}

// A file name inside the package: no climbing out of it.
bool StaysInside(std::u16string_view name) {
  // This rejects empty names, rooted names, drive-letter names, names containing "${", and any
  // path component that is exactly "..". A name such as "a..b.bmp" is still allowed.
  if (name.empty() || name[0] == u'\\' || name[0] == u'/') return false;
  if (name.size() >= 2 && name[1] == u':') return false;
  if (name.find(u"${") != std::u16string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t cut = name.find_first_of(u"\\/", start);
    const std::u16string_view part = name.substr(start, cut == std::u16string_view::npos ? cut : cut - start);
    if (part == u"..") return false;
    if (cut == std::u16string_view::npos) return true;
    start = cut + 1;
  }
}

}  // namespace

// Decodes a whole byte buffer with the same mark and encoding detection that folder INIs use; the
// mark itself is not included in the text.
std::u16string KtkDecodeSkinText(const std::vector<uint8_t>& bytes) {
  size_t start = 0;
  const TextForm form = FormOf(bytes.data(), bytes.size(), &start);
  std::u16string text;
  DecodeBytes(form, bytes.data() + start, bytes.size() - start, &text);
  return text;
}

// Example: "Images\Button.bmp" becomes "Images_Button_bmp". Forward slashes are left unchanged.
std::u16string KtkSkinResourceName(std::u16string_view fileName) {
  std::u16string name(fileName);
  for (char16_t& c : name)
    if (c == u'.' || c == u'\\') c = u'_';
  return name;
}

// A null manager falls back to the global skin manager.
CKtkSkinManagerResourceFile::CKtkSkinManagerResourceFile(CKtkSkinManager* manager)
    : m_pManager(manager ? manager : KtkSkinManager()) {}

void CKtkSkinManagerResourceFile::Close() {
  if (m_hModule) FreeLibrary(m_hModule);
  m_hModule = nullptr;
  folderForm_ = false;
  bytes_.reset();
  byteCount_ = 0;
  text_.clear();
  position_ = 0;
}

BOOL CKtkSkinManagerResourceFile::Open(LPCWSTR packagePath, LPCWSTR iniName) {
  // Open always begins with Close, so a reader can be reopened without leftover state from a
  // previous package.
  Close();
  m_path = packagePath ? packagePath : u"";
  m_iniName = iniName ? iniName : u"";
  if (m_path.empty()) return 0;
  // The folder form is tried first: it is chosen when the package path joined with the INI name is
  // an existing file. Otherwise the package is opened as a module.
  if (!m_iniName.empty()) {
    const std::u16string iniPath = m_path + u"\\" + m_iniName;
    if (IsFile(iniPath)) {
      if (!ReadFileBytes(iniPath, &bytes_, &byteCount_)) {
        Close();
        return 0;
      }
      // position_ starts just past any byte-order mark, and from here on it counts bytes.
      byteForm_ = FormOf(bytes_.get(), byteCount_, &position_);
      folderForm_ = true;
      return 1;
    }
  }
  // The signature is checked before LoadLibraryExW, so a file that is not a resource container is
  // never mapped.
  if (!IsResourceContainer(m_path)) return 0;
  m_hModule = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m_hModule) return 0;
  // With no INI name given, the name is taken from the package's THEMES_INI text.
  if (m_iniName.empty()) m_iniName = GetDefaultIniName();
  if (m_iniName.empty() || !ResourceText(m_hModule, KtkSkinResourceName(m_iniName), &text_)) {
    text_.clear();
    return 0;
  }
  return 1;
}

std::u16string CKtkSkinManagerResourceFile::GetDefaultIniName() const {
  std::u16string themes;
  // Only the first "[File." marker is used: a THEMES_INI text containing "[File.Normal]" gives
  // "Normal_ini".
  if (!m_hModule || !ResourceText(m_hModule, u"THEMES_INI", &themes)) return u"";
  static const std::u16string kMarker = u"[File.";
  const size_t at = themes.find(kMarker);
  if (at == std::u16string::npos) return u"";
  const size_t start = at + kMarker.size();
  const size_t end = themes.find(u']', start);
  if (end == std::u16string::npos) return u"";  // a marker without its bracket names nothing
  return themes.substr(start, end - start) + u"_ini";
}

BOOL CKtkSkinManagerResourceFile::ReadFolderLine(std::u16string& line) {
  // Line ends and the zero unit are found in the bytes: in UTF-8 and code page 1252 they
  // are single bytes that no other character contains.
  const uint8_t* p = bytes_.get();
  const size_t unit = byteForm_ == kUtf16 ? 2 : 1;
  auto at = [&](size_t i) -> char16_t { return unit == 2 ? static_cast<char16_t>(kx2::LoadLe16(p + i)) : p[i]; };
  // Example: a 9-byte UTF-16 file with a 2-byte mark has (9 - 2) % 2 = 1 stray byte, so the text
  // ends at byte 8.
  const size_t end = byteCount_ - (byteCount_ - position_) % unit;  // whole units only
  if (position_ >= end) return 0;
  size_t stop = position_;
  // Any byte above '\r' can be none of CR, LF or zero, so most bytes need only that one
  // comparison.
  if (unit == 1) {
    while (stop < end && (p[stop] > u'\r' || (p[stop] != u'\r' && p[stop] != u'\n' && p[stop] != 0))) ++stop;
  } else {
    while (stop < end && at(stop) != u'\r' && at(stop) != u'\n' && at(stop) != 0) stop += unit;
  }
  // Only the line's own bytes are decoded, so each line gets its UTF-8 or code page 1252 treatment
  // separately.
  DecodeBytes(static_cast<TextForm>(byteForm_), p + position_, stop - position_, &line);
  // Everything after a zero unit is ignored; an empty line just before it counts as the end of the
  // text rather than as a line.
  if (stop < end && at(stop) == 0) {
    position_ = end;  // the text ends at a zero unit
    return line.empty() ? 0 : 1;
  }
  position_ = stop;
  // CR LF is consumed as a single line end, and a lone CR or lone LF also ends a line.
  if (position_ < end && at(position_) == u'\r') {
    position_ += unit;
    if (position_ < end && at(position_) == u'\n') position_ += unit;
  } else if (position_ < end && at(position_) == u'\n') {
    position_ += unit;
  }
  return 1;
}

BOOL CKtkSkinManagerResourceFile::ReadLine(std::u16string& line) {
  // In module form position_ counts units of the decoded text_, whereas in folder form it counts
  // bytes of bytes_.
  if (folderForm_) return ReadFolderLine(line);
  line.clear();
  if (position_ >= text_.size()) return 0;
  size_t end = position_;
  while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n' && text_[end] != 0) ++end;
  line.assign(text_, position_, end - position_);
  if (end < text_.size() && text_[end] == 0) {
    position_ = text_.size();  // the text ends at a zero unit
    return line.empty() ? 0 : 1;
  }
  position_ = end;
  if (position_ < text_.size() && text_[position_] == u'\r') {
    ++position_;
    if (position_ < text_.size() && text_[position_] == u'\n') ++position_;
  } else if (position_ < text_.size() && text_[position_] == u'\n') {
    ++position_;
  }
  return 1;
}

// Returns an image the caller must delete, or nullptr when the name is empty, no package is open,
// the name fails the folder checks, or the image fails to load.
CKtkSkinImage* CKtkSkinManagerResourceFile::LoadSkinImage(LPCWSTR fileName) {
  if (!fileName || !*fileName || (!folderForm_ && !m_hModule)) return nullptr;
  auto image = std::make_unique<CKtkSkinImage>();
  BOOL loaded = 0;
  if (folderForm_) {
    if (!StaysInside(fileName)) return nullptr;
    const std::u16string path = m_path + u"\\" + fileName;
    if (!IsFile(path)) return nullptr;
    loaded = image->LoadFromFile(path.c_str());
  } else {
    loaded = image->LoadFromResource(m_hModule, KtkSkinResourceName(fileName).c_str());
  }
  if (!loaded) return nullptr;
  // The manager is attached only to an image that loaded successfully.
  image->m_pManager = m_pManager;
  return image.release();
}

CKtkSkinManagerSchema* CKtkSkinManagerResourceFile::CreateSchema() {
  // Only an allocation failure is turned into nullptr; any other exception propagates to the
  // caller.
  try {
    return new CKtkSkinManagerSchema(this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Returns nullptr when the image loads. In folder form an unsafe path or a missing file is
// reported before any load is attempted; the loaded image is discarded either way.
const char* CKtkSkinManagerResourceFile::ImageProblem(LPCWSTR fileName) {
  if (folderForm_ && fileName && *fileName) {
    if (!StaysInside(fileName)) return "an image name that leaves the skin's folder";
    if (!IsFile(m_path + u"\\" + fileName)) return "a missing image";
  }
  std::unique_ptr<CKtkSkinImage> image(LoadSkinImage(fileName));
  if (image) return nullptr;
  return folderForm_ ? "an image that cannot be decoded" : "a missing or undecodable image";
}

namespace {

// Each image name once, in line order: those that cannot be loaded are reported.
void CheckImages(CKtkSkinManagerResourceFile& reader, const std::vector<KtkSkinImageName>& names,
                 std::vector<KtkSkinLoadError>* errors) {
  // Names are compared case-insensitively, and only names of equal length are compared, so
  // CompareNoCaseW never reads past either name. A repeated name is skipped, so each error carries
  // the line of that name's first use.
  std::vector<std::u16string> seen;
  for (const KtkSkinImageName& image : names) {
    bool again = false;
    for (const std::u16string& name : seen)
      again |= name.size() == image.name.size() && CompareNoCaseW(name.c_str(), image.name.c_str(), name.size()) == 0;
    if (again) continue;
    seen.push_back(image.name);
    if (const char* problem = reader.ImageProblem(image.name.c_str()))
      errors->push_back(KtkSkinLoadError{image.line, problem, kx2::Utf16ToUtf8(image.name)});
  }
}

}  // namespace

CKtkSkinManagerSchema* KtkLoadSkinSchema(CKtkSkinManagerResourceFile& reader, std::vector<KtkSkinLoadError>* errors,
                                         int* validSections) {
  // A reader that has not been opened successfully yields no schema.
  if (!reader.IsFolderForm() && !reader.m_hModule) return nullptr;
  CKtkSkinManagerSchema* schema = reader.CreateSchema();
  if (!schema) return nullptr;
  CKtkSkinPropertyLoader loader(*schema);
  // Every line is fed to the loader in order, and the returned schema belongs to the caller.
  for (std::u16string line; reader.ReadLine(line);) loader.LoadLine(line);
  if (validSections) *validSections = loader.ValidSections();
  // Errors are appended to whatever the vector already holds. Images are checked only when the
  // caller asks for errors.
  if (errors) {
    errors->insert(errors->end(), loader.Errors().begin(), loader.Errors().end());
    CheckImages(reader, loader.ImageNames(), errors);
  }
  return schema;
}
