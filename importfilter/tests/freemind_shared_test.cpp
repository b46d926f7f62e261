// The pieces every importer shares: hyperlink descriptions, topic display texts, colour
// texts, GUID texts, face resolution, and the link targets of FreeMind maps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <basalt/xml/node.h>

#include <foliant/common/color_text.h>
#include <foliant/common/face_resolution.h>
#include <foliant/common/guid_text.h>
#include <kx2/Ref.h>
#include <foliant/common/hyperlink_description.h>
#include <foliant/common/topic_text.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/testing/leak_check.h>

#include "freemind/link_target.h"

namespace freemind_shared_test {

namespace {

// The XMind form of the call (a null subject) is checked last; the mail form must hold its child
// elements in a fixed order after the opening hyperlink tag, with the subject's "&" written as
// "&amp;".
TEST(FreeMindShared, HyperlinkDescriptions) {
  const std::u16string mail =
      foliant::BuildHyperlinkDescription(u"mailto:a@b", true, foliant::kLinkEmail, u"Hi & bye", u"t");
  // Any element not found gives npos, which is larger than every real offset, so a missing element
  // before the text breaks the ordered chain checked below even though only the text position is
  // asserted.
  const size_t type = mail.find(u"<type>email</type>"), option = mail.find(u"<option>absolute</option>"),
               link = mail.find(u"<link>mailto:a@b</link>"), subject = mail.find(u"<subject>Hi &amp; bye</subject>"),
               text = mail.find(u"<text>t</text>");
  ASSERT_NE(text, std::u16string::npos) << std::string(mail.begin(), mail.end());
  EXPECT_TRUE(mail.find(u"<hyperlink>") < type && type < option && option < link && link < subject && subject < text);

  // Kinds 0 to 4 map to these type names in this order, the same order the writer lambda below
  // uses.
  const char16_t* names[] = {u"web", u"file", u"email", u"current", u"folder"};
  for (int kind = 0; kind < 5; ++kind)
    EXPECT_NE(foliant::BuildHyperlinkDescription(u"x", false, kind, u"", u"")
                  .find(std::u16string(u"<type>") + names[kind] + u"</type>"),
              std::u16string::npos);
  EXPECT_NE(foliant::BuildHyperlinkDescription(u"x", false, 0, u"", u"").find(u"<option>relative</option>"),
            std::u16string::npos);
  // Kinds outside the table give an empty description rather than a partial element.
  EXPECT_EQ(foliant::BuildHyperlinkDescription(u"x", false, 5, u"", u""), u"") << "a kind outside 0 to 4";
  EXPECT_EQ(foliant::BuildHyperlinkDescription(u"x", false, -1, u"", u""), u"");
  // A null subject leaves out the subject element altogether, while an empty one still writes it.
  EXPECT_EQ(foliant::BuildHyperlinkDescription(u"x", true, 0, nullptr, u"").find(u"subject"), std::u16string::npos)
      << "the XMind form has no subject";
}

// The description is the text the foundation's XML writer gives for the same element,
// under the writer's shared options as they stand, whatever the texts hold.
TEST(FreeMindShared, HyperlinkDescriptionsAreWhatTheXmlWriterWrites) {
  using Basalt::XMLDom::XMLNode;
  // Builds the same element through the XML writer, with children in the same order and the
  // subject only when it is non-null, so the two texts can be compared character for character.
  auto written = [](LPCWSTR link, bool absolute, int kind, LPCWSTR subject, LPCWSTR text) {
    const char16_t* names[] = {u"web", u"file", u"email", u"current", u"folder"};
    std::unique_ptr<XMLNode> root(XMLNode::CreateNode(u"hyperlink", nullptr));
    root->AppendChild(u"type", names[kind]);
    root->AppendChild(u"option", absolute ? u"absolute" : u"relative");
    root->AppendChild(u"link", link);
    if (subject) root->AppendChild(u"subject", subject);
    root->AppendChild(u"text", text);
    Basalt::XMLDom::DispOption option = Basalt::XMLDom::optDefault;
    return root->GetXML(&option);
  };
  // The texts cover markup characters in the link and text, a null subject, accented, CJK, non-BMP
  // and line-separator characters, and a pair of GUID texts with a tab and a line feed.
  const struct {
    const char16_t *link, *subject, *text;
  } texts[] = {
      {u"http://a.example/?x=1&y=<2>", u"", u"Topic \"one\" & 'two'"},
      {u"", nullptr, u""},
      {u"mailto:a@b", u"Re: <&>", u"\u00e9\u65b0 \U0001F600 \u2028"},
      {u"{0123ABCD-4567-89EF-0123-456789ABCDEF}|{00000000-0000-0000-0000-000000000001}", u"", u"\t\n line"},
  };
  // The writer's default options are global; they are saved here and restored after each layout
  // and at the end, so later tests see the original options.
  const Basalt::XMLDom::DispOption saved = Basalt::XMLDom::optDefault;
  // A replacement entity table, including an entry that maps "x" to an empty text, so the
  // description must follow whatever table the writer has in force.
  const Basalt::XMLDom::XmlEntiry extra[] = {{u'&', u"&amp;", 5}, {u'\u00e9', u"&eacute;", 8}, {u'x', u"", 0}};
  Basalt::XMLDom::XMLEntitys wideTable(extra, 3);
  // Layout 0 is the options as saved; 1 drops newlines, 2 changes depth and turns entity encoding
  // off, 3 swaps in the table above.
  for (int layout = 0; layout < 4; ++layout) {
    Basalt::XMLDom::optDefault = saved;
    if (layout == 1) Basalt::XMLDom::optDefault.newline = 0;
    if (layout == 2) Basalt::XMLDom::optDefault.depth = 2, Basalt::XMLDom::optDefault.encodeEntities = 0;
    if (layout == 3) Basalt::XMLDom::optDefault.entities = &wideTable;
    for (const auto& t : texts)
      for (int kind = 0; kind < 5; ++kind)
        for (bool absolute : {false, true})
          EXPECT_EQ(foliant::BuildHyperlinkDescription(t.link, absolute, kind, t.subject, t.text),
                    written(t.link, absolute, kind, t.subject, t.text))
              << "layout " << layout << ", kind " << kind;
  }
  Basalt::XMLDom::optDefault = saved;
}

TEST(FreeMindShared, HashColours) {
  const struct {
    const char16_t* text;
    // The expected value uses 0 for no colour, matching value_or(0) below.
    DWORD value;  // 0: none
  } cases[] = {
      {u"#336699", 0xFF336699}, {u"#FFFFFF", 0xFFFFFFFF}, {u"#000000", 0xFF000000}, {u"#fff", 0}, {u"#808080ff", 0},
      {u"336699", 0},           {u"#33669", 0},           {u"#3366 9", 0},          {u"", 0},     {u"#", 0}};
  // Only "#" followed by six hex digits parses, with 0xFF put on top: "#336699" gives 0xFF336699;
  // three or eight digits, no "#", five digits, a space, an empty text or a lone "#" give none.
  for (const auto& c : cases) {
    auto parsed = foliant::ParseHashColor(c.text);
    EXPECT_EQ(parsed.value_or(0), c.value) << std::string(c.text, c.text + std::u16string_view(c.text).size());
  }
}

TEST(FreeMindShared, GuidTexts) {
  // Data1, Data2 and Data3 print as 8, 4 and 4 uppercase hex digits, then the first two bytes,
  // then the last six, all inside braces.
  const GUID guid{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(foliant::GuidRegistryText(guid), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  EXPECT_EQ(foliant::GuidRegistryText(GUID{}), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(FreeMindShared, LinkTargets) {
  using foliant::freemind::ClassifyLink;
  using foliant::freemind::ResolveLocalPath;
  // Stands in for the file-attribute lookup: two known files answer 0x20, one folder answers 0x10
  // and every other path answers 0xFFFFFFFF, which the checks below show as "no such file".
  auto exists = [](const char16_t* path) -> DWORD {
    const std::u16string_view p(path);
    if (p == u"C:\\docs\\a.txt" || p == u"Z:\\maps\\rel\\b.txt") return 0x20;
    if (p == u"Z:\\maps\\dir\\") return 0x10;
    return 0xFFFFFFFF;
  };
  const std::u16string folder = u"Z:\\maps\\";
  // "file:" prefixes are stripped and forward slashes become backslashes.
  EXPECT_EQ(ResolveLocalPath(u"file:/C:/docs/a.txt", folder).path, u"C:\\docs\\a.txt");
  EXPECT_TRUE(ResolveLocalPath(u"file:///C:/docs/a.txt", folder).absolute);
  EXPECT_EQ(ResolveLocalPath(u"x/C:\\docs\\a.txt", folder).path, u"C:\\docs\\a.txt") << "from the drive letter on";
  // A colon with no letter before it is no drive, so the text is taken as relative and appended to
  // the map's folder.
  EXPECT_EQ(ResolveLocalPath(u":\\x", folder).path, u"Z:\\maps\\:\\x") << "no character before the colon";
  EXPECT_FALSE(ResolveLocalPath(u":\\x", folder).absolute);
  EXPECT_EQ(ResolveLocalPath(u"rel/b.txt", folder).path, u"Z:\\maps\\rel\\b.txt");
  // A POSIX absolute path names the file itself, not one below the map's folder.
  EXPECT_EQ(ResolveLocalPath(u"/home/u/a.txt", folder).path, u"Z:\\home\\u\\a.txt");
  // The drive Z: comes from the map's folder, and the result counts as absolute.
  EXPECT_TRUE(ResolveLocalPath(u"/home/u/a.txt", folder).absolute);

  // The unary plus turns the capture-free lambda into a plain function pointer for ClassifyLink.
  auto file = ClassifyLink(u"rel/b.txt", folder, +exists);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, foliant::kLinkFile);
  EXPECT_FALSE(file->absolute);
  // "dir/" resolves to "Z:\maps\dir\", which the stub answers with 0x10, so it classifies as a
  // folder.
  auto dir = ClassifyLink(u"dir/", folder, +exists);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->kind, foliant::kLinkFolder);
  EXPECT_FALSE(ClassifyLink(u"missing.txt", folder, +exists));
  // ":\" resolves below the map's folder to a path the stub does not know, so no link results.
  EXPECT_FALSE(ClassifyLink(u":\\", folder, +exists));
  EXPECT_FALSE(ClassifyLink(u"www.example.org", folder, +exists)) << "no scheme: a file that is not there";
  // The query's subject is split off the mailto link into its own field.
  auto mail = ClassifyLink(u"mailto:x@y.org?subject=Hi", folder, +exists);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->link, u"mailto:x@y.org");
  EXPECT_EQ(mail->subject, u"Hi");
  // A leading "#" names a topic in the current map; the node identifier is kept without it.
  auto topic = ClassifyLink(u"#_Freemind_Link_12", folder, +exists);
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->kind, foliant::kLinkCurrent);
  EXPECT_EQ(topic->nodeId, u"_Freemind_Link_12");
  EXPECT_EQ(ClassifyLink(u"https://x", folder, +exists)->kind, foliant::kLinkWeb);
}

// Each Display call opens a new document, and the leak check of the base class runs over
// everything it creates.
class TopicTextTest : public vantorel::testing::HostLeakCheck {
 protected:
  // The display text of the central topic of a new document holding `text` (written as
  // the importers write), read into a buffer of `size` characters filled with "#".
  static std::u16string Display(const std::u16string& text, LONG size, LONG* result) {
    vantorel::OpenDocument(true);
    IVtlDocumentManager* documents = vantorel::DocumentManager();
    IVtlDocument* document = nullptr;
    // The document ends as the last one the manager lists, which is taken as the one just opened.
    for (ULONG_PTR position = documents->GetFirstDocumentPosition(); position;)
      document = documents->GetNextDocument(&position);
    kx2::Ref<IVtlModel> model(document->GetModel());
    kx2::Ref<IVtlObject> root(model->GetRootNode(0));
    EXPECT_TRUE(model->PlaceObject(0, root.get(), 0));
    EXPECT_TRUE(foliant::WriteHostText(model.get(), text));
    kx2::Ref<IVtlObject> textObject(
        root->GetObject(root->FindAttached(vantorel::kRoleTextStyle), vantorel::kRoleTextStyle));
    // Filled with "#" so characters the call leaves unwritten stay visible; when no terminating
    // null is written, the whole buffer is returned.
    std::u16string buffer(static_cast<size_t>(size), u'#');
    *result = foliant::GetTopicDisplayText(model.get(), textObject.get(), buffer.data(), size);
    return buffer.substr(0, buffer.find(u'\0'));
  }
};

// Leading blanks and tabs are dropped, the first non-empty line is kept, a tab becomes a space,
// and a 150-letter text shows as 100 letters; "   " writes nothing, returns 0 and leaves all 260
// "#" in place.
TEST_F(TopicTextTest, DisplayText) {
  const std::u16string letters150(150, u'x');
  const struct {
    std::u16string text;
    LONG size;
    std::u16string display;
    LONG result;
  } cases[] = {
      {u"  \t\tStart here", 260, u"Start here", 9},
      {u"first line\nsecond line", 260, u"first line", 9},
      {u"\n\nafter breaks", 260, u"after breaks", 11},
      {u"a\tb", 260, u"a b", 2},
      {letters150, 260, std::u16string(100, u'x'), 100},
      {u"abcdef", 4, u"abc", 3},
      {u"ab", 3, u"ab", 2},
      {u"   ", 260, std::u16string(260, u'#'), 0},
  };
  for (const auto& c : cases) {
    LONG result = -1;
    const std::u16string shown = Display(c.text, c.size, &result);
    EXPECT_EQ(result, c.result) << std::string(c.text.begin(), c.text.end());
    // The expectation is cut to the buffer size, so a 260-character display of "#" is compared
    // whole.
    EXPECT_EQ(shown, c.display.substr(0, std::min(c.display.size(), static_cast<size_t>(c.size))))
        << std::string(c.text.begin(), c.text.end());
  }
}

// A face name is kept only on an exact match in the host's list; any other name, "verdana"
// included, gives the host's default face, Arial.
TEST_F(TopicTextTest, FacesResolveAgainstTheHostsList) {
  foliant::FaceResolver faces(VtlGetApplication());
  EXPECT_EQ(faces.Resolve(u"Verdana"), u"Verdana");
  EXPECT_EQ(faces.Resolve(u"verdana"), u"Arial") << "compared exactly";
  EXPECT_EQ(faces.Resolve(u"SansSerif"), u"Arial") << "the host's default face";
  EXPECT_EQ(foliant::ResolveFaceName(VtlGetApplication(), u"Georgia"), u"Georgia");
}

}  // namespace

}  // namespace freemind_shared_test
