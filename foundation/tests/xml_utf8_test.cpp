// Reading UTF-8 text straight (LoadUtf8) gives what reading the same text converted to
// UTF-16 gives: the same tree, the same stop (counted in units of the converted text) and the
// same first error, under every parse option, for well-formed and malformed UTF-8, and for
// the XML of every real map.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xml_test_support.h"

namespace xml_utf8_test {

using namespace Basalt::XMLDom;
namespace fs = std::filesystem;

// Everything one parse reports, compared member by member by the defaulted equality, so a
// difference in the tree, the stop, the error flag, the code, the offset or the message fails the
// comparison.
struct Outcome {
  std::string tree;
  ptrdiff_t stop;  // in units of the converted text; -1 for no result
  bool occurred;
  int32_t code;
  int32_t offset;
  std::string message;

  bool operator==(const Outcome&) const = default;
};

// Lets gtest print both outcomes when they differ, with the error shown as flag/code and offset.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{" << o.tree << " stop " << o.stop << " error " << o.occurred << "/" << o.code << " at " << o.offset
            << " '" << o.message << "'}";
}

// Turns a count of bytes into a count of UTF-16 units, so that a stop found in the UTF-8 text can
// be compared with one found in the converted text.
size_t UnitsOf(std::string_view bytes) { return kx2::Utf8ToUtf16Into(bytes, nullptr, 0); }

template <class Node>
Outcome Finish(const Node& node, const ParseInfo& pi, ptrdiff_t stop) {
  return {xmltest::Dump(node), stop, pi.errorOccurred, pi.errorCode, pi.errorOffset, xmltest::U8(pi.errorText)};
}

// As a document (root, instructions and comments around it) or as one node.
Outcome ViaUtf16(const std::string& bytes, const ParseInfo& options, bool document) {
  // The reference route converts the whole input first, so its stop is already counted in units of
  // the converted text.
  const std::u16string text = kx2::Utf8ToUtf16(bytes);
  // Each run works on its own copy of the options, so an error reported by one parse cannot carry
  // into the next.
  ParseInfo pi = options;
  if (document) {
    XMLDocument doc;
    const char16_t* r = doc.Load(text.c_str(), &pi);
    return Finish(doc, pi, r ? r - text.c_str() : -1);
  }
  XMLNode node;
  const char16_t* r = node.Load(text.c_str(), &pi);
  return Finish(node, pi, r ? r - text.c_str() : -1);
}

Outcome ViaUtf8(const std::string& bytes, const ParseInfo& options, bool document) {
  ParseInfo pi = options;
  // Converts only the bytes before the returned pointer. For example, "<\xC3\xA4/>" parsed to its
  // end stops after 5 bytes, which is 4 units, because the two-byte letter becomes one unit.
  auto stop = [&](const char* r) {
    return r ? static_cast<ptrdiff_t>(UnitsOf(std::string_view(bytes.c_str(), r - bytes.c_str()))) : -1;
  };
  if (document) {
    XMLDocument doc;
    const char* r = doc.LoadUtf8(bytes.c_str(), &pi);
    // The returned pointer must lie inside the input or one past its end; the stop conversion
    // reads the bytes before it.
    EXPECT_TRUE(!r || (r >= bytes.c_str() && r <= bytes.c_str() + bytes.size()));
    return Finish(doc, pi, stop(r));
  }
  XMLNode node;
  const char* r = node.LoadUtf8(bytes.c_str(), &pi);
  return Finish(node, pi, stop(r));
}

// Each entry gives the character, its reference and the reference's length in units. In the first
// table a reference begins with a non-ASCII mark; in the second it begins with '&' and has a
// non-ASCII middle.
const XmlEntiry kNonAsciiLead[] = {{u'&', u"&amp;", 5}, {u'\u00e9', u"\u00abe\u00bb", 3}};
const XmlEntiry kNonAsciiInside[] = {{u'<', u"&lt;", 4}, {u'\u00e9', u"&\u00e9;", 3}};
// These tables are kept at namespace scope because the options only point at them, so they must
// outlive every copy of the options.
XMLEntitys g_nonAsciiLead(kNonAsciiLead, 2);
XMLEntitys g_nonAsciiInside(kNonAsciiInside, 2);

// Most entries start again from the default options. The escape-and-trim entry builds on the
// escape entry, and the second entity table replaces the first.
std::vector<std::pair<std::string, ParseInfo>> Options() {
  std::vector<std::pair<std::string, ParseInfo>> out;
  ParseInfo pi;
  out.emplace_back("default", pi);
  pi.trim = true;
  out.emplace_back("trim", pi);
  pi = ParseInfo();
  pi.decodeEntities = false;
  out.emplace_back("no decoding", pi);
  pi = ParseInfo();
  pi.tolerateMismatch = true;
  out.emplace_back("tolerate", pi);
  pi = ParseInfo();
  pi.escapeChar = u'\\';
  out.emplace_back("escape \\", pi);
  pi.trim = true;
  out.emplace_back("escape \\ and trim", pi);
  pi = ParseInfo();
  pi.escapeChar = u'\u00e4';  // not ASCII: the text is converted first
  out.emplace_back("escape a-umlaut", pi);
  pi = ParseInfo();
  pi.entities = &g_nonAsciiLead;
  out.emplace_back("references of two leads", pi);
  pi.entities = &g_nonAsciiInside;
  out.emplace_back("a non-ASCII reference", pi);
  return out;
}

// The edge cases of the reader, and what UTF-8 adds: characters of two, three and four
// bytes in names, values, texts and closing tags; white space outside ASCII where the reader
// skips or trims it; malformed and truncated sequences beside every mark the reader looks
// for; and texts long enough for the searches' wide steps.
const char* const kTexts[] = {
    "<a x=\"1\" y='2' z=3>t</a>",
    "<a><b/>tail</a>",
    "<a>head<b/>tail</a>",
    "<a>\n\t<b/>\n</a>",
    "<a><b></a>",
    "<a></b></a>",
    "<a x >t</a>",
    "<a x/>",
    "<a x=1/>",
    "<a/ >",
    "<a>text",
    "<?xml version=\"1.0\"?><!-- c --><r/>",
    "<r><!--c--><k/></r>",
    "</x>",
    "no markup",
    "<topic N\xC3\xA4me=\"Gr\xC3\xB6\xC3\x9F"
    "e &amp; Gewicht\">\xE6\x97\xA5\xE6\x9C\xAC &lt;x&gt;</topic>",
    "<\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0><\xD1\x83\xD0\xB7\xD0\xB5\xD0\xBB t='\xD0\xB4\xD0\xB0'/>"
    "</\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0>",
    "<\xC3\xA4><\xC3\xB6></\xC3\xBC></\xC3\xA4>",
    "<a><b></b\xC3\xA4></a>",
    "<a x=\"1\"\xC2\xA0 y=\"2\"\xE2\x80\x83z=\"3\"\xE3\x80\x80\xC2\x85/>",
    "<a x=\"1\"\xC2\xA1y=\"2\"/>",
    "<a x=\"1\"\xE2\x80\x8B y=\"2\"/>",
    "<a x=\"\xC2\xA0 v \xE3\x80\x80\">\xC2\xA0 text \xE1\x9A\x80</a>",
    "<a>\xE2\x80\xA8<b/>\xE2\x81\x9F</a>",
    "<a x=\"\xE3\x81\">\xFF\xFE<b/>\xC0\x80</a>",
    "<a>\xE3<b/>\xF0\x9F</a>",
    "<a x=\"\xF0\x9F\">",
    "<a x=\"\xF0\x9F\x98\x80\">\xF0\x9F\x98\x80<\xF0\x9F\x98\x80/></a>",
    "<a x=\"\xED\xA0\x80\">\xED\xBF\xBF</a>",
    "<\xC3\xA4 x=\"\xC3\xBC\"/ >",
    "<\xE6\x97\xA5\xE6\x9C\xAC attr",
    "<a>\xE6\x97\xA5\xE6\x9C\xAC</b>",
    "<a x=\"1\\\"2\">t\\<x</a>",
    "<r><!-- a \\--> b --><k/></r>",
    "<r><![cdata[\xC3\xBC]]></r>",
    "<a>\xC3\xBC&amp;\xC3\xB6&#65;&amp</a>",
    "<a>\xC2\xAB"
    "e\xC2\xBB &\xC3\xA9; &lt;</a>",
    "<a>\xC3\xA4\\\xC3\xA4 \\\\ \xC3\xA4</a>",
    "<a x=\"0123456789012345678901234567890123456789\" y=\"0123456789012345678901234567890123\xC3\xA4\">"
    "0123456789012345678901234567890123456789&amp;0123456789012345678901234567890123456789</a>",
    "<longelementnamethatgoesonandonandon><longelementnamethatgoesonandonandon/>"
    "</longelementnamethatgoesonandonandon>",
};

// Every option set, every text, and both the document route and the node route are checked. The
// failure message names the option set and the route, and shows the converted text.
TEST(XmlUtf8, ReadsAsTheTextConvertedToUtf16) {
  for (const auto& [label, options] : Options())
    for (const char* text : kTexts)
      for (bool document : {true, false})
        EXPECT_EQ(ViaUtf8(text, options, document), ViaUtf16(text, options, document))
            << label << (document ? ", document: " : ", node: ") << xmltest::Shown(kx2::Utf8ToUtf16(text));
}

// A null text gives no result on both routes.
TEST(XmlUtf8, NullTextGivesNoResult) {
  XMLDocument doc;
  EXPECT_EQ(doc.LoadUtf8(nullptr, nullptr), nullptr);
  XMLNode node;
  EXPECT_EQ(node.LoadUtf8(nullptr, nullptr), nullptr);
}

// Real map files are compared under the default options, read as documents. A .mm file is compared
// whole; any other file is opened as a zip package and its named XML parts are compared.
TEST(XmlUtf8, EveryRealMapReadsAsItsConvertedText) {
  const fs::path maps = fs::path(KX2_SHARED_DIR) / "testdata" / "maps";
  if (!fs::is_directory(maps)) GTEST_SKIP() << "real maps not found under " << maps;
  int compared = 0;
  std::error_code ec;
  for (const char* folder : {"mm", "mmap", "xmind"})
    for (const auto& entry : fs::directory_iterator(maps / folder, ec)) {
      std::vector<std::string> xml;
      if (entry.path().extension() == ".mm") {
        // The bytes are kept as they stand, so both routes see the same input.
        std::ifstream in(entry.path(), std::ios::binary);
        xml.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else {
        int error = 0;
        zip_t* z = zip_open(entry.path().c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(z, nullptr) << entry.path();
        for (const char* name : {"content.xml", "styles.xml", "Document.xml"}) {
          zip_stat_t st;
          // A package that lacks one of the named parts skips that part; part names are matched
          // without regard to case.
          if (zip_stat(z, name, ZIP_FL_NOCASE, &st) != 0) continue;
          std::string data(st.size, '\0');
          zip_file_t* f = zip_fopen(z, name, ZIP_FL_NOCASE);
          ASSERT_NE(f, nullptr);
          EXPECT_EQ(zip_fread(f, data.data(), st.size), static_cast<zip_int64_t>(st.size));
          zip_fclose(f);
          xml.push_back(std::move(data));
        }
        zip_close(z);
      }
      for (const std::string& text : xml) {
        EXPECT_EQ(ViaUtf8(text, ParseInfo(), true), ViaUtf16(text, ParseInfo(), true)) << entry.path().filename();
        ++compared;
      }
    }
  // A missing folder gives no entries instead of failing, so this minimum catches a data folder
  // that is absent or has been emptied.
  EXPECT_GE(compared, 40);
}

}  // namespace xml_utf8_test
