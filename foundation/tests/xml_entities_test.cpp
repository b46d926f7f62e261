// The entity table: decoding and encoding, in string and bounded-buffer forms.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace xml_entities_test {

using namespace Basalt::XMLDom;
using xmltest::U8;

namespace {

// Only entries in the table are decoded. "&#65;" stays as it is, and "&amp;amp;" decodes once to
// "&amp;" because output is not read again.
TEST(XmlEntities, DecodesOnlyTheTablesReferences) {
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"a &lt;b&gt; &amp;amp; &#65;", "a <b> &amp; &#65;"},
      {u"&amp", "&amp"},
      {u"&ampX", "&ampX"},
      {u"&quot;&apos;", "\"'"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(entityDefault.RefToEntity(c.in)), c.out) << c.out;
  EXPECT_EQ(entityDefault.RefToEntity(nullptr), u"");

  // Counted and bounded forms.
  std::u16string out = u">";
  // The count limits the source units read. The first 4 units hold one reference, which is
  // appended after the existing ">", and 1 appended unit is returned.
  EXPECT_EQ(entityDefault.RefToEntity(u"&lt;&lt;x", out, 4), 1);  // the second reference is cut off
  EXPECT_EQ(out, u"><");
  EXPECT_EQ(entityDefault.RefToEntity(u"&lt;&lt;x", out, -1), 3);
  char16_t buf[3];
  // The size caps the decoded units at 2, and buf[2] must then hold the terminator for the string
  // to read "<a".
  EXPECT_EQ(entityDefault.RefToEntity(u"&lt;ab", buf, 2), 2);
  EXPECT_EQ(std::u16string(buf), u"<a");
}

TEST(XmlEntities, EncodesTheTablesCharacters) {
  EXPECT_EQ(entityDefault.EntityToRef(u"x"), u"x");
  EXPECT_EQ(entityDefault.EntityToRef(u"a<b"), u"a&lt;b");
  EXPECT_EQ(entityDefault.EntityToRef(nullptr), u"");
  // Each of the five characters has an entry; 'a' does not.
  EXPECT_EQ(entityDefault.GetEntityCount(u"<a&\"'>"), 5);
  std::u16string out;
  // A count of 1 encodes only the first '&', which gives 5 units.
  EXPECT_EQ(entityDefault.EntityToRef(u"&&", out, 1), 5);
  EXPECT_EQ(out, u"&amp;");
  // A buffer takes whole references only.
  char16_t buf[8];
  // After "ab", "&lt;" needs 4 more units but only 3 are left, so 2 is returned. With size 7,
  // "ab&lt;c" fits exactly.
  EXPECT_EQ(entityDefault.EntityToRef(u"ab<c", buf, 5), 2);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(entityDefault.EntityToRef(u"ab<c", buf, 7), 7);
  EXPECT_EQ(std::u16string(buf), u"ab&lt;c");

  EXPECT_EQ(entityDefault.GetEntity(u'>')->referenceLength, 4);
  EXPECT_EQ(entityDefault.GetEntity(u'x'), nullptr);
  EXPECT_EQ(entityDefault.GetEntity(u"&gt;rest")->character, u'>');
  // "&g" is only a prefix of "&gt;", so no entry matches.
  EXPECT_EQ(entityDefault.GetEntity(u"&g"), nullptr);
}

TEST(XmlEntities, CustomTablesDriveReaderAndWriter) {
  // Each entry is a character, its reference and that reference's length. A reference need not
  // start with '&'.
  const XmlEntiry custom[] = {{u'\u00e9', u"#eacute;", 8}, {u'&', u"&amp;", 5}};
  XMLEntitys table(custom, 2);
  ParseInfo pi;
  pi.entities = &table;
  XMLNode n;
  // The custom table replaces the default, so "&lt;" stays literal. The '&' decoded from "&amp;"
  // is not re-read, which leaves "#eacute;" to decode to é.
  ASSERT_NE(n.Load(u"<a t=\"#eacute;\">&amp;#eacute;&lt;</a>", &pi), nullptr);
  EXPECT_EQ(U8(n.GetAttrValue(u"t")), "\u00e9");
  EXPECT_EQ(U8(n.value), "&\u00e9&lt;");
  DispOption opt;
  opt.newline = 0;
  opt.entities = &table;
  // On output, é becomes "#eacute;" again, and every '&' becomes "&amp;", the one in "&lt;"
  // included.
  EXPECT_EQ(U8(n.GetXML(&opt)), "<a t=\"#eacute;\" >&amp;#eacute;&amp;lt;</a>");
}

// The reader decodes a value as the table's own decoder does, whatever the table's shape:
// references shorter and longer than four units, entries that begin alike (the first in the
// table wins), and tables too long to be indexed ahead of the parse.
TEST(XmlEntities, TheReaderDecodesAsTheTableDoes) {
  const XmlEntiry shortAndLong[] = {
      {u'1', u"&x;", 3},         {u'2', u"&xy;", 4},      {u'3', u"&xyz;", 5}, {u'4', u"&xylophon;", 10},
      {u'5', u"&xylophon;", 10}, {u'6', u"&xylophon", 9}, {u'7', u"&", 1},     {u'8', u"&&", 2},
  };
  XmlEntiry many[12];
  for (int i = 0; i < 12; ++i) {
    const std::u16string ref = u"&e" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u";";
    // {} zeroes the reference array before the units are copied in, so the units past the length
    // stay zero.
    many[i] = {static_cast<char16_t>(u'A' + i), {}, static_cast<int32_t>(ref.size())};
    ref.copy(many[i].reference, ref.size());
  }
  // The first table omits the "&" and "&&" entries, while the second includes them.
  const XMLEntitys tables[] = {XMLEntitys(shortAndLong, 6), XMLEntitys(shortAndLong, 8), XMLEntitys(many, 12),
                               entityDefault};
  const char16_t* values[] = {
      u"&x;&xy;&xyz;&xylophon;&xylopho;&xylophon",     u"a&x",   u"&xy", u"&&&x;&xy;z", u"&ea;&el;&ek;&em;&e",
      u"R&amp;D &lt;tag&gt; &quot;q&quot; &apos;&amp", u"&amp;", u"&am",
  };
  for (const XMLEntitys& table : tables) {
    ParseInfo pi;
    // entities takes a non-const pointer.
    pi.entities = const_cast<XMLEntitys*>(&table);
    for (const char16_t* value : values) {
      XMLNode n;
      // Each value appears both as an attribute and as element text, and both must equal the
      // table's own RefToEntity result.
      const std::u16string text = u"<a v=\"" + std::u16string(value) + u"\">" + value + u"</a>";
      ASSERT_NE(n.Load(text.c_str(), &pi), nullptr) << U8(text);
      const std::u16string decoded = table.RefToEntity(value);
      EXPECT_EQ(U8(n.GetAttrValue(u"v")), U8(decoded)) << U8(value) << " with " << table.entries.size();
      EXPECT_EQ(U8(n.value), U8(decoded)) << U8(value) << " with " << table.entries.size();
    }
  }
}

}  // namespace

}  // namespace xml_entities_test
