// Values as a MindManager "Document.xml" writes them, and the small XML walks the importer repeats.
#include "mindmanager/mm_values.h"

#include <cmath>
#include <vector>

#include <foliant/time_value.h>
#include <foliant/common/hex_digits.h>
#include <foliant/common/xml_walk.h>
#include <win/crt.h>
#include <win/nls.h>

namespace foliant::mindmanager {
namespace {

// The largest length, in tenths of a millimetre, whose hundredths of a point still fit a
// 32-bit host value.
constexpr double kMaxTenths = 7.0e6;

}  // namespace

// The size test allows only eight characters, and the digit count requires all eight to read as
// hexadecimal digits, so "ffc6c6c" and "ffc6c6cg" both give nullopt.
std::optional<DWORD> ParseArgbColor(std::u16string_view text) {
  if (text.size() != 8) return std::nullopt;
  size_t digits = 0;
  const DWORD value = ReadHexDigits(text, &digits);
  if (digits != 8) return std::nullopt;
  return value;
}

DWORD ColorWord(DWORD argb) { return 0xFF000000u | (argb & 0x00FFFFFFu); }

// Alpha 0xFF gives 0 and alpha 0x00 gives 1000. Alpha 0x80 gives 127 x 1000 / 255 = 498.
LONG TransparencyOf(DWORD argb) { return static_cast<LONG>((255 - (argb >> 24)) * 1000 / 255); }

LONG MillimetresToHundredths(double millimetres) {
  // Tenths let MulDiv scale by 28.3465 in integers. For 10 mm: 100 tenths, MulDiv rounds 28346.5
  // to 28347, and the division by 10 gives 2834. The clamp keeps MulDiv's result, at most
  // 1,984,255,000, within an int.
  double tenths = millimetres * 10;
  if (!std::isfinite(tenths)) tenths = 0;
  if (tenths > kMaxTenths) tenths = kMaxTenths;
  if (tenths < -kMaxTenths) tenths = -kMaxTenths;
  return MulDiv(static_cast<int>(tenths), 283465, 1000) / 10;
}

std::optional<LONG> HundredthsOf(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  const double value = _wtof(std::u16string(text).c_str()) * 100;
  // These bounds keep the cast to LONG defined; "12.5" gives 1250.
  if (!std::isfinite(value) || value > 2.0e9 || value < -2.0e9) return std::nullopt;
  return static_cast<LONG>(value);
}

std::optional<LONG> LengthAttribute(IKX2XMLElement* element, LPCWSTR name) {
  LPCWSTR text = element ? element->GetAttribute(name) : nullptr;
  if (!text || !*text) return std::nullopt;
  const double value = _wtof(text);
  // Non-finite values are refused here, where MillimetresToHundredths would turn them into 0.
  if (!std::isfinite(value)) return std::nullopt;
  return MillimetresToHundredths(value);
}

std::optional<int64_t> ParseDateTime(std::u16string_view text) {
  std::vector<int> numbers;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < u'0' || text[i] > u'9') {
      ++i;
      continue;
    }
    int value = 0, digits = 0;
    // Each run of digits is one number and any other character separates runs, so
    // "2024-03-04T09:00:00" gives 2024, 3, 4, 9, 0, 0. Only nine digits are accumulated, so value
    // cannot overflow, and a longer run or a seventh number ends the parse.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
      if (digits < 9) value = value * 10 + (text[i] - u'0');
    if (digits > 9 || numbers.size() == 6) return std::nullopt;
    numbers.push_back(value);
  }
  if (numbers.size() != 6) return std::nullopt;
  const int year = numbers[0], month = numbers[1], day = numbers[2];
  const int hour = numbers[3], minute = numbers[4], second = numbers[5];
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  // The -1 lets the runtime decide daylight saving; a time it cannot represent comes back as -1.
  const TimeValue time(year, month, day, hour, minute, second, -1);
  if (time.GetTime() == -1) return std::nullopt;
  return time.GetTime();
}

std::optional<bool> ParseFlag(std::u16string_view text) {
  if (text == u"true" || text == u"TRUE") return true;
  if (text == u"false" || text == u"FALSE") return false;
  // "0000" gives false, "0010" true, and "True" or "1x" nullopt.
  if (text.empty() || text.size() > 16) return std::nullopt;
  bool set = false;
  for (char16_t c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    set = set || digit != 0;
  }
  return set;
}

std::u16string PackageEntryOf(std::u16string_view uri) {
  if (const size_t scheme = uri.find(u"://"); scheme != std::u16string_view::npos) uri.remove_prefix(scheme + 3);
  std::u16string entry(uri);
  for (char16_t& c : entry)
    if (c == u'/') c = u'\\';
  const size_t start = entry.find_first_not_of(u'\\');
  return start == std::u16string::npos ? std::u16string() : entry.substr(start);
}

IKX2XMLElement* FindDescendant(IKX2XMLElement* element, std::u16string_view tag, int depth) {
  if (!element || depth <= 0) return nullptr;
  IKX2XMLElement* found = nullptr;
  // The search is depth-first: each child is tested, then its subtree, before the next sibling;
  // depth 1 searches direct children only. The match gains one reference the caller must release.
  ForEachChildElement(element, [&](IKX2XMLElement* child) {
    if (TagIsNoCase(child, tag)) {
      child->AddRef();
      found = child;
      return false;
    }
    found = FindDescendant(child, tag, depth - 1);
    return found == nullptr;
  });
  return found;
}

std::u16string DescendantText(IKX2XMLElement* element, std::u16string_view tag, int depth) {
  IKX2XMLElement* found = FindDescendant(element, tag, depth);
  if (!found) return {};
  LPCWSTR text = found->GetText();
  // The text is copied before the reference is dropped, so the result does not depend on the
  // element.
  std::u16string out = text ? text : u"";
  found->Release();
  return out;
}

}  // namespace foliant::mindmanager
