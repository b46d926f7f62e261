// The book file: a document's topic tree written and read field by field.
#include "collab/book_file.h"

#include <kx2/ByteOrder.h>
#include <vantorel/collab_book.h>

#include "core/bstr.h"
#include "model/model_object.h"
#include "model/property_copy.h"

namespace vantorel::detail {
namespace {

// Every book begins with these eight bytes. DecodeBook refuses any byte vector whose first eight
// bytes differ before it reads anything else.
constexpr char kMagic[8] = {'V', 'T', 'L', 'B', 'O', 'O', 'K', '1'};
// A book comes from another member's machine: it is loaded topic by topic down its levels,
// so a tree deeper than any map is refused rather than run down the stack.
constexpr uint32_t kMaxDepth = 1000;

// The plain number types. EncodeTopic writes each of them from u32 as 32 bits, and DecodeTopic
// reads that back into the 64-bit number field.
bool IsNumberType(WORD type) { return type >= 2 && type <= 9; }

// Appends fields to a growing byte vector, every integer little-endian through the kx2 store
// helpers. It never fails, so EncodeBook has no error path.
class Writer {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  void U16(uint16_t v) {
    unsigned char b[2];
    kx2::StoreLe16(b, v);
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    unsigned char b[4];
    kx2::StoreLe32(b, v);
    Bytes(b, 4);
  }
  void U64(uint64_t v) {
    unsigned char b[8];
    kx2::StoreLe64(b, v);
    Bytes(b, 8);
  }
  // A text is its UTF-16 unit count as 32 bits, then each unit as 16 bits. For example, u"ab"
  // takes 4 + 2 * 2 = 8 bytes.
  void Text(std::u16string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) U16(c);
  }
  std::vector<unsigned char>& out() { return out_; }

 private:
  std::vector<unsigned char> out_;
};

// Reads fields from the front of a byte vector it only refers to, so the vector must outlive the
// Reader. A read that would run past the end returns false and leaves the position where it was.
class Reader {
 public:
  explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  // at_ never passes bytes_.size(), so the subtraction cannot wrap. With 10 bytes and at_ = 8,
  // Has(2) is true and Has(3) is false.
  bool Has(size_t size) const { return bytes_.size() - at_ >= size; }
  bool U16(uint16_t* v) {
    return Read(2, [&](const unsigned char* p) { *v = kx2::LoadLe16(p); });
  }
  bool U32(uint32_t* v) {
    return Read(4, [&](const unsigned char* p) { *v = kx2::LoadLe32(p); });
  }
  bool U64(uint64_t* v) {
    return Read(8, [&](const unsigned char* p) { *v = kx2::LoadLe64(p); });
  }
  bool Text(std::u16string* text) {
    uint32_t units = 0;
    // The whole text is checked against the bytes left before resizing. A unit count larger than
    // what remains fails here, before any memory is reserved, and the unit reads below then cannot
    // fail.
    if (!U32(&units) || !Has(size_t{units} * 2)) return false;
    text->resize(units);
    for (uint32_t i = 0; i < units; ++i) {
      uint16_t unit = 0;
      U16(&unit);
      (*text)[i] = static_cast<char16_t>(unit);
    }
    return true;
  }
  bool Skip(size_t size) {
    return Read(size, [](const unsigned char*) {});
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  template <class F>
  bool Read(size_t size, F f) {
    if (!Has(size)) return false;
    f(bytes_.data() + at_);
    at_ += size;
    return true;
  }
  const std::vector<unsigned char>& bytes_;
  size_t at_ = 0;
};

// Writes a topic as its depth, its plain text and its kept properties, then each child's subtree
// at depth + 1. This gives DecodeBook the pre-order list whose depths it checks.
void EncodeTopic(Writer& w, VtlTopic* topic, uint32_t depth) {
  w.U32(depth);
  VtlObject* text = topic->textObject();
  w.Text(text ? text->PlainText() : std::u16string());
  // Only text, plain number and wide properties are written. A property of any other type is left
  // out of the book, so it is neither counted nor read back.
  std::vector<std::pair<USHORT, const PropertyValue*>> kept;
  for (const auto& [id, value] : topic->properties().InIdOrder()) {
    if (value->type == kPropText || IsNumberType(value->type) || value->type == kPropWide) kept.emplace_back(id, value);
  }
  w.U32(static_cast<uint32_t>(kept.size()));
  for (const auto& [id, value] : kept) {
    w.U16(id);
    w.U16(value->type);
    if (value->type == kPropText) {
      // A null text is written as an empty one, with length 0.
      w.Text(std::u16string_view(reinterpret_cast<const char16_t*>(value->text),
                                 value->text ? BstrLength(value->text) : 0));
    } else if (value->type == kPropWide) {
      w.U64(value->u64);
    } else {
      w.U32(value->u32);
    }
  }
  for (const VtlTopic::Child& child : topic->children()) EncodeTopic(w, child.topic.get(), depth + 1);
}

// Reads one topic as EncodeTopic wrote it. A property type other than text, a number type or wide
// fails the whole book, since the size of its value cannot be known.
bool DecodeTopic(Reader& r, BookTopic* topic) {
  uint32_t count = 0;
  if (!r.U32(&topic->depth) || !r.Text(&topic->text) || !r.U32(&count)) return false;
  // Each property takes at least eight bytes: a count the rest cannot hold is no book.
  if (!r.Has(size_t{count} * 8)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    USHORT id = 0;
    BookValue value;
    if (!r.U16(&id) || !r.U16(&value.type)) return false;
    if (value.type == kPropText) {
      if (!r.Text(&value.text)) return false;
    } else if (value.type == kPropWide) {
      if (!r.U64(&value.number)) return false;
    } else if (IsNumberType(value.type)) {
      uint32_t number = 0;
      if (!r.U32(&number)) return false;
      value.number = number;
    } else {
      return false;
    }
    topic->properties.emplace_back(id, std::move(value));
  }
  return true;
}

// Turns a decoded value into a property record and sets it on the topic. The text is allocated
// here with AllocBstr and released through ClearOwnedValue once SetProperty returns. Number types
// take the low 32 bits of number.
void SetBookValue(VtlTopic* topic, USHORT id, const BookValue& value) {
  PropertyValue record{};
  record.type = value.type;
  if (value.type == kPropText) {
    record.text = AllocBstr(value.text);
  } else if (value.type == kPropWide) {
    record.u64 = value.number;
  } else {
    record.u32 = static_cast<uint32_t>(value.number);
  }
  topic->SetProperty(id, &record);
  ClearOwnedValue(record);
}

// Fills `topic` from topics[at] and its subtree; answers the place behind the subtree.
size_t LoadTopic(VtlTopic* topic, const std::vector<BookTopic>& topics, size_t at) {
  // Children are matched by position: the k-th child entry fills the topic's k-th existing child,
  // and a child is added only past the end. Depths 0, 1, 2, 1 load the root, its child 0 with one
  // grandchild, then its child 1. The call for entry 1 returns 3, where the depth-1 entry stops
  // that child's loop.
  const BookTopic& entry = topics[at];
  WriteTopicText(topic, entry.text);
  for (const auto& [id, value] : entry.properties) SetBookValue(topic, id, value);
  size_t next = at + 1;
  size_t child = 0;
  // The loop ends at the first entry that is not one level below this one. Because DecodeBook
  // allows each depth to be at most one more than the one before, that entry belongs to an
  // ancestor or ends the list.
  while (next < topics.size() && topics[next].depth == entry.depth + 1) {
    VtlTopic* target =
        child < topic->children().size() ? topic->children()[child].topic.get() : topic->AddChild(kVtlInsertChild);
    // When a child cannot be added, returning topics.size() ends every enclosing loop, so the rest
    // of the list is not loaded.
    if (!target) return topics.size();
    next = LoadTopic(target, topics, next);
    ++child;
  }
  auto& children = topic->children();
  // When the loop ends normally, children past the last one the book gives are dropped from the
  // back. The topic then has as many children as the book lists for it.
  while (children.size() > child) {
    children.back().topic->DropTree();
    children.pop_back();
  }
  return next;
}

}  // namespace

// The topics are counted first, without recursion, because the count is written ahead of them. A
// root with two children and no grandchildren gives 3.
std::vector<unsigned char> EncodeBook(VtlTopic* root) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  size_t count = 0;
  std::vector<VtlTopic*> stack{root};
  while (!stack.empty()) {
    VtlTopic* topic = stack.back();
    stack.pop_back();
    ++count;
    for (const VtlTopic::Child& child : topic->children()) stack.push_back(child.topic.get());
  }
  w.U32(static_cast<uint32_t>(count));
  EncodeTopic(w, root, 0);
  return std::move(w.out());
}

bool DecodeBook(const std::vector<unsigned char>& bytes, std::vector<BookTopic>* topics) {
  Reader r(bytes);
  if (!r.Has(sizeof kMagic) || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin())) return false;
  r.Skip(sizeof kMagic);
  uint32_t count = 0;
  // Each topic takes at least twelve bytes.
  if (!r.U32(&count) || count == 0 || !r.Has(size_t{count} * 12)) return false;
  topics->assign(count, BookTopic());
  for (uint32_t i = 0; i < count; ++i) {
    BookTopic& topic = (*topics)[i];
    if (!DecodeTopic(r, &topic)) return false;
    // The central topic first, then each topic at most one level below the one before it.
    const uint32_t deepest = i == 0 ? 0 : (*topics)[i - 1].depth + 1;
    // Depths 0, 1, 3 fail at the third topic, where deepest is 2, and a second topic at depth 0
    // fails too. The kMaxDepth bound also limits how deep LoadTopic recurses.
    if ((i == 0) != (topic.depth == 0) || topic.depth > deepest || topic.depth > kMaxDepth) return false;
  }
  // Bytes left after the last topic make the book invalid even when every topic decoded.
  return r.AtEnd();
}

void LoadBook(VtlTopic* root, const std::vector<BookTopic>& topics) {
  // An empty list leaves the tree unchanged; a successful DecodeBook never yields one.
  if (root && !topics.empty()) LoadTopic(root, topics, 0);
}

// A topic without a text object is left unchanged. Otherwise all its paragraphs are replaced, and
// each piece between line feeds becomes one unformatted run. For example, u"a\nb" gives two
// paragraphs, u"" gives one empty paragraph, and a trailing line feed gives an empty last
// paragraph.
void WriteTopicText(VtlTopic* topic, const std::u16string& text) {
  VtlObject* object = topic->textObject();
  if (!object) return;
  auto& paragraphs = object->paragraphs();
  paragraphs.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(u'\n', start);
    TextParagraph paragraph;
    paragraph.runs.push_back(TextRun{text.substr(start, end == std::u16string::npos ? end : end - start), {}});
    paragraphs.push_back(std::move(paragraph));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
}

bool DecodeTopicValue(LONG property, const unsigned char* data, size_t length, BookValue* out) {
  // The property must fit 16 bits, since SetBookValue stores it as USHORT. The first two bytes are
  // the value type, little-endian.
  if (property < 0 || property > 0xFFFF || !data || length < 2) return false;
  const WORD type = kx2::LoadLe16(data);
  const unsigned char* value = data + 2;
  const size_t size = length - 2;
  out->type = type;
  if (type == kPropText) {
    // A text value is UTF-16LE units, so an odd byte count is malformed. An empty value gives an
    // empty text.
    if (size % 2 != 0) return false;
    out->text.resize(size / 2);
    for (size_t i = 0; i < size / 2; ++i) out->text[i] = static_cast<char16_t>(kx2::LoadLe16(value + 2 * i));
    return true;
  }
  // The topic-text property accepts only a text, which is why this check comes after the text
  // branch.
  if (property == kCollabTopicText) return false;
  // Sizes must match exactly: 4 bytes for a number type and 8 for wide. Any other type or size
  // gives false.
  if (IsNumberType(type) && size == 4) {
    out->number = kx2::LoadLe32(value);
    return true;
  }
  if (type == kPropWide && size == 8) {
    out->number = kx2::LoadLe64(value);
    return true;
  }
  return false;
}

bool ApplyTopicValue(VtlTopic* topic, LONG property, const unsigned char* data, size_t length) {
  BookValue value;
  if (!topic || !DecodeTopicValue(property, data, length, &value)) return false;
  // The topic's text goes through WriteTopicText instead of being set as a property.
  if (property == kCollabTopicText) {
    WriteTopicText(topic, value.text);
  } else {
    SetBookValue(topic, static_cast<USHORT>(property), value);
  }
  return true;
}

}  // namespace vantorel::detail
