// Why a package could not be read, as a sentence naming the entry and the position where
// there is one.
#include "foliant/zip/tq_xml_storage.h"

#include <string>

#include <foliant/common/file_kind.h>

#include "foliant/zip/zip_format.h"

namespace {

// std::to_string yields only ASCII digits and a sign, so widening each char to char16_t is exact.
std::u16string Number(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The entry's name as the archive writes it ("/" between folders).
std::u16string EntryName(const ZipFormat& zip, int32_t index) {
  // A negative index, meaning the failure concerns no single entry, or an index past the list
  // gives "?".
  if (index < 0 || static_cast<size_t>(index) >= zip.Entries().size()) return u"?";
  std::u16string name = zip.Entries()[static_cast<size_t>(index)].name;
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  return name;
}

// A negative position means unknown and adds nothing; 1200 gives " at byte 1200".
std::u16string AtByte(int64_t position) { return position >= 0 ? u" at byte " + Number(position) : u""; }

std::u16string Damaged(const std::u16string& entry, const std::u16string& why) {
  return u"the package's entry " + entry + u" is damaged (" + why + u")";
}

}  // namespace

// Only the last recorded failure is described, and kNone gives an empty string.
std::u16string DescribeZipFailure(const ZipFormat& zip) {
  const ZipFailure& f = zip.LastFailure();
  const std::u16string entry = EntryName(zip, f.entry);
  switch (f.kind) {
    case ZipFailure::kNone:
      return {};
    case ZipFailure::kCannotOpen:
      return u"the file cannot be opened (Windows error " + Number(f.detail) + u")";
    case ZipFailure::kNoDirectory:
      // When the file starts with the local header signature, it is taken as a zip that lost its
      // directory; otherwise the head bytes and the length choose the text.
      if (f.head.substr(0, 4) == std::string("PK\x03\x04", 4))
        return u"the package is damaged: its zip directory is missing (the file may be cut short)";
      return foliant::NotAMapText(f.head, f.fileLength);
    case ZipFailure::kZip64:
      return u"the package is a Zip64 archive, which is not supported";
    case ZipFailure::kDamagedDirectory:
      // Records count from 1 here, so entry index 0 reads as record 1.
      return u"the package's zip directory is damaged (record " + Number(f.entry + 1) + AtByte(f.position) + u")";
    case ZipFailure::kEncrypted:
      return u"the package's entry " + entry + u" is encrypted, which is not supported";
    case ZipFailure::kOversized:
      // The shift rounds down to whole megabytes: 5,000,000 bytes shows as 4 MB.
      return u"the package's entry " + entry + u" is too large (" + Number(f.detail >> 20) +
             u" MB; entries of at most " + Number(ZipFormat::kMaxEntrySize >> 20) + u" MB are read)";
    case ZipFailure::kBadLocalHeader:
      return Damaged(entry, u"no valid local header" + AtByte(f.position));
    case ZipFailure::kCutShort:
      return u"the package's entry " + entry + u" is cut short (the file ends" + AtByte(f.position) + u")";
    case ZipFailure::kCorruptData:
      return Damaged(entry, u"its compressed data is corrupt" + AtByte(f.position));
    case ZipFailure::kLongerThanDeclared:
      return Damaged(entry, u"it inflates past its declared size");
    case ZipFailure::kSizeMismatch:
      return Damaged(entry, u"size mismatch");
    case ZipFailure::kChecksum:
      return Damaged(entry, u"checksum mismatch");
    case ZipFailure::kUnsupportedMethod:
      return u"entry " + entry + u" uses compression method " + Number(f.detail) + u", which is not supported";
    case ZipFailure::kTarget:
      return u"the package's entry " + entry + u" could not be written out";
  }
  // Reached only for a kind value outside those listed.
  return {};
}

// FindEntry clears the recorded failure, so this text must be read before the next lookup on the
// same storage.
std::u16string TqXMLStorage::FailureText() const { return DescribeZipFailure(resolver_->Format()); }
