// GetLocaleInfoW and the default-locale queries.
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "kx2/Utf.h"
#include "nls/LocaleNames.h"
#include "nls/LocaleTable.h"
#include "win/nls.h"

namespace kx2 {

// Copies exactly length() UTF-16 units out of ICU's buffer, so the result never depends on the
// buffer ending in a terminator.
std::u16string ToU16(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// Returns a copy of the locale's cached names, or builds them on first use from ICU's date and
// decimal symbols. Any table ICU fails to build leaves its fields empty rather than failing the
// call. The lock is held for the whole build, so callers asking for different locales also wait
// for it.
LocaleNames NamesOf(const LocaleEntry& e) {
  // ICU's symbol tables are costly to build; each locale's names are built once.
  static std::mutex lock;
  // Allocated and never deleted, so no destructor runs on the map at process exit and late callers
  // can still read it.
  static std::map<LCID, LocaleNames>* cache = new std::map<LCID, LocaleNames>;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache->find(e.lcid);
  if (it != cache->end()) return it->second;
  LocaleNames n;
  icu::Locale loc(IcuLocaleId(e).c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols dfs(loc, status);
  if (U_SUCCESS(status)) {
    int32_t count = 0;
    using DFS = icu::DateFormatSymbols;
    const icu::UnicodeString* days = dfs.getWeekdays(count, DFS::FORMAT, DFS::WIDE);
    // ICU's weekday array starts at index 1 with Sunday, so days[0] is Sunday and days[6]
    // Saturday; the `i + 1 < count` test keeps a short array from being read past its end.
    for (int i = 0; i < 7 && i + 1 < count; ++i) n.days[i] = ToU16(days[i + 1]);  // ICU: [1] is Sunday
    days = dfs.getWeekdays(count, DFS::FORMAT, DFS::ABBREVIATED);
    for (int i = 0; i < 7 && i + 1 < count; ++i) n.abbrevDays[i] = ToU16(days[i + 1]);
    const icu::UnicodeString* months = dfs.getMonths(count, DFS::FORMAT, DFS::WIDE);
    for (int i = 0; i < 12 && i < count; ++i) n.months[i] = ToU16(months[i]);
    // The stand-alone form is the one the month-name queries return; the format form is kept
    // separately in months.
    months = dfs.getMonths(count, DFS::STANDALONE, DFS::WIDE);
    for (int i = 0; i < 12 && i < count; ++i) n.standaloneMonths[i] = ToU16(months[i]);
    months = dfs.getMonths(count, DFS::FORMAT, DFS::ABBREVIATED);
    for (int i = 0; i < 12 && i < count; ++i) n.abbrevMonths[i] = ToU16(months[i]);
    const icu::UnicodeString* ampm = dfs.getAmPmStrings(count);
    // The comma operator makes both assignments depend on the same count check.
    if (count >= 2) n.am = ToU16(ampm[0]), n.pm = ToU16(ampm[1]);
    const icu::UnicodeString* eras = dfs.getEras(count);
    // Takes the era at index 1 only; a calendar with fewer than two eras leaves era empty.
    if (count >= 2) n.era = ToU16(eras[1]);
  }
  // ICU functions do nothing when handed a status that already records a failure, so the
  // date-symbol result must be cleared first.
  status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols dec(loc, status);
  if (U_SUCCESS(status)) {
    n.decimal = ToU16(dec.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    n.thousand = ToU16(dec.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    n.currency = ToU16(dec.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    n.intlCurrency = ToU16(dec.getSymbol(icu::DecimalFormatSymbols::kIntlCurrencySymbol));
  }
  // s is reused as the output buffer for both display names; ToU16 copies it before the second
  // call overwrites it.
  icu::UnicodeString s;
  n.nativeLanguage = ToU16(loc.getDisplayLanguage(loc, s));
  n.nativeCountry = ToU16(loc.getDisplayCountry(loc, s));
  cache->emplace(e.lcid, n);
  return n;
}

}  // namespace kx2

using namespace kx2;

namespace {

// Formats through printf, so the caller's format decides the base and width: 0x0409 with "%04lx"
// gives "0409". Thirty-two bytes hold any unsigned long in decimal or hex.
std::u16string Number(unsigned long v, const char* format = "%lu") {
  char buf[32];
  snprintf(buf, sizeof buf, format, v);
  return Utf8ToUtf16(buf);
}

// The date or time separator: the first character of the picture that is not a field letter.
std::u16string SeparatorOf(std::u16string_view picture, std::u16string_view fields) {
  // "dd/MM/yyyy" against "dMyg" yields "/", and "HH:mm:ss" against "hHmst" yields ":". Spaces and
  // quote marks are passed over, and a picture made only of field letters falls back to "/".
  for (char16_t c : picture)
    if (fields.find(c) == std::u16string_view::npos && c != u' ' && c != u'\'') return std::u16string(1, c);
  return u"/";
}

// The locale's identity answers: its language, country, code pages and names.
bool IdentityField(const LocaleEntry& entry, DWORD type, const LocaleNames& names, std::u16string& value,
                   long& number) {
  const LocaleEntry* e = &entry;
  std::string_view name(e->name);
  switch (type) {
    case LOCALE_ILANGUAGE:
      // The low 16 bits of the LCID as four lowercase hex digits.
      value = Number(e->lcid & 0xFFFF, "%04lx");
      return true;
    case LOCALE_SLANGUAGE:
      value = EnglishLanguageName(*e) + u" (" + EnglishCountryName(*e) + u")";
      return true;
    case LOCALE_SENGLANGUAGE:
      value = EnglishLanguageName(*e);
      return true;
    case LOCALE_SABBREVLANGNAME:
      value = e->abbrev;
      return true;
    case LOCALE_SNATIVELANGNAME:
      value = names.nativeLanguage;
      return true;
    case LOCALE_ICOUNTRY:
      // Numeric answers go into number; GetLocaleInfoW prints them as decimal text unless the
      // caller asked for a number.
      number = e->countryCode;
      return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      value = EnglishCountryName(*e);
      return true;
    case LOCALE_SABBREVCTRYNAME:
      value = e->countryAbbrev;
      return true;
    case LOCALE_SNATIVECTRYNAME:
      value = names.nativeCountry;
      return true;
    case LOCALE_IDEFAULTLANGUAGE:
      value = Number(e->lcid & 0xFFFF, "%04lx");
      return true;
    case LOCALE_IDEFAULTCOUNTRY:
      number = e->countryCode;
      return true;
    case LOCALE_IDEFAULTCODEPAGE:
      number = e->oemCodePage;
      return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
      number = e->ansiCodePage;
      return true;
    case LOCALE_IDEFAULTMACCODEPAGE:
      // 10000 only for ANSI code page 1252, otherwise 2.
      number = e->ansiCodePage == 1252 ? 10000 : 2;
      return true;
    case LOCALE_IMEASURE:
      number = e->measure;
      return true;
    case LOCALE_SISO639LANGNAME:
      // Takes characters 0–1 as the language and 3–4 as the country, so the name is read as two
      // letters, a separator and two letters, as in "en-US".
      value = Utf8ToUtf16(name.substr(0, 2));
      return true;
    case LOCALE_SISO3166CTRYNAME:
      value = Utf8ToUtf16(name.substr(3, 2));
      return true;
    case LOCALE_SNAME:
      value = Utf8ToUtf16(name);
      return true;
    default:
      return false;
  }
}

// The locale's formatting answers: separators, digits, currency, date and time pictures.
bool FormatField(const LocaleEntry& entry, DWORD type, const LocaleNames& names, std::u16string& value, long& number) {
  const LocaleEntry* e = &entry;
  switch (type) {
    case LOCALE_SLIST:
      // A semicolon when the decimal mark is a comma, so list items and decimals are never
      // separated by the same character.
      value = names.decimal == u"," ? u";" : u",";
      return true;
    case LOCALE_SDECIMAL:
      value = names.decimal;
      return true;
    case LOCALE_STHOUSAND:
      value = names.thousand;
      return true;
    case LOCALE_SGROUPING:
      value = u"3;0";
      return true;
    case LOCALE_IDIGITS:
      number = 2;
      return true;
    case LOCALE_ILZERO:
      number = 1;
      return true;
    case LOCALE_SNATIVEDIGITS:
      value = u"0123456789";
      return true;
    case LOCALE_SCURRENCY:
      value = names.currency;
      return true;
    case LOCALE_SINTLSYMBOL:
      value = names.intlCurrency;
      return true;
    case LOCALE_SDATE:
      value = SeparatorOf(e->shortDate, u"dMyg");
      return true;
    case LOCALE_STIME:
      value = SeparatorOf(e->timeFormat, u"hHmst");
      return true;
    case LOCALE_SSHORTDATE:
      value = e->shortDate;
      return true;
    case LOCALE_SLONGDATE:
      value = e->longDate;
      return true;
    case LOCALE_STIMEFORMAT:
      value = e->timeFormat;
      return true;
    case LOCALE_IDATE: {
      char16_t first = e->shortDate[0];
      // Read from the first character of the short-date picture: 'M' gives 0, 'd' gives 1, and
      // anything else, such as the 'y' of "yyyy-MM-dd", gives 2.
      number = first == u'M' ? 0 : first == u'd' ? 1 : 2;
      return true;
    }
    case LOCALE_ITIME:
      // A picture containing 'H' counts as a 24-hour clock (1); otherwise 0.
      number = View16(e->timeFormat).find(u'H') != std::u16string_view::npos ? 1 : 0;
      return true;
    case LOCALE_S1159:
      // A picture without 't' never shows a designator, so both designators are then empty.
      value = View16(e->timeFormat).find(u't') != std::u16string_view::npos ? names.am : u"";
      return true;
    case LOCALE_S2359:
      value = View16(e->timeFormat).find(u't') != std::u16string_view::npos ? names.pm : u"";
      return true;
    case LOCALE_IFIRSTDAYOFWEEK:
      // In this API 0 is Monday and 6 is Sunday. IMEASURE uses 1 for the US system.
      number = e->measure == 1 || e->countryCode == 81 || e->countryCode == 82 ? 6 : 0;
      return true;
    default:
      return false;
  }
}

// The day and month names, full and abbreviated.
bool CalendarName(DWORD type, const LocaleNames& names, std::u16string& value) {
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    // Index 0 of days is Sunday, so the offset is shifted by one: DAYNAME1 maps to index 1 and
    // DAYNAME7 to (6 + 1) % 7 = 0.
    value = names.days[(type - LOCALE_SDAYNAME1 + 1) % 7];  // DAYNAME1 is Monday
  } else if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    value = names.abbrevDays[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
  } else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    value = names.standaloneMonths[type - LOCALE_SMONTHNAME1];
  } else if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    value = names.abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Validates the locale and buffer, strips the modifier flags and builds ICU names only when the
// type reads them. The type then goes to the identity, format and calendar helpers in that order,
// and the first to recognise it answers. The answer is returned as a two-unit DWORD or as
// terminated text. A cchData of 0 asks only for the needed size, and the buffer may then be null.
KX2_EXPORT int GetLocaleInfoW(LCID Locale, DWORD LCType, LPWSTR lpLCData, int cchData) {
  const LocaleEntry* e = FindLocale(Locale);
  if (!e || cchData < 0 || (cchData && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
  DWORD type = LCType & ~static_cast<DWORD>(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  std::u16string value;
  // -1 marks that no helper gave a numeric answer; text-only types leave it unchanged.
  long number = -1;
  // Only the types that read ICU's names copy them (dozens of strings).
  static const LocaleNames kNoNames;
  std::optional<LocaleNames> built;
  // A single range covers every constant from SDAYNAME1 to one past SABBREVMONTHNAME12.
  bool needNames = (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SABBREVMONTHNAME1 + 12) || type == LOCALE_S1159 ||
                   type == LOCALE_S2359 || type == LOCALE_SDECIMAL || type == LOCALE_STHOUSAND ||
                   type == LOCALE_SLIST || type == LOCALE_SCURRENCY || type == LOCALE_SINTLSYMBOL ||
                   type == LOCALE_SNATIVELANGNAME || type == LOCALE_SNATIVECTRYNAME;
  if (needNames) built = NamesOf(*e);
  // Types that read no names get the shared empty set, so they never copy a cache entry.
  const LocaleNames& names = built ? *built : kNoNames;
  if (!IdentityField(*e, type, names, value, number) && !FormatField(*e, type, names, value, number) &&
      !CalendarName(type, names, value)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (asNumber) {
    // Asking for a number from a type that only answers in text fails with ERROR_INVALID_FLAGS.
    if (number < 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The number fills two units (a DWORD) of the buffer.
    if (cchData == 0) return 2;
    if (cchData < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD v = static_cast<DWORD>(number);
    // The DWORD's four bytes are written over the first two UTF-16 units of the buffer.
    std::memcpy(lpLCData, &v, sizeof v);
    return 2;
  }
  // A numeric answer requested as text replaces value with its decimal form, e.g. an ANSI code
  // page of 1252 becomes "1252".
  if (number >= 0) value = Number(static_cast<unsigned long>(number));
  if (cchData == 0) return static_cast<int>(value.size() + 1);
  // The buffer must also hold the terminator, so a 4-character answer needs a cchData of at least
  // 5.
  if (static_cast<size_t>(cchData) <= value.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  CopyTo16(lpLCData, static_cast<size_t>(cchData), value);
  return static_cast<int>(value.size() + 1);
}

// The user, system and UI queries below all answer from the same UserLcid().
KX2_EXPORT LCID GetUserDefaultLCID() { return UserLcid(); }
KX2_EXPORT LCID GetSystemDefaultLCID() { return UserLcid(); }
KX2_EXPORT LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(UserLcid()); }
KX2_EXPORT LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(UserLcid()); }
KX2_EXPORT LANGID GetUserDefaultUILanguage() { return LANGIDFROMLCID(UserLcid()); }
KX2_EXPORT LANGID GetSystemDefaultUILanguage() { return LANGIDFROMLCID(UserLcid()); }

namespace {
// 0 means this thread has set no locale, and GetThreadLocale then falls back to the user default.
thread_local LCID t_threadLocale = 0;
}

KX2_EXPORT LCID GetThreadLocale() { return t_threadLocale ? t_threadLocale : UserLcid(); }

KX2_EXPORT BOOL SetThreadLocale(LCID Locale) {
  // The two default pseudo-locales are rejected even when FindLocale resolves them.
  if (!FindLocale(Locale) || Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_threadLocale = Locale;
  return TRUE;
}

KX2_EXPORT BOOL IsValidLocale(LCID Locale, DWORD) {
  // The entry's LCID must equal the low 16 bits of the argument, so a value that FindLocale maps
  // to a different entry is not valid.
  return Locale != LOCALE_USER_DEFAULT && Locale != LOCALE_SYSTEM_DEFAULT && Locale != 0 && FindLocale(Locale) &&
         FindLocale(Locale)->lcid == (Locale & 0xFFFF);
}

KX2_EXPORT int LCIDToLocaleName(LCID Locale, LPWSTR lpName, int cchName, DWORD) {
  const LocaleEntry* e = FindLocale(Locale);
  if (!e || cchName < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = Utf8ToUtf16(e->name);
  // Uses the same size-query and terminator rules as GetLocaleInfoW.
  if (cchName == 0) return static_cast<int>(name.size() + 1);
  if (static_cast<size_t>(cchName) <= name.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  CopyTo16(lpName, static_cast<size_t>(cchName), name);
  return static_cast<int>(name.size() + 1);
}

KX2_EXPORT LCID LocaleNameToLCID(LPCWSTR lpName, DWORD) {
  // A null or empty name means the user default, and no error is set.
  if (!lpName || !*lpName) return UserLcid();
  const LocaleEntry* e = FindLocaleByName(View16(lpName));
  if (!e) SetLastError(ERROR_INVALID_PARAMETER);
  // An unknown name returns 0 with ERROR_INVALID_PARAMETER.
  return e ? e->lcid : 0;
}
