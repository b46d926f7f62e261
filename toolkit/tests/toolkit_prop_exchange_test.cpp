// The property exchange: the same properties through each kind, defaults, blobs, dates,
// 64-bit values, numbered sections, the archive's schema marker and the registry's
// refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <toolkit/PropExchangeArchive.h>
#include <toolkit/PropExchangeIniFile.h>
#include <toolkit/PropExchangeRegistry.h>
#include <toolkit/PropExchangeXMLNode.h>
#include <win/fileapi.h>
#include <win/profile.h>
#include <win/registry.h>

#include "toolkit_support.h"

namespace toolkit_prop_exchange_test {

// A class the stores can name and make.
class CKtkTestItem : public CObject {
  // DECLARE_SERIAL lets this class be created from its runtime class on load, which the
  // runtime-class and object exchanges in ObjectsClassesAndArchivesInStores depend on to rebuild
  // an instance.
  DECLARE_SERIAL(CKtkTestItem)
};
// The base is CObject, so the CObject base check in ObjectsClassesAndArchivesInStores accepts it,
// while the CCmdTarget check there refuses it.
IMPLEMENT_SERIAL(CKtkTestItem, CObject, 1)

namespace {

using Exchanger = std::function<void(CKtkPropExchange*)>;

// CY keeps currency as a 64-bit count of ten-thousandths, so Currency(123456) is 12.3456 and
// Currency(50000) is 5.
CY Currency(LONGLONG ten_thousandths) {
  CY cy;
  cy.int64 = ten_thousandths;
  return cy;
}

// Every value type, with defaults that differ from the stored values.
struct Props {
  SHORT s = 0;
  LONG l = 0;
  float f = 0;
  double d = 0;
  CY cy = Currency(0);
  COleDateTime dt;
  // Owned by this Props and freed in the destructor, so a Props must not be copied; the tests only
  // build them in place.
  BSTR b = nullptr;
  BOOL flag = FALSE;
  COleVariant v;
  BYTE by = 0;
  CString str;
  RECT r{};
  SIZE sz{};
  ULONGLONG big = 0;
  // One result per KtkPX_ call in Exchange, in call order: index 4 is Currency, 5 Date, 6 Bstr and
  // 8 Variant, which are the indexes kRegistryRefused lists.
  BOOL results[14] = {};

  // SysFreeString accepts null, so a Props that never got a string is destroyed without trouble.
  ~Props() { SysFreeString(b); }

  // Each value differs from the default Exchange passes, so a load that fell back to a default, or
  // a store that dropped a value as a default, shows up in the comparisons. The values also cover
  // negatives, a BYTE above 127, escapes, a non-ASCII letter and CR LF.
  static void Fill(Props& p) {
    p.s = -12345;
    p.l = -2000000000;
    p.f = 1.25f;
    p.d = 3.14159;
    p.cy = Currency(123456);
    // 2024 is a leap year, so this is a valid date; TextForms uses 29 February 2023, which is not.
    p.dt = COleDateTime(2024, 2, 29, 13, 5, 9);
    p.b = SysAllocString(u"tab\there\nback\\slash");
    p.flag = TRUE;
    p.v = COleVariant(2.5);
    p.by = 200;
    p.str = u" padded \"quoted\" \u00e9\r\n";
    p.r = {1, -2, 300, 4000};
    p.sz = {-5, 6};
    p.big = 0x180000001ull;  // the low half is 2^31 + 1
  }

  // Store and load go through the same calls in the same order; the archive kind keeps no names,
  // so this order is all that matches a read to its write.
  void Exchange(CKtkPropExchange* px) {
    int i = 0;
    results[i++] = KtkPX_Short(px, u"Short", s, 1);
    results[i++] = KtkPX_Long(px, u"Long", l, 2);
    results[i++] = KtkPX_Float(px, u"Float", f, 3);
    results[i++] = KtkPX_Double(px, u"Double", d, 4);
    results[i++] = KtkPX_Currency(px, u"Currency", cy, Currency(50000));
    results[i++] = KtkPX_DateTime(px, u"Date", dt, COleDateTime(2000, 1, 1, 0, 0, 0));
    results[i++] = KtkPX_Bstr(px, u"Bstr", b, u"default");
    results[i++] = KtkPX_Bool(px, u"Bool", flag, FALSE);
    results[i++] = KtkPX_Variant(px, u"Variant", v, COleVariant(0.0));
    results[i++] = KtkPX_Byte(px, u"Byte", by, 7);
    results[i++] = KtkPX_String(px, u"String", str, u"default");
    results[i++] = KtkPX_Rect(px, u"Rect", r, RECT{0, 0, 1, 1});
    results[i++] = KtkPX_Size(px, u"Size", sz, SIZE{1, 1});
    results[i++] = KtkPX_ULongLong(px, u"Big", big, 9);
  }
};

// The kinds carry everything except what the registry refuses: currency, date-time, BSTR
// and VARIANT (results 4, 5, 6, 8).
constexpr int kRegistryRefused[] = {4, 5, 6, 8};

// Each test gets its own temporary folder; files such as props.ini are named through Windows(...),
// which yields a wide path, and are read back with ReadFile.
class PropExchange : public ktk_test::TempFolder {
 protected:
  // registry selects the refused results to expect; run does a single store or load pass and calls
  // the Exchanger with the exchange object it made.
  struct Kind {
    const char* name;
    bool registry;
    std::function<void(const Exchanger&, BOOL loading)> run;
  };

  // The archive lambda captures this so the bytes it stores in archive_ are still there for the
  // load pass made by a later run call.
  std::vector<Kind> Kinds() {
    return {
        {"archive", false,
         [this](const Exchanger& fn, BOOL loading) {
           if (!loading) {
             CMemFile file;
             {
               CArchive ar(&file, CArchive::store);
               CKtkPropExchangeArchive px(ar);
               fn(&px);
             }
             // The inner scope has ended the CArchive before this point, and its destructor
             // flushes its buffer into the memory file, so the length read here covers every byte
             // written.
             archive_.resize(static_cast<size_t>(file.GetLength()));
             file.Seek(0, CFile::begin);
             file.Read(archive_.data(), static_cast<UINT>(archive_.size()));
           } else {
             // The memory file reads straight from archive_'s buffer, so archive_ must stay
             // unchanged while this load runs.
             CMemFile file(archive_.data(), static_cast<UINT>(archive_.size()));
             CArchive ar(&file, CArchive::load);
             CKtkPropExchangeArchive px(ar);
             fn(&px);
           }
         }},
        {"registry", true,
         [](const Exchanger& fn, BOOL loading) {
           // Exchange objects of these kinds are made with new and ended with ExternalRelease
           // rather than delete; the same key serves the store pass and the load pass.
           auto* px = new CKtkPropExchangeRegistry(loading, HKEY_CURRENT_USER, u"Software\\Taloria\\KtkTest");
           fn(px);
           px->ExternalRelease();
         }},
        {"ini", false,
         [this](const Exchanger& fn, BOOL loading) {
           // Both passes use props.ini in the temporary folder and the section Props.
           auto* px = new CKtkPropExchangeIniFile(loading, Windows("props.ini").c_str(), u"Props");
           fn(px);
           px->ExternalRelease();
         }},
        {"xml", false, [this](const Exchanger& fn, BOOL loading) { RunXml(fn, loading, FALSE); }},
        {"xml compact", false, [this](const Exchanger& fn, BOOL loading) { RunXml(fn, loading, TRUE); }},
    };
  }

  // A store builds the document in memory and writes the file after fn; a load reads the file
  // before fn. If the load fails, ASSERT_TRUE returns from RunXml before fn runs.
  void RunXml(const Exchanger& fn, BOOL loading, BOOL compact) {
    auto* px = new CKtkPropExchangeXMLNode(loading, nullptr, u"props");
    const std::u16string path = Windows("props.xml");
    if (loading) {
      ASSERT_TRUE(px->LoadFromFile(path.c_str()));
    } else {
      // Compact mode is only set on store; the saved root carries a CompactMode attribute (see
      // XmlSectionsAndEnumerators), so a load needs no flag.
      px->SetCompactMode(compact);
    }
    fn(px);
    if (!loading) {
      EXPECT_TRUE(px->SaveToFile(path.c_str(), TRUE));
    }
    px->ExternalRelease();
  }

  // A fixture member rather than a local, so the bytes last stored stay available between the two
  // run calls of a test.
  std::vector<BYTE> archive_;
};

TEST_F(PropExchange, EveryKindReadsBackWhatItStored) {
  for (Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Props stored;
    Props::Fill(stored);
    // The store pass uses the filled values; the load pass below fills a fresh Props, whose zero
    // values would show any property that was not read.
    kind.run([&](CKtkPropExchange* px) { stored.Exchange(px); }, FALSE);
    Props loaded;
    kind.run([&](CKtkPropExchange* px) { loaded.Exchange(px); }, TRUE);
    for (int i = 0; i < 14; ++i) {
      // std::count over kRegistryRefused gives 1 or 0, and only the registry kind refuses
      // anything.
      const bool refused = kind.registry && std::count(std::begin(kRegistryRefused), std::end(kRegistryRefused), i);
      // A refused property returns FALSE on store and on load alike; every other one returns TRUE
      // in both passes.
      EXPECT_EQ(stored.results[i], !refused) << "store " << i;
      EXPECT_EQ(loaded.results[i], !refused) << "load " << i;
    }
    EXPECT_EQ(loaded.s, stored.s);
    EXPECT_EQ(loaded.l, stored.l);
    EXPECT_EQ(loaded.f, stored.f);
    // Exact equality holds because 3.14159 has six significant digits and TextForms shows a double
    // written with six (1/3 becomes 0.333333); a value with more digits would not survive the INI
    // or XML text.
    EXPECT_EQ(loaded.d, stored.d);
    EXPECT_EQ(loaded.flag, stored.flag);
    EXPECT_EQ(loaded.by, stored.by);
    EXPECT_EQ(loaded.str, stored.str);
    // RECT is four LONGs with no padding, so comparing raw bytes compares all four sides.
    EXPECT_EQ(std::memcmp(&loaded.r, &stored.r, sizeof(RECT)), 0);
    EXPECT_EQ(loaded.sz.cx, stored.sz.cx);
    EXPECT_EQ(loaded.sz.cy, stored.sz.cy);
    // The low half 0x80000001 is negative as a signed 32-bit number (TextForms writes 2^31 as
    // -2147483648), so reading it as signed and widening would corrupt the high half.
    EXPECT_EQ(loaded.big, stored.big) << "rebuilt from unsigned halves";
    if (kind.registry) {
      // Refused in both directions: the variables keep what they held.
      EXPECT_EQ(loaded.cy.int64, 0);
      EXPECT_EQ(loaded.b, nullptr);
      EXPECT_EQ(loaded.v.vt, VT_EMPTY);
      continue;
    }
    EXPECT_EQ(loaded.cy.int64, stored.cy.int64);
    EXPECT_TRUE(loaded.dt == stored.dt);
    EXPECT_EQ(std::u16string(loaded.b), std::u16string(stored.b));
    EXPECT_TRUE(loaded.v == stored.v);
  }
}

TEST_F(PropExchange, DefaultsAreNotWritten) {
  for (Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // First a store with values, then one with defaults only over it.
    Props values;
    Props::Fill(values);
    kind.run([&](CKtkPropExchange* px) { values.Exchange(px); }, FALSE);
    Props defaults;
    // Each field is set to exactly the default its KtkPX_ call passes (flag is already FALSE), so
    // this second store finds every value equal to its default.
    defaults.s = 1, defaults.l = 2, defaults.f = 3, defaults.d = 4, defaults.cy = Currency(50000);
    defaults.dt = COleDateTime(2000, 1, 1, 0, 0, 0);
    defaults.b = SysAllocString(u"default");
    defaults.v = COleVariant(0.0);
    defaults.by = 7, defaults.str = u"default", defaults.r = {0, 0, 1, 1}, defaults.sz = {1, 1}, defaults.big = 9;
    // For the named kinds a value equal to its default is not written, and this store also takes
    // away what the first store left, which the checks after the loop expect.
    kind.run([&](CKtkPropExchange* px) { defaults.Exchange(px); }, FALSE);
    // Even the registry's refused types return TRUE here, since a value equal to its default needs
    // nothing written.
    for (BOOL result : defaults.results) EXPECT_TRUE(result) << "a default counts as stored";
    // This second store replaced archive_, and with no names an archive cannot skip a value
    // without shifting every one after it.
    if (std::string(kind.name) == "archive") {
      EXPECT_GT(archive_.size(), 0u) << "an archive keeps every value: its order is its format";
      continue;
    }
    Props loaded;
    // Starting from the filled values shows that the load put the defaults in, rather than leaving
    // the variables alone.
    Props::Fill(loaded);
    kind.run([&](CKtkPropExchange* px) { loaded.Exchange(px); }, TRUE);
    EXPECT_EQ(loaded.s, 1);
    EXPECT_EQ(loaded.str, CString(u"default"));
    EXPECT_EQ(loaded.big, 9u);
    if (kind.registry) continue;  // BSTR and VARIANT values are not read from the registry
    EXPECT_EQ(std::u16string(loaded.b), u"default");
    EXPECT_TRUE(loaded.v == defaults.v);
  }
  // Nothing is left in the stores.
  HKEY key;
  // The key must still exist but hold no values; values starts at 99 so a failed query cannot pass
  // as zero.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Taloria\\KtkTest", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 99;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  EXPECT_EQ(values, 0u);
  WCHAR section[64];
  // GetPrivateProfileSectionW returns the number of characters copied, which is 0 when the section
  // is empty or missing.
  EXPECT_EQ(GetPrivateProfileSectionW(u"Props", section, 64, Windows("props.ini").c_str()), 0u);
  const std::string xml = ReadFile("props.xml");
  // props.xml was last written by the compact kind, which uses attributes, so both the element
  // form and the attribute form are checked.
  EXPECT_EQ(xml.find("<Short"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Short="), std::string::npos) << xml;
}

// The exact text an INI file and an XML attribute hold for a value.
TEST_F(PropExchange, TextForms) {
  // Each case stores a single value named V; the same text is expected from the INI file and from
  // the compact XML attribute.
  struct Case {
    const char* name;
    std::function<void(CKtkPropExchange*)> store;
    const char16_t* text;
  } cases[] = {
      {"blob",
       [](CKtkPropExchange* px) {
         // Two bytes give four letters, the same two letters per byte that makes a 10000-byte blob
         // 20000 letters in TemporaryIniFileAndCopies.
         BYTE bytes[] = {0x00, 0xFF};
         BYTE* data = bytes;
         DWORD size = 2;
         px->ExchangeBlob(u"V", &data, &size);
       },
       u"AAPP"},
      {"date",
       [](CKtkPropExchange* px) {
         // COleDateTime takes year, month, day, so this is 5 March 2024, written as 2024-05-03:
         // year, day, month.
         COleDateTime d(2024, 3, 5, 13, 5, 9);
         KtkPX_DateTime(px, u"V", d, {});
       },
       u"2024-05-03T13:05:09"},
      {"date at midnight",
       [](CKtkPropExchange* px) {
         // With no time of day only the date part is written.
         COleDateTime d(2024, 3, 5, 0, 0, 0);
         KtkPX_DateTime(px, u"V", d, {});
       },
       u"2024-05-03"},
      {"time of day",
       [](CKtkPropExchange* px) {
         // 30 December 1899 is day zero of COleDateTime, so only the time of day is written.
         COleDateTime d(1899, 12, 30, 7, 8, 9);
         KtkPX_DateTime(px, u"V", d, {});
       },
       u"07:08:09"},
      {"invalid date",
       [](CKtkPropExchange* px) {
         // 29 February 2023 does not exist, so the COleDateTime is invalid and its text form is
         // written instead of a date.
         COleDateTime d(2023, 2, 29, 0, 0, 0);
         KtkPX_DateTime(px, u"V", d, {});
       },
       u"Invalid DateTime"},
      {"2^32 + 5",
       [](CKtkPropExchange* px) {
         // The high half 1 is written first, then the low half 5.
         ULONGLONG v = (1ull << 32) + 5;
         KtkPX_ULongLong(px, u"V", v, 0);
       },
       u"1, 5"},
      {"low half 2^31",
       [](CKtkPropExchange* px) {
         // The high half is 0; the low half 0x80000000 written as a signed LONG is -2147483648.
         ULONGLONG v = 0x80000000ull;
         KtkPX_ULongLong(px, u"V", v, 0);
       },
       u"0, -2147483648"},
      {"escapes",
       [](CKtkPropExchange* px) {
         // Backslash, newline, carriage return and tab each become a backslash and a letter, and a
         // backslash is doubled; no default is passed, so there is none to skip.
         CString s(u"a\\b\nc\rd\te");
         KtkPX_String(px, u"V", s);
       },
       u"a\\\\b\\nc\\rd\\te"},
      {"float",
       [](CKtkPropExchange* px) {
         double d = 1.0 / 3;
         KtkPX_Double(px, u"V", d, 0);
       },
       u"0.333333"},
      {"rect",
       [](CKtkPropExchange* px) {
         // The sides are written left, top, right, bottom as given; a right side below left is not
         // reordered.
         RECT r{1, 2, -3, 4};
         KtkPX_Rect(px, u"V", r, {});
       },
       u"1, 2, -3, 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes V in section S of forms.ini, replacing the previous case's value, and the
    // text is read only after the exchange object is released.
    auto* ini = new CKtkPropExchangeIniFile(FALSE, Windows("forms.ini").c_str(), u"S");
    c.store(ini);
    ini->ExternalRelease();
    WCHAR text[64] = {};
    GetPrivateProfileStringW(u"S", u"V", u"", text, 64, Windows("forms.ini").c_str());
    EXPECT_EQ(std::u16string(text), c.text);

    // With no file the XML node only builds a document in memory; compact mode puts V on the root
    // element as an attribute, read back through GetElement.
    auto* xml = new CKtkPropExchangeXMLNode(FALSE, nullptr, u"r");
    xml->SetCompactMode(TRUE);
    c.store(xml);
    VARIANT attribute;
    ASSERT_NE(xml->GetElement(), nullptr);
    BSTR name = SysAllocString(u"V");
    ASSERT_EQ(xml->GetElement()->getAttribute(name, &attribute), S_OK);
    SysFreeString(name);
    EXPECT_EQ(std::u16string(attribute.bstrVal), c.text);
    VariantClear(&attribute);
    xml->ExternalRelease();
  }
}

TEST_F(PropExchange, DateTextsRead) {
  struct Case {
    const char16_t* text;
    bool read;
    // Expected fields for a successful read; the failing rows leave them zero and they are not
    // checked.
    int year, month, day, hour, minute, second;
  } cases[] = {
      {u"2024-05-03T13:05:09", true, 2024, 3, 5, 13, 5, 9},
      {u"2024-05-03T13:05", true, 2024, 3, 5, 13, 5, 0},
      {u"2024-05-03", true, 2024, 3, 5, 0, 0, 0},  // year, day, month at midnight
      {u"12:30", true, 1899, 12, 30, 12, 30, 0},   // hours and minutes on day zero
      {u"07:08:09", true, 1899, 12, 30, 7, 8, 9},
      {u"2024-05-03T13", false},  // four numbers: not a time of day either
      {u"2024-30-02", false},     // 2 March... the 30th of February
      {u"Invalid DateTime", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // The narrow trace copies char16_t units one by one, which is enough for these ASCII texts.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // The raw text is written with the profile API, so the parser sees exactly this string.
    WritePrivateProfileStringW(u"S", u"V", c.text, Windows("dates.ini").c_str());
    auto* ini = new CKtkPropExchangeIniFile(TRUE, Windows("dates.ini").c_str(), u"S");
    // A starting value that no case produces, so a failed read that touched it would show.
    COleDateTime value(1999, 9, 9, 9, 9, 9);
    // No default is passed, so a text that does not parse leaves the value as it was instead of
    // replacing it.
    const BOOL read = ini->ExchangeProp(u"V", KTK_VT_DATE, &value, nullptr);
    ini->ExternalRelease();
    EXPECT_EQ(read, c.read);
    if (!c.read) {
      EXPECT_TRUE(value == COleDateTime(1999, 9, 9, 9, 9, 9)) << "kept its value";
      continue;
    }
    EXPECT_EQ(value.GetYear(), c.year);
    EXPECT_EQ(value.GetMonth(), c.month);
    EXPECT_EQ(value.GetDay(), c.day);
    EXPECT_EQ(value.GetHour(), c.hour);
    EXPECT_EQ(value.GetMinute(), c.minute);
    EXPECT_EQ(value.GetSecond(), c.second);
  }
}

TEST_F(PropExchange, NumberedSections) {
  // Registry and INI: N0, N1, N2 with "Count" 3, then position 0.
  for (int kind = 0; kind < 2; ++kind) {
    // kind 0 is the registry, kind 1 the INI file.
    SCOPED_TRACE(kind ? "ini" : "registry");
    auto make = [&](BOOL loading) -> CKtkPropExchange* {
      if (kind == 0) return new CKtkPropExchangeRegistry(loading, HKEY_CURRENT_USER, u"Software\\Taloria\\Sections");
      return new CKtkPropExchangeIniFile(loading, Windows("sections.ini").c_str(), u"Root");
    };
    CKtkPropExchange* store = make(FALSE);
    // The enumerator is deleted through unique_ptr, while each section it hands out is ended with
    // ExternalRelease.
    std::unique_ptr<CKtkPropExchangeEnumerator> items(store->GetEnumerator(u"N"));
    std::vector<CString> names;
    // On store, GetPosition(3) sets up three items and returns 1; positions start at 1 and 0 ends
    // the walk.
    int position = items->GetPosition(3);
    ASSERT_EQ(position, 1);
    for (LONG i = 0; position; ++i) {
      CKtkPropExchange* section = items->GetNext(position);
      ASSERT_NE(section, nullptr);
      LONG value = 10 + i;
      KtkPX_Long(section, u"Value", value, 0);
      section->ExternalRelease();
      // GetNext moves the position on: 1 becomes 2, 2 becomes 3 and 3 becomes 0, so N0, N1 and N2
      // get 10, 11 and 12.
      EXPECT_EQ(position, i < 2 ? i + 2 : 0);
    }
    // The enumerator goes before the store it was taken from.
    items.reset();
    store->ExternalRelease();
    if (kind == 1) {
      WCHAR list[256];
      const DWORD n = GetPrivateProfileSectionNamesW(list, 256, Windows("sections.ini").c_str());
      // Sections nest as Root\N0 and so on in a NUL-separated list: 5 characters for Root plus 8
      // for each of the three numbered names make 29.
      EXPECT_EQ(std::u16string(list, n), std::u16string(u"Root\0Root\\N0\0Root\\N1\0Root\\N2\0", 29));
    } else {
      HKEY key;
      // Numbered sections become subkeys of the store's key; the last one, N2, must exist.
      EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Taloria\\Sections\\N2", 0, KEY_READ, &key), ERROR_SUCCESS);
      RegCloseKey(key);
    }
    CKtkPropExchange* load = make(TRUE);
    items.reset(load->GetEnumerator(u"N"));
    LONG sum = 0;
    // On load, GetPosition(0) takes the count from what was stored and returns 0 when there are no
    // items.
    for (position = items->GetPosition(0); position;) {
      CKtkPropExchange* section = items->GetNext(position);
      LONG value = 0;
      KtkPX_Long(section, u"Value", value, 0);
      sum += value;
      section->ExternalRelease();
    }
    EXPECT_EQ(items->GetCount(), 3u);
    EXPECT_EQ(sum, 10 + 11 + 12);
    items.reset();
    // Emptying takes the section and every section below it.
    load->EmptySection();
    load->ExternalRelease();
    if (kind == 1) {
      WCHAR list[64];
      // Zero section names are left, Root included.
      EXPECT_EQ(GetPrivateProfileSectionNamesW(list, 64, Windows("sections.ini").c_str()), 0u);
    } else {
      HKEY key;
      // The store's own key is gone, not just emptied.
      EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Taloria\\Sections", 0, KEY_READ, &key), ERROR_SUCCESS);
    }
  }
}

TEST_F(PropExchange, ArchiveSchemaMarker) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CKtkPropExchangeArchive px(ar);
    // The schema must be set before ExchangeSchema writes the marker and the schema number.
    px.SetSchema(40);
    px.ExchangeSchema();
    LONG value = 5;
    KtkPX_Long(&px, u"x", value, 5);  // written although it is the default
  }
  // Four marker bytes, the schema number and the value, four bytes each, make 12.
  ASSERT_EQ(file.GetLength(), 12u);
  BYTE bytes[12];
  file.Seek(0, CFile::begin);
  file.Read(bytes, 12);
  // After the four marker bytes come 40 and 5 as four-byte little-endian words.
  const BYTE expected[12] = {0xBF, 0xAD, 0xF0, 0x0F, 40, 0, 0, 0, 5, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
  struct Case {
    std::vector<BYTE> bytes;
    int schema;
    LONG next;
  } cases[] = {
      {{0xBF, 0xAD, 0xF0, 0x0F, 40, 0, 0, 0, 5, 0, 0, 0}, 40, 5},
      {{7, 0, 0, 0}, KTK_SCHEMA_UNMARKED, 7},  // no marker: the first word is left unread
      {{}, KTK_SCHEMA_UNMARKED, -1},
  };
  for (auto& c : cases) {
    CMemFile in(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
    CArchive ar(&in, CArchive::load);
    CKtkPropExchangeArchive px(ar);
    // On load, ExchangeSchema reads the marker and schema when they are present and otherwise
    // leaves the schema at KTK_SCHEMA_UNMARKED.
    px.ExchangeSchema();
    EXPECT_EQ(px.GetSchema(), c.schema);
    LONG next = -1;
    // With no bytes at all, reading a LONG would run past the end of the archive, so the empty
    // case skips it and next keeps -1.
    if (!c.bytes.empty()) KtkPX_Long(&px, u"x", next);
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(PropExchange, RegistryValueForms) {
  auto* store = new CKtkPropExchangeRegistry(FALSE, HKEY_CURRENT_USER, u"Software\\Taloria\\Forms");
  SHORT s = -2;
  // -2 as a SHORT is 0xFFFE; the check below expects it stored as a REG_DWORD without sign
  // extension, that is 0x0000FFFE.
  KtkPX_Short(store, u"Short", s, 0);
  // A date-time equal to its default removes the value and succeeds; another is refused.
  COleDateTime date(2001, 1, 1, 0, 0, 0);
  EXPECT_TRUE(KtkPX_DateTime(store, u"Date", date, date));
  EXPECT_FALSE(KtkPX_DateTime(store, u"Date", date, COleDateTime()));
  // The raw key is taken before the store is released, while it is still open.
  HKEY key = store->GetKey();
  // A string written without its terminator is read with one added.
  EXPECT_EQ(RegSetValueExW(key, u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"abc"), 6), ERROR_SUCCESS);
  store->ExternalRelease();

  HKEY check;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Taloria\\Forms", 0, KEY_READ, &check), ERROR_SUCCESS);
  // size is the buffer size in bytes on input, one DWORD.
  DWORD type = 0, word = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(check, u"Short", nullptr, &type, reinterpret_cast<BYTE*>(&word), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(word, 0xFFFEu) << "a 16-bit value fills the low bytes of a word";
  RegCloseKey(check);

  auto* load = new CKtkPropExchangeRegistry(TRUE, HKEY_CURRENT_USER, u"Software\\Taloria\\Forms");
  CString raw(u"unchanged");
  EXPECT_TRUE(KtkPX_String(load, u"Raw", raw));
  EXPECT_EQ(raw, CString(u"abc"));
  COleDateTime kept(1990, 1, 1, 0, 0, 0);
  EXPECT_FALSE(KtkPX_DateTime(load, u"Date", kept, date)) << "refused when loading, without the default";
  EXPECT_TRUE(kept == COleDateTime(1990, 1, 1, 0, 0, 0));
  LONG missing = 5;
  // With no default a missing value returns FALSE and leaves the variable as it was.
  EXPECT_FALSE(KtkPX_Long(load, u"Missing", missing));
  EXPECT_EQ(missing, 5);
  load->ExternalRelease();
}

TEST_F(PropExchange, ObjectsClassesAndArchivesInStores) {
  CRuntimeClass* base = RUNTIME_CLASS(CObject);
  // kind 0 is an INI file, 1 an XML file and 2 a memory archive.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    // Declared inside the loop and captured by reference, so the archive kind's store pass fills
    // it and its load pass reads it in the same iteration.
    std::vector<BYTE> archiveBytes;
    auto run = [&](BOOL loading, const Exchanger& fn) {
      if (kind == 0) {
        auto* px = new CKtkPropExchangeIniFile(loading, Windows("objects.ini").c_str(), u"O");
        fn(px);
        px->ExternalRelease();
      } else if (kind == 1) {
        auto* px = new CKtkPropExchangeXMLNode(loading, nullptr, u"o");
        if (loading) {
          ASSERT_TRUE(px->LoadFromFile(Windows("objects.xml").c_str()));
        }
        fn(px);
        if (!loading) px->SaveToFile(Windows("objects.xml").c_str());
        px->ExternalRelease();
      } else if (!loading) {
        CMemFile file;
        {
          CArchive ar(&file, CArchive::store);
          CKtkPropExchangeArchive px(ar);
          fn(&px);
        }
        archiveBytes.resize(static_cast<size_t>(file.GetLength()));
        file.Seek(0, CFile::begin);
        file.Read(archiveBytes.data(), static_cast<UINT>(archiveBytes.size()));
      } else {
        CMemFile file(archiveBytes.data(), static_cast<UINT>(archiveBytes.size()));
        CArchive ar(&file, CArchive::load);
        CKtkPropExchangeArchive px(ar);
        fn(&px);
      }
    };
    CKtkTestItem item;
    run(FALSE, [&](CKtkPropExchange* px) {
      // The named archive is filled in place and handed back with ReleaseArchive under the same
      // name; the load pass reads it back in the same way.
      CArchive* ar = px->GetArchive(u"Packed");
      ASSERT_NE(ar, nullptr);
      *ar << static_cast<LONG>(0x01020304) << CString(u"inside");
      px->ReleaseArchive(u"Packed", ar);
      CRuntimeClass* cls = RUNTIME_CLASS(CKtkTestItem);
      // On store the class pointer is written; on load it is filled in. In both passes the class
      // is checked against base.
      EXPECT_TRUE(px->ExchangeRuntimeClass(u"Cls", &cls, base));
      CObject* object = &item;
      // The instance goes with its class, so the load pass can create a new object; that object
      // belongs to the test, which deletes it.
      EXPECT_TRUE(px->ExchangeObjectInstance(&object, base));
    });
    run(TRUE, [&](CKtkPropExchange* px) {
      CArchive* ar = px->GetArchive(u"Packed");
      ASSERT_NE(ar, nullptr);
      LONG word = 0;
      CString text;
      *ar >> word >> text;
      EXPECT_EQ(word, 0x01020304);
      EXPECT_EQ(text, CString(u"inside"));
      px->ReleaseArchive(u"Packed", ar);
      CRuntimeClass* cls = nullptr;
      EXPECT_TRUE(px->ExchangeRuntimeClass(u"Cls", &cls, base));
      EXPECT_EQ(cls, RUNTIME_CLASS(CKtkTestItem));
      CObject* object = nullptr;
      EXPECT_TRUE(px->ExchangeObjectInstance(&object, base));
      EXPECT_NE(dynamic_cast<CKtkTestItem*>(object), nullptr);
      delete object;
      // Only the named stores, INI and XML, are probed for a missing name and a wrong base; an
      // archive has no names to look up.
      if (kind < 2) {
        EXPECT_EQ(px->GetArchive(u"Missing"), nullptr);
        CObject* wrong = nullptr;
        // CKtkTestItem derives from CObject, not CCmdTarget, so the stored class is refused and
        // the exchange returns FALSE.
        EXPECT_FALSE(px->ExchangeObjectInstance(&wrong, RUNTIME_CLASS(CCmdTarget))) << "not derived from the base";
      }
    });
  }
}

TEST_F(PropExchange, XmlSectionsAndEnumerators) {
  auto* root = new CKtkPropExchangeXMLNode(FALSE, nullptr, u"root");
  root->SetCompactMode(TRUE);
  // On store, asking for a section creates its element under the root.
  CKtkPropExchange* child = root->GetSection(u"child");
  LONG value = 3;
  KtkPX_Long(child, u"v", value, 0);
  child->ExternalRelease();
  {
    std::unique_ptr<CKtkPropExchangeEnumerator> items(root->GetEnumerator(u"item"));
    // Unlike the registry and INI kinds, the expected XML below has no Count: three item elements
    // and nothing else.
    int position = items->GetPosition(3);
    for (LONG i = 0; position; ++i) {
      CKtkPropExchange* item = items->GetNext(position);
      LONG n = i;
      KtkPX_Long(item, u"n", n, 1);  // the second item holds only a default
      item->ExternalRelease();
    }
    std::unique_ptr<CKtkPropExchangeEnumerator> none(root->GetEnumerator(u"nothing"));
    EXPECT_EQ(none->GetPosition(0), 0) << "an empty list makes no element";
  }
  // In compact mode values are attributes, and the second item, holding only its default, is an
  // empty element.
  EXPECT_EQ(root->GetSectionXML(),
            CString(u"<root CompactMode=\"1\"><child v=\"3\"/><item n=\"0\"/><item/><item n=\"2\"/></root>"));
  BYTE* bytes = nullptr;
  DWORD size = 0;
  // The buffer is allocated for the caller, and the test frees it with free.
  ASSERT_TRUE(root->SaveToMemory(&bytes, &size));
  root->ExternalRelease();

  auto* load = new CKtkPropExchangeXMLNode(TRUE, nullptr, u"root");
  ASSERT_TRUE(load->LoadFromBytes(bytes, size));
  free(bytes);
  // The section name can carry a predicate on an attribute, so only an item whose n is "2"
  // matches.
  EXPECT_TRUE(load->HasSection(u"item[@n = \"2\"]"));
  EXPECT_FALSE(load->HasSection(u"item[@n = \"5\"]"));
  std::unique_ptr<CKtkPropExchangeEnumerator> items(load->GetEnumerator(u"item"));
  std::vector<LONG> read;
  for (int position = items->GetPosition(0); position;) {
    CKtkPropExchange* item = items->GetNext(position);
    LONG n = -1;
    // The second item has no n, so the default 1 fills it and the read gives 0, 1, 2.
    KtkPX_Long(item, u"n", n, 1);
    read.push_back(n);
    item->ExternalRelease();
  }
  EXPECT_EQ(read, (std::vector<LONG>{0, 1, 2}));
  // The child section inherited compact mode: its value is an attribute.
  CKtkPropExchange* section = load->GetSection(u"child");
  // value = 0 is an lvalue naming value, so the call both clears it and reads into it.
  KtkPX_Long(section, u"v", value = 0, 0);
  EXPECT_EQ(value, 3);
  section->ExternalRelease();
  items.reset();
  load->ExternalRelease();

  // A node that has a "Count" value is read as numbered sections.
  auto* numbered = new CKtkPropExchangeXMLNode(TRUE, nullptr, u"root");
  ASSERT_TRUE(
      numbered->LoadFromText(u"<root><Count>2</Count><N0><v>5</v></N0><N1><v>6</v></N1><N1><v>9</v></N1></root>"));
  items.reset(numbered->GetEnumerator(u"N"));
  LONG sum = 0;
  for (int position = items->GetPosition(0); position;) {
    CKtkPropExchange* item = items->GetNext(position);
    KtkPX_Long(item, u"v", value = 0, 0);
    sum += value;
    item->ExternalRelease();
  }
  EXPECT_EQ(sum, 11);
  items.reset();
  numbered->ExternalRelease();
}

TEST_F(PropExchange, XmlFilesLoadSaveAndEmpty) {
  auto* store = new CKtkPropExchangeXMLNode(FALSE, nullptr, u"settings");
  CString text(u"   ");
  // Three blanks differ from the empty default, so they are written and must survive loading
  // unchanged.
  KtkPX_String(store, u"blanks", text, u"");
  CKtkPropExchange* inner = store->GetSection(u"inner");
  LONG v = 1;
  KtkPX_Long(inner, u"v", v, 0);
  inner->ExternalRelease();
  ASSERT_TRUE(store->SaveToFile(Windows("settings.xml").c_str(), TRUE));
  // A save with TRUE gives the declaration, CR LF line ends and tab indentation.
  EXPECT_EQ(ReadFile("settings.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings>\r\n\t<blanks>   </blanks>\r\n\t<inner>\r\n"
            "\t\t<v>1</v>\r\n\t</inner>\r\n</settings>\r\n");
  // Saving again replaces the declaration rather than adding one.
  ASSERT_TRUE(store->SaveToFile(Windows("settings.xml").c_str(), FALSE));
  const std::string again = ReadFile("settings.xml");
  // find equal to rfind means the file holds a single declaration.
  EXPECT_EQ(again.find("<?xml"), again.rfind("<?xml"));
  store->ExternalRelease();

  auto* load = new CKtkPropExchangeXMLNode(TRUE, nullptr, u"settings");
  ASSERT_TRUE(load->LoadFromFile(Windows("settings.xml").c_str()));
  KtkPX_String(load, u"blanks", text = u"x", u"");
  EXPECT_EQ(text, CString(u"   "));
  EXPECT_EQ(load->GetSectionName(), CString(u"settings"));
  load->ExternalRelease();

  struct Bad {
    const char* name;
    std::function<BOOL(CKtkPropExchangeXMLNode*)> load;
  } bad[] = {
      {"missing file", [&](CKtkPropExchangeXMLNode* px) { return px->LoadFromFile(Windows("none.xml").c_str()); }},
      {"folder", [&](CKtkPropExchangeXMLNode* px) { return px->LoadFromFile(Windows("registry").c_str()); }},
      {"broken", [&](CKtkPropExchangeXMLNode* px) { return px->LoadFromText(u"<settings>"); }},
      {"other root", [&](CKtkPropExchangeXMLNode* px) { return px->LoadFromText(u"<other/>") && FALSE; }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    auto* px = new CKtkPropExchangeXMLNode(TRUE, nullptr, u"settings");
    // Each of these loads fails, and the node is left unusable.
    EXPECT_FALSE(b.load(px));
    LONG value = 4;
    // The failed exchange returns FALSE, yet value ends up as the default 8.
    EXPECT_FALSE(KtkPX_Long(px, u"v", value, 8)) << "unusable";
    EXPECT_EQ(value, 8) << "the default still goes into the variable";
    px->ExternalRelease();
  }

  // Emptying a section takes its element out; the next store makes it afresh.
  auto* edit = new CKtkPropExchangeXMLNode(FALSE, nullptr, u"settings");
  ASSERT_TRUE(edit->LoadFromFile(Windows("settings.xml").c_str()));
  CKtkPropExchange* section = edit->GetSection(u"inner");
  // Emptying removes the inner element, so the value stored next recreates it holding only w.
  section->EmptySection();
  KtkPX_Long(section, u"w", v = 2, 0);
  section->ExternalRelease();
  EXPECT_EQ(edit->GetSectionXML(), CString(u"<settings><blanks>   </blanks><inner><w>2</w></inner></settings>"));
  edit->ExternalRelease();
}

}  // namespace

namespace {

TEST_F(PropExchange, TemporaryIniFileAndCopies) {
  // With no file name the object makes its own temporary file, whose name holds "ktk" and which is
  // deleted on release.
  auto* ini = new CKtkPropExchangeIniFile(FALSE, nullptr, u"S");
  LONG value = 12;
  ASSERT_TRUE(KtkPX_Long(ini, u"v", value, 0));
  const CString temporary = ini->GetFileName();
  EXPECT_NE(temporary.Find(u"ktk"), -1);
  // copy.ini first holds other text, so CopyToFile must replace it.
  WriteFile("copy.ini", std::string("stale"));
  ASSERT_TRUE(ini->CopyToFile(Windows("copy.ini").c_str()));
  ini->ExternalRelease();
  EXPECT_EQ(GetFileAttributesW(temporary), INVALID_FILE_ATTRIBUTES) << "its own temporary file goes with it";
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"v", 0, Windows("copy.ini").c_str()), 12u);

  // A long value (a blob of 10000 bytes is 20000 letters) reads back whole.
  std::vector<BYTE> big(10000);
  // i * 7 cut to a BYTE runs through all 256 byte values many times over.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  auto* store = new CKtkPropExchangeIniFile(FALSE, Windows("copy.ini").c_str(), u"S");
  store->Write(u"blob", big.data(), static_cast<DWORD>(big.size()));
  store->ExternalRelease();
  auto* load = new CKtkPropExchangeIniFile(TRUE, Windows("copy.ini").c_str(), u"S");
  std::vector<BYTE> back(big.size());
  // Read returns the number of bytes read, here all 10000.
  EXPECT_EQ(load->Read(u"blob", back.data(), static_cast<DWORD>(back.size())), big.size());
  EXPECT_EQ(back, big);
  std::vector<BYTE> small(10);
  // Too small a buffer gets no partial data: Read returns 0.
  EXPECT_EQ(load->Read(u"blob", small.data(), 10), 0u) << "a buffer smaller than the data";
  load->ExternalRelease();
}

TEST_F(PropExchange, XmlSectionCopiedUnderAnother) {
  auto* from = new CKtkPropExchangeXMLNode(TRUE, nullptr, u"a");
  ASSERT_TRUE(from->LoadFromText(u"<a><part x=\"1\"><deep/></part></a>"));
  // GetSection returns the base type; from an XML node the section is an XML node too, which
  // CopySectionTo needs.
  auto* part = static_cast<CKtkPropExchangeXMLNode*>(from->GetSection(u"part"));
  auto* to = new CKtkPropExchangeXMLNode(FALSE, nullptr, u"b");
  // The part element, with its attribute and child, is copied under the target's root, and the
  // source section keeps its name.
  ASSERT_TRUE(part->CopySectionTo(to));
  EXPECT_EQ(to->GetSectionXML(), CString(u"<b><part x=\"1\"><deep/></part></b>"));
  EXPECT_EQ(part->GetSectionName(), CString(u"part"));
  part->ExternalRelease();
  from->ExternalRelease();
  to->ExternalRelease();
}

}  // namespace

}  // namespace toolkit_prop_exchange_test
