// The reader's searches read several units at a time, past the terminator where the page
// allows it: texts that end at the last units of a page followed by one that cannot be read
// must parse as they do anywhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <win/memoryapi.h>

#include "xml_test_support.h"

namespace xml_page_edge_test {

using namespace Basalt::XMLDom;
using xmltest::Dump;

constexpr size_t kPage = 4096;

// Two pages, the second unreadable while it lives: text placed at the end of the first has
// nothing readable after it.
class GuardedPage {
 public:
  GuardedPage() : block_(static_cast<char*>(std::aligned_alloc(kPage, 2 * kPage))) {
    DWORD old = 0;
    guarded_ = block_ && VirtualProtect(block_ + kPage, kPage, PAGE_NOACCESS, &old);
  }
  ~GuardedPage() {
    DWORD old = 0;
    if (guarded_) VirtualProtect(block_ + kPage, kPage, PAGE_READWRITE, &old);
    std::free(block_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Guarded() const { return guarded_; }
  // The text copied so that its terminator is the page's last unit, less `before` units.
  const char16_t* Place(const std::u16string& text, size_t before) {
    auto* end = reinterpret_cast<char16_t*>(block_ + kPage) - 1 - before;
    char16_t* start = end - text.size();
    std::memcpy(start, text.data(), text.size() * sizeof(char16_t));
    for (char16_t* p = end; p < reinterpret_cast<char16_t*>(block_ + kPage); ++p) *p = 0;
    return start;
  }

 private:
  char* block_;
  bool guarded_ = false;
};

struct Parsed {
  std::string tree;
  ptrdiff_t stop;
  int32_t error;
};

Parsed Parse(const char16_t* text) {
  ParseInfo pi;
  XMLNode node;
  const char16_t* r = node.Load(text, &pi);
  return {Dump(node), r ? r - text : -1, pi.errorCode};
}

TEST(XmlPageEdge, TextsEndingAtAnUnreadablePageParseAsAnywhereElse) {
  GuardedPage page;
  ASSERT_TRUE(page.Guarded());
  // Each search of the reader runs into the terminator in one of these: names, values with
  // and without references, element text, closing tags, blanks, and texts cut short.
  const std::u16string texts[] = {
      u"<map version=\"1.0.1\"><node ID=\"ID_123456789\" TEXT=\"R&amp;D &lt;tag&gt; long text\">"
      u"\n<font NAME=\"SansSerif\"/>value text here</node></map>",
      u"<a b='x'   c = \"yy\">t</a   >",
      u"<a b=\"a value that is cut short",
      u"<a b=\"1&amp;2&quot;3",
      u"<a>a text that is cut short",
      u"<a><b></b>",
      u"<abcdefghijklmnopqrstuvwxyz",
      u"<a attribute-without-value",
      u"<a>                                          ",
      u"<!-- a comment that never ends",
  };
  for (const std::u16string& text : texts) {
    const Parsed expected = Parse(text.c_str());
    for (size_t before = 0; before < 40; ++before) {
      const Parsed got = Parse(page.Place(text, before));
      EXPECT_EQ(got.tree, expected.tree) << xmltest::U8(text) << " " << before;
      EXPECT_EQ(got.stop, expected.stop) << xmltest::U8(text) << " " << before;
      EXPECT_EQ(got.error, expected.error) << xmltest::U8(text) << " " << before;
    }
  }
}

}  // namespace xml_page_edge_test
