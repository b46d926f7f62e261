// Why an import ended, said once: in the message sink, the thread's error record and the host's report.
#include <foliant/common/import_failure.h>

#include <string_view>

#include <basalt/base_api.h>
#include <basalt/error.h>
#include "common/import_session.h"
#include <hostapi/xml_interfaces.h>
#include <win/user.h>

namespace foliant {
namespace {

// Resource ids of texts read through LoadText; the depth and size texts hold "%1" for a number
// that is filled in below.
constexpr UINT kTooDeepText = 22049;
constexpr UINT kFailureCaption = 22050;
constexpr UINT kTooLargeText = 22051;

// The next search starts after the inserted text, so a replacement that contains `from` is not
// scanned again. For example, "%1 of %1" with "%1" replaced by "7" becomes "7 of 7".
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string Digits(uint64_t value) {
  // to_string yields only ASCII digits and a sign, so widening each byte on its own gives the same
  // text.
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Entry names go between folders with "\" inside the plug-in; the user knows them by "/".
std::u16string EntryShown(std::u16string_view entry) {
  std::u16string shown(entry);
  for (char16_t& c : shown)
    if (c == u'\\') c = u'/';
  return shown;
}

}  // namespace

void ReportImportFailure(const std::u16string& text) {
  // The text is shown under the failure caption and is also kept as the thread's error message, so
  // a caller that reads the error record gets the same words.
  Basalt::Util::BaseAPI::_MessageBox(nullptr, text.c_str(), LoadText(kFailureCaption).c_str(), MB_ICONEXCLAMATION);
  Basalt::Error::BaseError::_SetErrorMesg(text.c_str());
}

// Only records the text and shows nothing.
void RecordRefusal(const std::u16string& text) { Basalt::Error::BaseError::_SetErrorMesg(text.c_str()); }

std::u16string MissingEntryText(std::u16string_view entry, std::u16string_view what) {
  return u"the package has no " + EntryShown(entry) + u": not " + std::u16string(what);
}

std::u16string EmptyEntryText(std::u16string_view entry) {
  return u"the package's entry " + EntryShown(entry) + u" is empty";
}

// Chooses the text by case. An absent entry gets the missing text, a declared size of 0 gets the
// empty text, and anything else gets the too-large text.
std::u16string EntrySizeText(std::u16string_view entry, bool present, uint64_t declared, uint64_t limit,
                             std::u16string_view what) {
  if (!present) return MissingEntryText(entry, what);
  return declared == 0 ? EmptyEntryText(entry) : EntryTooLargeText(entry, declared, limit);
}

std::u16string EntryTooLargeText(std::u16string_view entry, uint64_t bytes, uint64_t limit) {
  // Sizes are shifted right by 20, so they show as whole MB rounded down. For example, 734003200
  // bytes shows as 700 and 536870912 shows as 512; under 1 MB shows as 0.
  return u"the package's entry " + EntryShown(entry) + u" is too large (" + Digits(bytes >> 20) + u" MB; at most " +
         Digits(limit >> 20) + u" MB are read)";
}

std::u16string WrongRootText(std::u16string_view where, std::u16string_view name, std::u16string_view expected,
                             std::u16string_view what) {
  return u"the root element of " + std::u16string(where) + u" is <" + std::u16string(name) + u">, not <" +
         std::u16string(expected) + u">: not " + std::u16string(what);
}

std::u16string NestedHtmlText(std::u16string_view what, int levels) {
  return u"the HTML of " + std::u16string(what) + u" is nested deeper than " + Digits(static_cast<uint64_t>(levels)) +
         u" levels";
}

std::u16string TooDeepText(int levels) {
  std::u16string text = LoadText(kTooDeepText);
  const std::string digits = std::to_string(levels);
  ReplaceAll(text, u"%1", std::u16string(digits.begin(), digits.end()));
  return text;
}

std::u16string TooLargeText(uint64_t bytes) {
  std::u16string text = LoadText(kTooLargeText);
  const std::string digits = std::to_string(bytes >> 20);
  ReplaceAll(text, u"%1", std::u16string(digits.begin(), digits.end()));
  return text;
}

std::u16string ParseFailureText(LPCWSTR parserError, int levels) {
  const std::u16string_view error = parserError ? parserError : u"";
  // A parser message that begins with kXmlTooDeepError is replaced by the localised depth text
  // with `levels`. Any other message passes through as it is. A null or empty message becomes the
  // generic one.
  if (error.substr(0, std::char_traits<char16_t>::length(kXmlTooDeepError)) == kXmlTooDeepError)
    return TooDeepText(levels);
  return error.empty() ? std::u16string(u"not well-formed XML") : std::u16string(error);
}

}  // namespace foliant
