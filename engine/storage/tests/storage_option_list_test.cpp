/*
 * Tests CKx2OptionList, which reads and edits "key:value" entries separated by semicolons inside a
 * caller's fixed char16_t buffer, and FormatWideString. Options owns such a buffer and binds a
 * list to it, so each edit made through the list shows up in Text(). The cases cover typed lookups
 * with defaults, edits that drop a key and append it again at the end, refusal of values that
 * would reach 260 characters or that carry a separator, and the cutting of formatted text to a
 * capacity.
 */
#include <plastrum/FormatWideString.h>
#include <plastrum/Kx2OptionList.h>

#include <gtest/gtest.h>

#include <string>

namespace storage_option_list_test {

namespace {

struct Options {
  explicit Options(const char16_t* text) {
    // Copies at most 259 units; the terminator goes at the text's own length, and the texts used
    // here are all shorter than that.
    std::u16string(text).copy(buffer, 259);
    buffer[std::u16string(text).size()] = 0;
  }
  std::u16string Text() const { return buffer; }
  char16_t buffer[CKx2OptionList::kTextUnits] = {};
  // Declared after buffer, so the list is built over the already zeroed buffer; the constructor
  // body then writes the text the list reads.
  CKx2OptionList list{buffer};
};

TEST(StorageOptionList, TypedLookups) {
  // Keys match whole: "ab" is not found although "abc" is, so it gets the defaults 5 and 1. The
  // bool column also shows "flag" (no value) and "e:" (empty value) reading true, and "TRUE"
  // reading true like "true".
  Options o(u"a:1;b:true;abc:2;flag;c:TRUE;d:no;e:");
  struct Case {
    const char16_t* key;
    int has, asInt, asBool;
  } cases[] = {
      {u"a", 1, 1, 0},    {u"b", 1, 0, 1}, {u"abc", 1, 2, 0}, {u"ab", 0, 5, 1},
      {u"flag", 1, 0, 1}, {u"c", 1, 0, 1}, {u"d", 1, 0, 0},   {u"e", 1, 0, 1},
  };
  for (const auto& c : cases) {
    // The streamed key length tells which case failed.
    EXPECT_EQ(o.list.Has(c.key), c.has) << std::u16string(c.key).size();
    EXPECT_EQ(o.list.GetInt(c.key, 5), c.asInt);
    EXPECT_EQ(o.list.GetBool(c.key, 1), c.asBool);
  }
  char16_t out[CKx2OptionList::kTextUnits];
  EXPECT_EQ(o.list.Get(u"abc", out), 1);
  EXPECT_EQ(std::u16string(out), u"2");
  // A missing key still answers 1, with the fallback copied into out.
  EXPECT_EQ(o.list.GetString(u"zz", out, u"fallback"), 1);
  EXPECT_EQ(std::u16string(out), u"fallback");

  Options bare(u"b;c:2");  // an entry without a value
  EXPECT_EQ(bare.list.Get(u"b", out), 1);
  EXPECT_EQ(std::u16string(out), u"");
  EXPECT_EQ(bare.list.GetBool(u"b", 0), 1);

  // A list built without a buffer answers 0 from GetBool even when the default is 1.
  CKx2OptionList none;
  EXPECT_EQ(none.GetBool(u"a", 1), 0);
}

TEST(StorageOptionList, EditsKeepOtherKeys) {
  struct Case {
    const char16_t* before;
    // Each setter removes the key's entries and appends the new one at the end, as in "a:1;b:true"
    // becoming "b:true;a:7".
    int which;  // 0 SetInt(a, 7), 1 Remove(x), 2 Remove(a), 3 SetBool(b, 0)
    const char16_t* after;
  } cases[] = {
      {u"a:1;b:true", 0, u"b:true;a:7"},
      {u"a:1;abc:2;b:true", 0, u"abc:2;b:true;a:7"},  // keys match whole, not by prefix
      {u";;a:1;;", 1, u"a:1"},
      {u"a:1;a:2;b", 2, u"b"},
      {u"", 3, u"b:false"},
  };
  for (const auto& c : cases) {
    Options o(c.before);
    switch (c.which) {
      case 0:
        EXPECT_EQ(o.list.SetInt(u"a", 7), 1);
        break;
      case 1:
        // Removing an absent key still answers 1 and drops the empty entries: ";;a:1;;" becomes
        // "a:1".
        EXPECT_EQ(o.list.Remove(u"x"), 1);
        break;
      case 2:
        // Both "a" entries go, not only the first.
        EXPECT_EQ(o.list.Remove(u"a"), 1);
        break;
      default:
        EXPECT_EQ(o.list.SetBool(u"b", 0), 1);
        break;
    }
    EXPECT_EQ(o.Text(), c.after);
  }
}

TEST(StorageOptionList, TextNeverReaches260Characters) {
  Options o(u"k:old");
  const std::u16string fits(253, u'v');  // "k:" + 253 = 255, with "a:1;" 259
  o.list.SetString(u"a", u"1");
  EXPECT_EQ(o.list.SetString(u"k", fits.c_str()), 1);
  EXPECT_EQ(o.Text().size(), 259u);
  const std::u16string tooLong(254, u'v');
  // 254 units would make "a:1;k:" plus the value 260 long, so the set fails after the old "k"
  // entry was already taken out.
  EXPECT_EQ(o.list.SetString(u"k", tooLong.c_str()), 0);
  EXPECT_EQ(o.Text(), u"a:1");  // the key stays removed
  // A value holding ';' and a key holding ':' are refused, leaving the text unchanged.
  EXPECT_EQ(o.list.SetString(u"x", u"with;separator"), 0);
  EXPECT_EQ(o.list.SetString(u"x:y", u"v"), 0);
  EXPECT_EQ(o.Text(), u"a:1");
}

TEST(StorageFormatWideString, CutsToTheCapacity) {
  char16_t buffer[8];
  // The capacity counts the terminator: "ab-42" is 5 units plus NUL within 8, and the count 5
  // comes back.
  EXPECT_EQ(FormatWideString(buffer, 8, u"%s-%d", u"ab", 42), 5);
  EXPECT_EQ(std::u16string(buffer), u"ab-42");
  // Ten characters do not fit: the first 7 are kept with a terminator and -1 is returned.
  EXPECT_EQ(FormatWideString(buffer, 8, u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(std::u16string(buffer), u"abcdefg");
  // A zero capacity answers -1.
  EXPECT_EQ(FormatWideString(buffer, 0, u"x"), -1);
}

}  // namespace

}  // namespace storage_option_list_test
