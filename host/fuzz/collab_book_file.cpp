// A book file through the road a synchronised member takes: handed to the document under the
// book's name, then opened over a map of a few topics. The file comes from another member's
// machine; nothing it holds may crash or leak the host.
#include <cstdint>
#include <string>

#include <kx2test/FuzzInputFile.h>
#include <hostapi/exports.h>
#include <vantorel/collab_book.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

namespace {

const kx2test::FuzzInputFile& BookFile() {
  static const kx2test::FuzzInputFile file("kx2fuzzbook", "book.etq", "/tmp/kx2fuzzbook.etq");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VtlGetApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = BookFile().Write(data, size);
  const int doc = vantorel::OpenDocument(true);
  vantorel::AddTopic(doc, {}, u"one");
  vantorel::AddTopic(doc, {0}, u"one-a");
  vantorel::AddTopic(doc, {}, u"two");
  vantorel::StartBookJournal(doc);
  vantorel::SetTopicText(doc, {1}, u"journaled");
  IVtlCollabBookDocument* document = vantorel::CollabBookDocument(doc);
  if (document->AdoptBookFile(u"book", path.c_str(), 0) == 0) document->OpenBook(u"book");
  vantorel::TopicText(doc, {0, 0});
  vantorel::DropCollabBooks();
  vantorel::CloseAllDocuments();
  return 0;
}
