// The book file of the collaboration client's workbook synchronisation: a document's topic
// tree with each topic's text and plain property values (texts, numbers, 64-bit values),
// written field by field, little-endian. A member that comes to a room loads the master's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <hostapi/property_value.h>

namespace vantorel::detail {

class VtlTopic;

struct BookValue {
  WORD type = 0;
  uint64_t number = 0;  // types 2 to 9 (low word) and 11
  std::u16string text;  // type 1
};

struct BookTopic {
  uint32_t depth = 0;  // 0: the central topic
  std::u16string text;
  std::vector<std::pair<USHORT, BookValue>> properties;
};

// The tree under the central topic, in pre-order.
std::vector<unsigned char> EncodeBook(VtlTopic* root);
// False when the bytes are no whole book (a wrong head, a field past the end, a value type
// other than a text or number, a topic deeper than its place allows or than 1,000 levels,
// bytes left over).
bool DecodeBook(const std::vector<unsigned char>& bytes, std::vector<BookTopic>* topics);
// Makes the tree under `root` the book's: topics where the book has them keep their objects
// and take its text and values, missing ones are added, those the book lacks go.
void LoadBook(VtlTopic* root, const std::vector<BookTopic>& topics);

// Reads edit data (a 16-bit value type, then the value) for a property; false when malformed
// (property 0, the topic's text, takes only a text).
bool DecodeTopicValue(LONG property, const unsigned char* data, size_t length, BookValue* out);
// Sets one property of a topic from edit data (a 16-bit value type, then the value); false
// when the data is malformed. Property 0 is the topic's text.
bool ApplyTopicValue(VtlTopic* topic, LONG property, const unsigned char* data, size_t length);
// The topic's text as its paragraphs joined by line feeds; the text written into a topic.
void WriteTopicText(VtlTopic* topic, const std::u16string& text);

}  // namespace vantorel::detail
