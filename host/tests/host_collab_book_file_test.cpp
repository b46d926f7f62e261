// The collaboration book's file: a document's topic tree saved by one member and opened by
// another, whose tree then is the saved one's, with what it applied while waiting for the
// book applied again over it; a file that is no whole book changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kx2/PathMap.h>
#include <kx2test/TempFiles.h>
#include <hostapi/exports.h>
#include <vantorel/collab_book.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

namespace host_collab_book_file_test {

namespace {

namespace fs = std::filesystem;

class CollabBookFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtlGetApplication();
    vantorel::CloseAllDocuments();
  }
  void TearDown() override {
    vantorel::DropCollabBooks();
    vantorel::CloseAllDocuments();
  }
  // Joins the name to the test's temporary folder and gives the Windows form of the path, which is
  // the form passed to SaveTo and AdoptBookFile.
  std::u16string Path(const std::string& name) const { return kx2::ToWindowsPath((folder_.path / name).string()); }
  // Hands the file to the document under the book's name and opens it.
  static LONG Open(int doc, const std::u16string& path) {
    IVtlCollabBookDocument* document = vantorel::CollabBookDocument(doc);
    // A failed hand-over gives -2, apart from OpenBook's own results: the tests expect 1 for an
    // opened book and -1 for a file that is no whole book.
    if (document->AdoptBookFile(u"book", path.c_str(), 0) != 0) return -2;
    return document->OpenBook(u"book");
  }
  // The tree as "path=text" lines in pre-order.
  static std::string Tree(int doc) {
    // The walk starts at the empty path, which is the central topic; its name is empty, so its
    // line begins with "=".
    std::string out;
    std::vector<int> path;
    Walk(doc, path, out);
    return out;
  }
  // Returns at once when no topic is at path. Otherwise it writes the topic's line, then tries
  // children 0, 1, 2 and so on, and stops at the first index with no topic. Children are therefore
  // expected to be numbered without gaps.
  static void Walk(int doc, std::vector<int>& path, std::string& out) {
    LONG selector[4];
    if (!vantorel::TopicSelector(doc, path, selector)) return;
    std::string name;
    // The path {1, 2} becomes "1/2", and the empty path becomes "".
    for (size_t i = 0; i < path.size(); ++i) name += (i ? "/" : "") + std::to_string(path[i]);
    const std::u16string text = vantorel::TopicText(doc, path);
    // Each UTF-16 unit is narrowed to one char, so only ASCII texts print as written.
    out += name + "=" + std::string(text.begin(), text.end()) + "\n";
    for (int i = 0;; ++i) {
      path.push_back(i);
      LONG child[4];
      const bool exists = vantorel::TopicSelector(doc, path, child);
      if (exists) Walk(doc, path, out);
      // The path is popped before the loop can break, so it has its length from entry again when
      // this call returns to its caller.
      path.pop_back();
      if (!exists) break;
    }
  }

  kx2test::TempFolder folder_{"collab-book-file"};
};

// The master's tree and the member's own tree differ in shape and size. After the member opens the
// master's book, nothing of x, y or z is left.
TEST_F(CollabBookFileTest, AnOpenedBookGivesTheDocumentTheSavedTree) {
  const int master = vantorel::OpenDocument();
  vantorel::AddTopic(master, {}, u"one");
  vantorel::AddTopic(master, {0}, u"one-a");
  vantorel::AddTopic(master, {}, u"two\nsecond line");
  const int member = vantorel::OpenDocument();
  vantorel::AddTopic(member, {}, u"x");
  vantorel::AddTopic(member, {0}, u"x-a");
  vantorel::AddTopic(member, {0}, u"x-b");
  vantorel::AddTopic(member, {}, u"y");
  vantorel::AddTopic(member, {}, u"z");
  ASSERT_EQ(vantorel::CollabBook(master)->SaveTo(Path("book.etq").c_str(), u"ETq", nullptr), 1);
  EXPECT_EQ(Open(member, Path("book.etq")), 1);
  // The second topic prints as "two" alone, without its second line. The test therefore checks
  // that line by saving the member's book and comparing the two files.
  EXPECT_EQ(Tree(member), "=\n0=one\n0/0=one-a\n1=two\n");
  EXPECT_EQ(Tree(member), Tree(master));
  // The second line of a text comes too.
  ASSERT_EQ(vantorel::CollabBook(member)->SaveTo(Path("again.etq").c_str(), u"ETq", nullptr), 1);
  std::ifstream first(folder_.path / "book.etq", std::ios::binary),
      second(folder_.path / "again.etq", std::ios::binary);
  // The whole files are compared byte for byte, so any part of a text that was lost would show.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}),
            std::string(std::istreambuf_iterator<char>(second), {}));
}

// What the member set while it waited for the book may be newer than the book: it is set
// again over it. Once a book is open the journal ends.
TEST_F(CollabBookFileTest, WhatTheMemberAppliedWhileWaitingStandsOverTheBook) {
  // Topic 0 is set before the journal starts and topic 1 after it. Opening the book keeps only the
  // later change, on top of the book.
  const int master = vantorel::OpenDocument();
  vantorel::AddTopic(master, {}, u"one");
  vantorel::AddTopic(master, {}, u"two");
  ASSERT_EQ(vantorel::CollabBook(master)->SaveTo(Path("book.etq").c_str(), u"ETq", nullptr), 1);
  const int member = vantorel::OpenDocument();
  vantorel::AddTopic(member, {}, u"old one");
  vantorel::AddTopic(member, {}, u"old two");
  vantorel::SetTopicText(member, {0}, u"before the journal");
  vantorel::StartBookJournal(member);
  vantorel::SetTopicText(member, {1}, u"while waiting");
  EXPECT_EQ(Open(member, Path("book.etq")), 1);
  EXPECT_EQ(Tree(member), "=\n0=one\n1=while waiting\n");
  vantorel::SetTopicText(member, {0}, u"after the book");
  // This second open gives the book's tree exactly: "after the book" and "while waiting" both go,
  // because the first open ended the journal.
  EXPECT_EQ(Open(member, Path("book.etq")), 1);
  EXPECT_EQ(Tree(member), "=\n0=one\n1=two\n");
}

// Little-endian: 7 is written as the bytes 7, 0, 0, 0.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A topic: depth, text, then properties as (id, type, payload bytes).
std::vector<unsigned char> Topic(uint32_t depth, const std::string& text,
                                 const std::vector<std::vector<unsigned char>>& properties = {}) {
  // The count is the text's length in characters. Each char is followed by a zero byte, so "a"
  // takes two bytes as UTF-16LE.
  std::vector<unsigned char> out;
  PutU32(out, depth);
  PutU32(out, static_cast<uint32_t>(text.size()));
  for (char c : text) out.insert(out.end(), {static_cast<unsigned char>(c), 0});
  PutU32(out, static_cast<uint32_t>(properties.size()));
  for (const auto& p : properties) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The count is written on its own and not taken from topics, so a case can make the two disagree.
std::vector<unsigned char> Book(uint32_t count, const std::vector<std::vector<unsigned char>>& topics) {
  std::vector<unsigned char> out{'V', 'T', 'L', 'B', 'O', 'O', 'K', '1'};
  PutU32(out, count);
  for (const auto& t : topics) out.insert(out.end(), t.begin(), t.end());
  return out;
}

TEST_F(CollabBookFileTest, AFileThatIsNoWholeBookChangesNothing) {
  const std::vector<unsigned char> number{0x01, 0x40, 4, 0, 7, 0, 0, 0};    // 0x4001, type 4, 7
  const std::vector<unsigned char> pointer{0x02, 0x40, 14, 0, 0, 0, 0, 0};  // a GUID pointer
  std::vector<unsigned char> truncated = Book(2, {Topic(0, "c"), Topic(1, "a")});
  // This drops the last byte, which is the final byte of the second topic's property count.
  truncated.pop_back();
  std::vector<unsigned char> trailing = Book(1, {Topic(0, "c")});
  trailing.push_back(0);
  // The book has one central topic and 1001 topics, each one level below the one before it (depths
  // 1 to 1001). Each step is a single level, so only the depth itself makes the book unreadable.
  std::vector<unsigned char> deep = Book(1002, {Topic(0, "c")});
  for (uint32_t d = 1; d <= 1001; ++d) {
    const auto t = Topic(d, "");
    deep.insert(deep.end(), t.begin(), t.end());
  }
  std::vector<unsigned char> wrongHead = Book(1, {Topic(0, "c")});
  // Index 7 is the last of the eight head bytes.
  wrongHead[7] = '2';
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"wrong head", wrongHead},
      {"no topic", Book(0, {})},
      {"fewer topics than counted", Book(3, {Topic(0, "c"), Topic(1, "a")})},
      {"a field cut short", truncated},
      {"bytes left over", trailing},
      {"a child two levels down", Book(2, {Topic(0, "c"), Topic(2, "a")})},
      {"a second central topic", Book(2, {Topic(0, "c"), Topic(0, "d")})},
      {"a value that is no text or number", Book(1, {Topic(0, "c", {pointer})})},
      {"more levels than a map has", deep},
  };
  // After each refused file, the tree must still be this one topic.
  const int member = vantorel::OpenDocument();
  vantorel::AddTopic(member, {}, u"kept");
  const std::string before = Tree(member);
  for (const Case& c : cases) {
    const fs::path file = folder_.path / "bad.etq";
    // The same file is rewritten with trunc for each case, so no bytes from an earlier case are
    // left in it.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(Open(member, Path("bad.etq")), -1) << c.what;
    EXPECT_EQ(Tree(member), before) << c.what;
  }
  // The same with whole fields opens.
  const fs::path file = folder_.path / "good.etq";
  // This is the truncated case's two topics made whole, with a number property. The depth-0 topic
  // becomes the central topic "c" and the depth-1 topic its first child "a"; properties do not
  // show in Tree.
  const auto good = Book(2, {Topic(0, "c", {number}), Topic(1, "a")});
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  EXPECT_EQ(Open(member, Path("good.etq")), 1);
  EXPECT_EQ(Tree(member), "=c\n0=a\n");
}

}  // namespace

}  // namespace host_collab_book_file_test
