// Time values, their conversions, the checked OLE date conversion and the framework's
// small operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <basalt/error.h>
#include <foliant/kx2_app.h>
#include <foliant/time_value.h>
#include <win/fileapi.h>
#include <win/module.h>

namespace foliant_time_test {

namespace {

// Checks the time value type against the C library and the Windows time formats, then the checked
// OLE date conversion and a few small framework helpers: raising COM errors, storing error text,
// parsing numbers and colours, comparing GUIDs and freeing blocks. SetZone sets TZ and calls
// tzset, so both TimeValue's local parts and the mktime results the tests compare against follow
// the same zone. Each test here that changes the zone either ends on UTC0 or sets UTC0 before its
// zone-dependent checks, so results do not depend on test order.
void SetZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

TEST(FoliantTime, UtcConversionsAgreeWithTheCLibraryForEveryDay) {
  // 4133980799 + 1 equals 47847 × 86400, so stepping one day at a time from 0 visits exactly the
  // 47847 days counted at the end.
  const time_t first = 0, last = 4133980799;  // 1970-01-01 .. 2100-12-31 23:59:59 UTC
  int checked = 0;
  for (time_t day = first; day <= last; day += 86400, ++checked) {
    const time_t t = day + (checked * 3671) % 86400;  // a different time of day each day
    struct tm g {};
    ASSERT_TRUE(gmtime_r(&t, &g));
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(g.tm_year + 1900), st.wMonth = static_cast<WORD>(g.tm_mon + 1);
    st.wDay = static_cast<WORD>(g.tm_mday), st.wHour = static_cast<WORD>(g.tm_hour);
    st.wMinute = static_cast<WORD>(g.tm_min), st.wSecond = static_cast<WORD>(g.tm_sec);
    st.wMilliseconds = 999;  // ignored
    FILETIME ft = TimeValue::SystemTimeToFileTimeUtc(st);
    ASSERT_EQ(TimeValue::FileTimeToSeconds(ft), t) << g.tm_year + 1900 << "-" << g.tm_mon + 1 << "-" << g.tm_mday;
    SYSTEMTIME back{};
    // The round trip from seconds must give zero milliseconds and a wDayOfWeek equal to gmtime's
    // tm_wday, where Sunday is 0.
    ASSERT_TRUE(TimeValue::FileTimeToSystemTimeUtc(TimeValue::SecondsToFileTime(t), &back));
    ASSERT_TRUE(back.wYear == st.wYear && back.wMonth == st.wMonth && back.wDay == st.wDay && back.wHour == st.wHour &&
                back.wMinute == st.wMinute && back.wSecond == st.wSecond && back.wMilliseconds == 0 &&
                back.wDayOfWeek == g.tm_wday)
        << t;
  }
  EXPECT_EQ(checked, 47847);
}

TEST(FoliantTime, FileTimeArithmetic) {
  FILETIME epoch = TimeValue::SecondsToFileTime(0);
  // 116444736000000000 is the number of 100-nanosecond ticks from 1601-01-01, where FILETIME
  // starts, to the Unix epoch.
  EXPECT_EQ((static_cast<ULONGLONG>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
  FILETIME later{};
  // 25 s is 250000000 ticks; the extra 1234567 ticks are 123456700 ns, which come back through the
  // second argument while the seconds are truncated to 25.
  const ULONGLONG ticks = 116444736000000000ull + 25 * 10000000ull + 1234567;
  later.dwLowDateTime = static_cast<DWORD>(ticks), later.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  LONG nanoseconds = 0;
  EXPECT_EQ(TimeValue::FileTimeToSeconds(later, &nanoseconds), 25);
  EXPECT_EQ(nanoseconds, 123456700);
}

TEST(FoliantTime, PartsAreLocalTimeUnderEveryZone) {
  struct Case {
    int y, mo, d, h, mi, s;
  } cases[] = {{2011, 3, 5, 10, 20, 30},  {2011, 3, 27, 2, 30, 0}, {2011, 10, 30, 2, 30, 0},
               {2024, 2, 29, 23, 59, 59}, {1970, 1, 1, 0, 0, 0},   {2037, 12, 31, 12, 0, 0}};
  // The CET rule changes the clocks on the last Sunday of March and of October. 2011-03-27 02:30
  // falls in the skipped hour and 2011-10-30 02:30 in the repeated one, so TimeValue must resolve
  // both the way mktime does with tm_isdst -1.
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "JST-9", "UTC0"}) {
    SetZone(zone);
    for (const Case& c : cases) {
      struct tm parts {};
      parts.tm_year = c.y - 1900, parts.tm_mon = c.mo - 1, parts.tm_mday = c.d;
      parts.tm_hour = c.h, parts.tm_min = c.mi, parts.tm_sec = c.s, parts.tm_isdst = -1;
      // The runtime's 64-bit time ends at 1970-01-01 00:00 UTC: earlier times give -1.
      const time_t local = mktime(&parts);
      // Example: 1970-01-01 00:00 in CET is 3600 s before the epoch, so mktime gives -3600 and the
      // expected value is -1; under UTC0 it is 0 and stays 0.
      const __time64_t expected = local < 0 ? -1 : local;
      EXPECT_EQ(TimeValue(c.y, c.mo, c.d, c.h, c.mi, c.s, -1).GetTime(), expected) << zone << " " << c.y << "-" << c.mo;
    }
    TimeValue v(2011, 3, 5, 10, 20, 30, -1);
    EXPECT_EQ(v.GetYear(), 2011);
    EXPECT_EQ(v.GetMonth(), 3);
    EXPECT_EQ(v.GetDay(), 5);
    EXPECT_EQ(v.GetHour(), 10);
    EXPECT_EQ(v.GetMinute(), 20);
    EXPECT_EQ(v.GetSecond(), 30);
    EXPECT_EQ(v.GetDayOfWeek(), 7) << "a Saturday, Sunday being 1";
    SYSTEMTIME st{};
    ASSERT_EQ(v.GetAsSystemTime(&st), 1);
    EXPECT_EQ(TimeValue(st, -1), v);
    EXPECT_EQ(v.Format(u"%Y-%m-%d %H:%M:%S"), u"2011-03-05 10:20:30");
  }
  SetZone("UTC0");
  EXPECT_EQ(TimeValue(2011, 3, 5, 10, 20, 30).FormatGmt(u"%H:%M"), u"10:20");
}

TEST(FoliantTime, UnrepresentableTimesAndNullFormats) {
  SetZone("UTC0");
  TimeValue v(2011, 3, 5, 10, 20, 30);
  EXPECT_EQ(v.Format(nullptr), u"");
  SYSTEMTIME old{};
  old.wYear = 1899, old.wMonth = 12, old.wDay = 31;
  EXPECT_EQ(TimeValue(old).GetTime(), 0);
  // -1 shifted left by 62 cannot be split into calendar parts, and each accessor has its own
  // failure value: 0 for the year and the weekday, -1 for the hour, empty text, and 0 from
  // GetAsSystemTime.
  TimeValue bad(static_cast<__time64_t>(-1) << 62);
  EXPECT_EQ(bad.GetYear(), 0);
  EXPECT_EQ(bad.GetDayOfWeek(), 0);
  EXPECT_EQ(bad.GetHour(), -1);
  EXPECT_EQ(bad.Format(u"%Y"), u"");
  SYSTEMTIME st{};
  EXPECT_EQ(bad.GetAsSystemTime(&st), 0);
  v.Clear();
  EXPECT_EQ(v.GetTime(), 0);
}

TEST(FoliantTime, SpansAndArithmetic) {
  TimeSpan span(1, 2, 3, 4);
  // 1 d 2 h 3 min 4 s is 86400 + 7200 + 180 + 4 = 93784 s; 93784 / 3600 truncates to 26 total
  // hours, while GetHours gives only the 2 left after the whole day.
  EXPECT_EQ(span.GetTotalSeconds(), 93784);
  EXPECT_EQ(span.GetTotalHours(), 26);
  EXPECT_EQ(span.GetHours(), 2);
  EXPECT_EQ(span.GetMinutes(), 3);
  EXPECT_EQ(span.GetSeconds(), 4);
  EXPECT_EQ(span.GetDays(), 1);
  // The span is -86401 s in all: dividing by 86400 gives -1 day, and the remainder keeps the minus
  // sign, so -1 s.
  TimeSpan negative(-1, 0, 0, -1);
  EXPECT_EQ(negative.GetDays(), -1) << "truncated toward zero";
  EXPECT_EQ(negative.GetSeconds(), -1);
  TimeValue a(1000), b = a + span;
  EXPECT_EQ(b - a, span);
  EXPECT_LT(a, b);
  b -= span;
  EXPECT_EQ(a, b);
}

TEST(FoliantTime, CheckedOleDatesRefuse31FebruaryThatTimeValuesNormalise) {
  SYSTEMTIME feb31{};
  feb31.wYear = 2011, feb31.wMonth = 2, feb31.wDay = 31, feb31.wHour = 8;
  double date = 0;
  // 2011 is not a leap year, so the checked conversion returns 0 and CheckedDateTime is marked
  // invalid, while TimeValue carries the 3 extra days into March.
  EXPECT_EQ(SystemTimeToCheckedVariantTime(&feb31, &date), 0);
  EXPECT_TRUE(CheckedDateTime(2011, 2, 31, 8, 0, 0).m_invalid);
  SetZone("UTC0");
  EXPECT_EQ(TimeValue(2011, 2, 31, 8, 0, 0), TimeValue(2011, 3, 3, 8, 0, 0));

  SYSTEMTIME good = feb31;
  good.wDay = 28, good.wMinute = 30;
  ASSERT_EQ(SystemTimeToCheckedVariantTime(&good, &date), 1);
  // OLE dates count days from 1899-12-30: 2011-02-28 is day 40602, and 08:30 adds 8.5 / 24.
  EXPECT_DOUBLE_EQ(date, 40602 + 8.5 / 24);
  CheckedDateTime checked(2011, 2, 28, 8, 30, 0);
  EXPECT_FALSE(checked.m_invalid);
  // Before 1899-12-30 the fraction counts forward from the whole day.
  SYSTEMTIME early{};
  early.wYear = 1899, early.wMonth = 12, early.wDay = 29, early.wHour = 6;
  ASSERT_EQ(SystemTimeToCheckedVariantTime(&early, &date), 1);
  // The 06:00 time is the fraction 0.25 and moves away from zero: -1 - 0.25 = -1.25, not -1 + 0.25
  // = -0.75.
  EXPECT_DOUBLE_EQ(date, -1.25);
  bool raised = false;
  try {
    // A null output throws a heap COleException instead of returning 0; the catch frees it with
    // Delete.
    SystemTimeToCheckedVariantTime(&good, nullptr);
  } catch (CException* e) {
    raised = dynamic_cast<COleException*>(e) && static_cast<COleException*>(e)->m_sc == E_FAIL;
    e->Delete();
  }
  EXPECT_TRUE(raised) << "a null output raises E_FAIL";
}

TEST(FoliantFramework, ComErrorsAndExceptionTexts) {
  for (HRESULT hr : {E_OUTOFMEMORY, E_FAIL, E_INVALIDARG}) {
    try {
      // E_OUTOFMEMORY is thrown as a CMemoryException and the other codes as a COleException with
      // the code in m_sc; the handler frees each thrown object with Delete.
      RaiseComError(hr);
    } catch (CException* e) {
      if (hr == E_OUTOFMEMORY) {
        EXPECT_NE(dynamic_cast<CMemoryException*>(e), nullptr);
      } else {
        auto* ole = dynamic_cast<COleException*>(e);
        ASSERT_NE(ole, nullptr);
        EXPECT_EQ(ole->m_sc, hr);
      }
      e->Delete();
    }
  }
  Basalt::Error::BaseError::_ClearError();
  ExceptionToErrorText(new CSimpleException(u"Line one\r\n\tline two"));
  Basalt::Error::tagKx2ErrorBuf buf{};
  // The stored text has the CR, LF and tab removed with nothing put in their place, so the two
  // lines run together.
  Basalt::Error::BaseError::_StoreError(&buf);
  EXPECT_EQ(buf.code, Basalt::Error::kErrorMessage);
  EXPECT_EQ(std::u16string(buf.text), u"Line oneline two");
  Basalt::Error::BaseError::_ClearError();

  // The third decimal is dropped, not rounded: 12.345 gives 1234, not 1235.
  EXPECT_EQ(foliant::HundredthsFromText(u"12.345"), 1234);
  EXPECT_EQ(foliant::HundredthsFromText(u"-0.5"), -50);
  // Values past the 32-bit range saturate instead of converting out of range.
  EXPECT_EQ(foliant::HundredthsFromText(u"1e300"), INT32_MAX);
  // -21474837 × 100 = -2147483700 is below INT32_MIN (-2147483648), so it saturates as well.
  EXPECT_EQ(foliant::HundredthsFromText(u"-21474837"), INT32_MIN);
  EXPECT_EQ(foliant::HundredthsFromText(u"nan"), 0);
  EXPECT_EQ(foliant::HundredthsFromText(nullptr), 0);
  struct ColorCase {
    const char16_t* text;
    DWORD color;
    LONG transparency;
  } colors[] = {{u"#336699", 0xFF336699, 1000}, {u"#80336699", 0xFF336699, 498}, {u"#FF000000", 0xFF000000, 0},
                {u"#", 0xFF000000, 1000},       {nullptr, 0xFF000000, 1000},     {u"#zz", 0xFF000000, 1000}};
  // In every case here the returned colour has FF in its top byte. The leading pair of an
  // eight-digit text sets the transparency instead: 0x80 = 128 gives (255 - 128) × 1000 / 255,
  // truncated to 498, and FF gives 0. Six digits give 1000, and too short, null or non-hex text
  // gives 0xFF000000 with 1000.
  for (const ColorCase& c : colors) {
    LONG t = -1;
    EXPECT_EQ(foliant::ColorFromText(c.text, &t), c.color);
    EXPECT_EQ(t, c.transparency);
  }
  GUID a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, b = a;
  EXPECT_TRUE(foliant::IsEqualGUID(a, b));
  // Only the last byte of Data4 differs, so the comparison must cover the whole of Data4.
  b.Data4[7] = 0;
  EXPECT_TRUE(foliant::IsNotEqualGUID(a, b));
  void* block = ::operator new(16);
  FreeBlock(block);
}

}  // namespace

}  // namespace foliant_time_test
