// The XML writer: the exact layout of the settings files, entity encoding, and stable
// round trips (reading back what was written gives the same text).
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace xml_writer_test {

using namespace Basalt::XMLDom;
using xmltest::U8;

namespace {

// The settings tree of the store: XMLRegistry / VTL (a key) / Language = 1033.
XMLNode SettingsTree() {
  // The tree is built by calls rather than parsed, so the writer is checked on nodes that were
  // never read from text.
  XMLNode root;
  root.name = u"XMLRegistry";
  XMLNode* vtl = root.AppendChild(u"VTL", u"");
  vtl->AppendAttr(u"IsKey", u"TRUE");
  vtl->AppendChild(u"Language", u"1033");
  return root;
}

TEST(XmlWriter, WritesTheSettingsLayout) {
  struct Case {
    const char16_t* text;  // read with the default options, then written with optDefault
    const char16_t* xml;
  } cases[] = {
      {u"<k/>", u"\n<k/>"},
      {u"<a x=\"1\"/>", u"\n<a x=\"1\" />"},
      {u"<a x='&lt;&amp;'>a&lt;b&amp;c</a>", u"\n<a x=\"&lt;&amp;\" >a&lt;b&amp;c</a>"},
      {u"<r><!--<&>--><![CDATA[<&>]]></r>", u"\n<r>\n\t<!--<&>-->\n\t<![CDATA[<&>]]>\n</r>"},
      {u"<a><b/>v</a>", u"\n<a>\n\t<b/>\n\tv\n</a>"},
      {u"<a><b><c/>w</b>v</a>", u"\n<a>\n\t<b>\n\t\t<c/>\n\t\tw\n\t</b>\n\tv\n</a>"},
  };
  // Each text is read with the default options and written with optDefault. The expected output
  // puts a newline before each element and one tab per level of depth.
  for (const Case& c : cases) {
    XMLNode n;
    ParseInfo pi;
    ASSERT_NE(n.Load(c.text, &pi), nullptr) << U8(c.text);
    EXPECT_EQ(U8(n.GetXML(&optDefault)), U8(c.xml)) << U8(c.text);
  }
  EXPECT_EQ(U8(SettingsTree().GetXML(&optDefault)),
            "\n<XMLRegistry>\n\t<VTL IsKey=\"TRUE\" >\n\t\t<Language>1033</Language>\n\t</VTL>\n</XMLRegistry>");
  // optDefault is shared by every write, so a write must hand its depth back unchanged; otherwise
  // later output would be indented wrongly.
  EXPECT_EQ(optDefault.depth, 0);
}

TEST(XmlWriter, DocumentsInstructionsAndOptions) {
  XMLDocument doc;
  ASSERT_NE(doc.Load(u"<?xml version=\"1.0\"?><r a=\"'\"><k>x</k></r>", nullptr), nullptr);
  EXPECT_EQ(U8(doc.GetXML(&optDefault)), "\n\n<?xml version=\"1.0\" ?>\n<r a=\"&apos;\" >\n\t<k>x</k>\n</r>");

  // With encoding off and single quotes, the apostrophe in the value comes out raw inside the
  // quotes, and with no newlines the whole element stays on one line.
  DispOption flat;
  flat.newline = 0;
  flat.encodeEntities = 0;
  flat.quote = '\'';
  EXPECT_EQ(U8(doc.GetRoot()->GetXML(&flat)), "<r a=''' ><k>x</k></r>");
  // A starting depth of 2 with newlines on gives two tabs before the element, and the caller's
  // depth stays 2 afterwards.
  flat.depth = 2;
  flat.newline = 1;
  EXPECT_EQ(U8(doc.GetRoot()->GetChild(0u)->GetXML(&flat)), "\n\t\t<k>x</k>");
  EXPECT_EQ(flat.depth, 2);
  EXPECT_EQ(U8(doc.GetRoot()->GetAttr(0u)->GetXML(&optDefault)), "a=\"&apos;\" ");
  // With encoding off, the value comes back as it was stored, and the apostrophe is not turned
  // into a reference.
  EXPECT_EQ(U8(doc.GetRoot()->GetAttr(0u)->GetValue(&flat)), "'");
}

TEST(XmlWriter, TextContentUsesTheGivenOptionThroughout) {
  XMLNode n;
  ParseInfo pi;
  ASSERT_NE(n.Load(u"<a><b>x&amp;y</b><!--c--><![CDATA[<z>]]>&lt;v</a>", &pi), nullptr);
  // The text joins the child's value, the CDATA content as it stands and the node's own value; the
  // comment adds nothing, and only values are encoded.
  EXPECT_EQ(U8(n.GetText(&optDefault)), "x&amp;y<z>&lt;v");
  DispOption plain;
  plain.encodeEntities = 0;
  EXPECT_EQ(U8(n.GetText(&plain)), "x&y<z><v");
  EXPECT_EQ(U8(n.GetChildText(u"b", &plain)), "x&y");
  // A missing child gives an empty string, not a failure.
  EXPECT_EQ(U8(n.GetChildText(u"none", &plain)), "");
}

TEST(XmlWriter, ReadingBackGivesTheSameText) {
  const char16_t* texts[] = {
      (u"<XMLRegistry><VTL IsKey=\"TRUE\"><VTLOption IsKey=\"TRUE\"><Language>1033</Language>"
       u"<Name>a &lt;b&gt; &amp; \"c\"</Name><Empty></Empty><Blank>  </Blank></VTLOption></VTL></XMLRegistry>"),
      // Values beside child elements, including ones that begin or end with layout characters.
      u"<a><b><c/>\n\tw</b><d/>v\n</a>",
      u"<a><b><c/>\tx\t</b></a>",
  };
  for (const char16_t* text : texts) {
    XMLNode first;
    ParseInfo pi;
    ASSERT_NE(first.Load(text, &pi), nullptr);
    // One write, then a read of that output: the trees must match and a second write must give the
    // same text, so written layout is not read back as new values.
    std::u16string once = first.GetXML(&optDefault);
    XMLNode second;
    ASSERT_NE(second.Load(once.c_str(), &pi), nullptr);
    EXPECT_EQ(xmltest::Dump(second), xmltest::Dump(first)) << U8(text);
    EXPECT_EQ(U8(second.GetXML(&optDefault)), U8(once)) << U8(text);
  }
}

}  // namespace

}  // namespace xml_writer_test
