// Reading and writing typed values in a short "key:value;" settings text.
#include <plastrum/Kx2OptionList.h>

#include <plastrum/FormatWideString.h>

#include <string_view>

#include <basalt/string_util.h>
#include <win/crt.h>

using Basalt::Util::StringUtil;

namespace {

constexpr int kUnits = CKx2OptionList::kTextUnits;

// A null string reads as empty, so a null key matches only entries whose key part is empty, such
// as ":x".
std::u16string_view View(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Without a colon the whole entry is the key, so a bare "flag" entry matches key "flag" with an
// empty value.
std::u16string_view KeyOf(std::u16string_view entry) { return entry.substr(0, entry.find(u':')); }

// Calls visit(entry) for each non-empty ";"-separated entry of text until it returns true.
template <class Visit>
void ForEachEntry(std::u16string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t cut = text.find(u';');
    const std::u16string_view entry = text.substr(0, cut);
    if (!entry.empty() && visit(entry)) return;
    if (cut == std::u16string_view::npos) return;
    text.remove_prefix(cut + 1);
  }
}

// The first entry whose key is `key`, looked up in a bounded copy of the text; the value
// (after "key:") goes to value[260]. False when no entry matches.
bool Lookup(const char16_t* text, const char16_t* key, char16_t* value) {
  // Lookup works on a copy cut to fit kUnits units, and keys are compared exactly, case included.
  char16_t copy[kUnits];
  StringUtil::Ustrlcpy(copy, text, kUnits);
  const std::u16string_view wanted = View(key);
  bool found = false;
  ForEachEntry(copy, [&](std::u16string_view entry) {
    if (KeyOf(entry) != wanted) return false;
    std::u16string_view rest = entry.substr(wanted.size());
    if (!rest.empty() && rest.front() == u':') rest.remove_prefix(1);
    const size_t n = rest.size() < static_cast<size_t>(kUnits) ? rest.size() : kUnits - 1;
    rest.copy(value, n);
    value[n] = 0;
    found = true;
    return true;
  });
  return found;
}

}  // namespace

int CKx2OptionList::Has(const char16_t* key) const {
  if (!text_) return 0;
  char16_t value[kUnits];
  return Lookup(text_, key, value) ? 1 : 0;
}

int CKx2OptionList::Get(const char16_t* key, char16_t* out) const {
  if (!text_) return 0;
  char16_t value[kUnits];
  if (!Lookup(text_, key, value)) return 0;
  if (out) StringUtil::Ustrlcpy(out, value, kUnits);
  return 1;
}

int CKx2OptionList::GetBool(const char16_t* key, int defaultValue) const {
  // With no text the result is 0, not defaultValue.
  if (!text_) return 0;
  char16_t value[kUnits];
  if (!Lookup(text_, key, value)) return defaultValue;
  // An empty value counts as true, so "flag", "flag:true" and "flag:TRUE" all give 1; any other
  // value, such as "flag:1", gives 0.
  return value[0] == 0 || StringUtil::Ustricmp(value, u"true") == 0 ? 1 : 0;
}

int CKx2OptionList::GetInt(const char16_t* key, int defaultValue) const {
  if (!text_) return 0;
  char16_t value[kUnits];
  if (!Lookup(text_, key, value)) return defaultValue;
  // A value that is not a number reads as 0, as _wtoi gives.
  return _wtoi(value);
}

int CKx2OptionList::GetString(const char16_t* key, char16_t* out, const char16_t* defaultValue) const {
  if (!text_) return 0;
  char16_t value[kUnits];
  if (Lookup(text_, key, value)) {
    if (out) StringUtil::Ustrlcpy(out, value, kUnits);
    return 1;
  }
  if (!out) return 0;
  return StringUtil::Ustrlcpy(out, defaultValue ? defaultValue : u"", kUnits);
}

int CKx2OptionList::Remove(const char16_t* key) {
  if (!text_) return 0;
  // The entries are read from a copy because the kept ones are written back over text_ from its
  // start; every entry with the key is dropped and empty entries vanish too, so "a:1;;b:2;a:3"
  // without a becomes "b:2".
  char16_t copy[kUnits];
  StringUtil::Ustrlcpy(copy, text_, kUnits);
  const std::u16string_view wanted = View(key);
  size_t length = 0;
  ForEachEntry(copy, [&](std::u16string_view entry) {
    if (KeyOf(entry) == wanted) return false;
    if (length) text_[length++] = u';';
    entry.copy(text_ + length, entry.size());
    length += entry.size();
    return false;
  });
  text_[length] = 0;
  return 1;
}

int CKx2OptionList::SetString(const char16_t* key, const char16_t* value) {
  if (!text_) return 0;
  const std::u16string_view k = View(key);
  const std::u16string_view v = View(value);
  // A key with ':' or ';', or a value with ';', would split into other entries on reading; a value
  // may hold ':' since Lookup keeps everything after the first one.
  if (k.find_first_of(u":;") != std::u16string_view::npos || v.find(u';') != std::u16string_view::npos) return 0;
  // Removing first keeps one entry per key; the new pair is then appended at the end.
  Remove(key);
  char16_t pair[kUnits];
  if (FormatWideString(pair, kUnits, u"%s:%s", key ? key : u"", value ? value : u"") < 0) return 0;
  const size_t present = View(text_).size();
  const size_t separator = present ? 1 : 0;
  const size_t pairLength = View(pair).size();
  // The total must stay below kUnits to leave room for the terminator, so a sum exactly equal to
  // kUnits is already refused.
  if (present + separator + pairLength >= static_cast<size_t>(kUnits)) return 0;
  if (separator) text_[present] = u';';
  std::u16string_view(pair, pairLength).copy(text_ + present + separator, pairLength);
  text_[present + separator + pairLength] = 0;
  return 1;
}

int CKx2OptionList::SetBool(const char16_t* key, int flag) { return SetString(key, flag ? u"true" : u"false"); }

int CKx2OptionList::SetInt(const char16_t* key, int value) {
  // 34 units hold any base-10 int with its sign and terminator.
  char16_t digits[34];
  _itow(value, digits, 10);
  return SetString(key, digits);
}
