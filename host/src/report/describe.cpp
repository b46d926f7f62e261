// Describing the open documents and their objects as a value tree, for the printed reports.
#include <libxml/parser.h>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <unordered_map>
#include <set>

#include <kx2/ByteOrder.h>
#include <kx2/Utf.h>
#include <vantorel/host_api.h>

#include "app/application.h"
#include "core/bstr.h"
#include "core/guid_source.h"
#include "report/value_format.h"
#include "model/document.h"

namespace vantorel {

std::string PrintableUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // The reserve is only a first guess: text that needs more than one byte per character makes the
  // string grow.
  detail::AppendPrintableUtf8(text, out, false);
  return out;
}

IVtlDocumentManager* DocumentManager() { return &detail::TheApplication().documents(); }

// Gives 0 when the application cannot open a document, and otherwise the new document's number.
int OpenDocument(bool acceptsImport) {
  detail::VtlDocument* doc = detail::TheApplication().documents().Open();
  if (!doc) return 0;
  doc->SetAcceptsImport(acceptsImport);
  return doc->number();
}

int DocumentCount() { return static_cast<int>(detail::TheApplication().documents().documents().size()); }

namespace detail {
namespace {

// Pads with zeros to `width` hex digits: Hex(0x4001) gives "0x4001" and Hex(7, 8) gives
// "0x00000007".
std::string Hex(unsigned v, int width = 4) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*x", width, v);
  return buf;
}

std::string RoleName(ULONG tag) {
  switch (tag) {
    case kRoleTextStyle:
      return "text-style";
    case kRolePicture:
      return "picture";
    case kRoleMarker:
      return "marker";
    case kRoleLabels:
      return "labels";
    case kRoleTask:
      return "task";
    case kRoleHyperlink:
      return "hyperlink";
    case kRoleNotes:
      return "notes";
    case kRoleAttachment:
      return "attachment";
    case kRoleRelationship:
      return "relationship";
    case kRoleSummaryMember:
      return "summary-member";
    case kRoleBoundary:
      return "boundary";
    default:
      // An unlisted role tag whose low byte is a printable ASCII character is named after that
      // character; any other tag is shown as eight hex digits.
      if (IsRoleTag(tag) && (tag & 0xFF) >= 0x20 && (tag & 0xFF) < 0x7F)
        return std::string("role #so") + char(tag & 0xFF);
      return "role " + Hex(tag, 8);
  }
}

std::string ClassName(LONG cls) {
  switch (cls) {
    case kClassTextStyle:
      return "text-style";
    case kClassParagraphStyle:
      return "paragraph-style";
    case kClassTableEntry:
      return "table-entry";
    case kClassTableGroup:
      return "table-group";
    case kClassMarker:
      return "marker";
    case kClassLabels:
      return "labels";
    case kClassTaskSchedule:
      return "schedule";
    case kClassTask:
      return "task";
    case kClassFormat:
      return "format";
    case kClassImage:
      return "image";
    case kClassHyperlink:
      return "hyperlink";
    case kClassNumbering:
      return "numbering";
    case kClassRelationship:
      return "relationship";
    case kClassBoundary:
      return "boundary";
    case kClassSummaryMember:
      return "summary-member";
    case kClassNotes:
      return "notes";
    case kClassAttachment:
      return "attachment";
    case kClassPictureFormat:
      return "line-and-fill";
    case kClassList:
      return "list";
    case kClassSubRecord:
      return "record";
    default:
      // An unlisted class is shown by its decimal number.
      return "class " + std::to_string(cls);
  }
}

// Names of the properties the modules set, by class.
std::string PropertyName(LONG cls, USHORT id, WORD type) {
  struct Name {
    LONG cls;
    USHORT id;
    const char* name;
  };
  static const Name kNames[] = {
      {kClassFormat, 0x4001, "width"},
      {kClassFormat, 0x4002, "height"},
      {kClassFormat, 0x4003, "margin-left"},
      {kClassFormat, 0x4004, "margin-right"},
      {kClassFormat, 0x4005, "margin-top"},
      {kClassFormat, 0x4006, "margin-bottom"},
      {kClassFormat, 0x4007, "shape"},
      {kClassFormat, 0x4008, "structure"},
      {kClassFormat, 0x4009, "line-shape"},
      {kClassFormat, 0x400c, "numbering"},
      {kClassFormat, 0x400d, "numbering-depth"},
      {kClassFormat, 0x400e, "connection-point"},
      {kClassFormat, 0x4012, "folded"},
      {kClassFormat, 0x4013, "x"},
      {kClassFormat, 0x4014, "y"},
      {kClassFormat, 0x4015, "distance-from-parent"},
      {kClassFormat, 0x4016, "distance-between-siblings"},
      {kClassFormat, 0x4017, "image-placement"},
      {kClassFormat, 0x4018, "horizontal-alignment"},
      {kClassFormat, 0x4019, "vertical-alignment"},
      {kClassFormat, 0x4066, "numbering-owner"},
      {kClassTableEntry, 0x4000, "guid"},
      {kClassTableEntry, 0x4001, "kind"},
      {kClassTableEntry, 0x4002, "name"},
      {kClassTableEntry, 0x4003, "file"},
      {kClassTableGroup, 0x4000, "guid"},
      {kClassTableGroup, 0x4001, "kind"},
      {kClassTableGroup, 0x4002, "name"},
      {kClassMarker, 0x4000, "marker"},
      {kClassLabels, 0x4001, "labels"},
      {kClassTaskSchedule, 0x4001, "start"},
      {kClassTaskSchedule, 0x4002, "end"},
      {kClassTaskSchedule, 0x4003, "duration-unit"},
      {kClassTaskSchedule, 0x4004, "duration"},
      {kClassTaskSchedule, 0x4005, "progress"},
      {kClassTask, 0x4001, "resources"},
      {kClassImage, 0x4002, "width"},
      {kClassImage, 0x4003, "height"},
      {kClassImage, 0x4004, "crop-left"},
      {kClassImage, 0x4005, "crop-top"},
      {kClassImage, 0x4006, "crop-right"},
      {kClassImage, 0x4007, "crop-bottom"},
      {kClassHyperlink, 0x4001, "link"},
      {kClassRelationship, 0x4001, "shape"},
      {kClassRelationship, 0x4002, "auto-routing"},
      {kClassRelationship, 0x4003, "from"},
      {kClassRelationship, 0x4004, "to"},
      {kClassBoundary, 0x4000, "kind"},
      {kClassBoundary, 0x4001, "shape"},
      {kClassSummaryMember, 0x4002, "title"},
      {kClassAttachment, 0x4001, "file-name"},
      {kClassAttachment, 0x4002, "file-size"},
      {kClassTextStyle, 0x4000, "face"},
      {kClassTextStyle, 0x4001, "face-alt"},
      {kClassTextStyle, 0x402a, "bold"},
      {kClassTextStyle, 0x402b, "italic"},
      {kClassTextStyle, 0x4034, "color"},
      {kClassTextStyle, 0x4036, "underline"},
      {kClassTextStyle, 0x403b, "strike"},
      {kClassTextStyle, 0x403f, "size"},
      {kClassParagraphStyle, 0x4007, "align"},
  };
  // A linear scan of the table: the first entry that matches both the class and the identifier
  // names the property.
  for (const Name& n : kNames)
    if (n.cls == cls && n.id == id) return n.name;
  // Numbering properties come in runs of nine levels: 0x4053 gives "level-3-pattern" and 0x405c
  // gives "level-2-style".
  if (cls == kClassNumbering && id >= 0x4050 && id <= 0x4058)
    return "level-" + std::to_string(id - 0x4050) + "-pattern";
  if (cls == kClassNumbering && id >= 0x405a && id <= 0x4062) return "level-" + std::to_string(id - 0x405a) + "-style";
  if (cls == kClassSubRecord || cls == kClassPictureFormat) {
    switch (id) {
      case 0x7000:
        return "kind";
      case 0x7001:
        // The same identifier names two properties here, and the value's type tells them apart.
        return type == kPropWide ? "color" : "width";
      case 0x7002:
        return "transparency";
      case 0x7003:
        return "dash";
      case 0x7006:
        return "begin-arrow";
      case 0x7008:
        return "end-arrow";
      default:
        break;
    }
  }
  // Anything still unnamed is shown as a four-digit hex identifier.
  return Hex(id);
}

std::string SubObjectName(LONG ownerClass, USHORT id, LONG subClass) {
  // A list sub-object takes the name of the owner's property with the same identifier.
  if (subClass == kClassList) return PropertyName(ownerClass, id, kPropEmpty);
  if (subClass == kClassNumbering) return "numbering";
  if (subClass == kClassTaskSchedule) return "schedule";
  if (ownerClass == kClassRelationship && (id == 0x4005 || id == 0x4006))
    return id == 0x4005 ? "first-control-point" : "second-control-point";
  if (id == 0x7000) return "line";
  if (id == 0x7001) return "fill";
  // Any other sub-object is named by its class and identifier, such as "class 99 0x4010".
  return ClassName(subClass) + " " + Hex(id);
}

// Only the schedule's start and end are read as dates; every other wide value is shown as a
// colour.
bool IsDateProperty(LONG cls, USHORT id) { return cls == kClassTaskSchedule && (id == 0x4001 || id == 0x4002); }

// Holds per-document state (paths, GUID index, relationships, boundaries and the table) that
// DocumentHead resets and the topic walk and DocumentTail use. Each public entry point makes a new
// Describer, so no state carries over from one call to the next.
class Describer {
 public:
  explicit Describer(const DescribeOptions& options) : options_(options) {}

  Value Documents() {
    Value list = Value::MakeArray();
    for (const auto& doc : TheApplication().documents().documents()) list.Push(Document(*doc));
    Value root = Value::MakeObject();
    root.Set("documents", std::move(list));
    return root;
  }

  // The same as Documents, printed member by member after `head`'s members as it is made:
  // no topic's description is held as a value, only the few members that are not its text.
  void WriteDocuments(const Value& head, bool json, std::ostream& out) {
    // Members go out as soon as they are made, so the largest thing held at once is one document's
    // head or tail.
    ReportBuffer buffer(out);
    ObjectWriter root(buffer, json, 0);
    for (const auto& [key, value] : head.members()) root.Member(key, value);
    const auto& documents = TheApplication().documents().documents();
    if (documents.empty()) {
      // With no documents, the list is written as a single empty array member.
      root.Member("documents", Value::MakeArray());
    } else {
      root.ArrayOfObjects("documents", documents.size(), [&](ObjectWriter& writer, size_t i) {
        VtlDocument& doc = *documents[i];
        // DocumentHead must come before the topic walk, because it resets the caches and sets the
        // table, the root and the document GUID. The walk in turn fills the relationships and
        // boundaries that DocumentTail lists, so the tail must come last.
        const Value head = DocumentHead(doc);
        for (const auto& [key, value] : head.members()) writer.Member(key, value);
        if (VtlModel* model = doc.model(); model && model->root()) {
          writer.ObjectMember("topic", [&](ObjectWriter& topic) { WriteTopic(model->root(), topic); });
          const Value tail = DocumentTail();
          for (const auto& [key, value] : tail.members()) writer.Member(key, value);
        }
        writer.End();
      });
    }
    root.End();
    // JSON output ends with a newline.
    if (json) buffer.text() += '\n';
  }

 private:
  // Uses the same head, topic, tail order as WriteDocuments, for the same reasons, so both forms
  // hold the same members.
  Value Document(VtlDocument& doc) {
    Value out = DocumentHead(doc);
    VtlModel* model = doc.model();
    if (!model || !model->root()) return out;
    out.Set("topic", Topic(model->root()));
    const Value tail = DocumentTail();
    for (const auto& [key, value] : tail.members()) out.Set(key, value);
    return out;
  }

  // What comes before the topic tree; it also indexes the tree's paths.
  Value DocumentHead(VtlDocument& doc) {
    // Paths and GUID lookups are cached by topic pointer, so every cache is emptied before the
    // next document.
    paths_.clear(), guidTopics_.clear(), relationships_.clear(), boundaries_.clear();
    root_ = nullptr, guidsIndexed_ = false;
    Value out = Value::MakeObject();
    out.Set("number", doc.number());
    if (!doc.title().empty()) out.Set("title", Text(doc.title()));
    if (!doc.templatePath().empty()) out.Set("template", Path(doc.templatePath()));
    if (!doc.type().empty()) out.Set("type", Text(doc.type()));
    if (!doc.options().empty()) out.Set("options", Text(doc.options()));
    VtlModel* model = doc.model();
    if (!model || !model->root()) return out;
    // Added only when the value is not zero.
    if (model->sheetsDone()) out.Set("sheets-done", model->sheetsDone());
    table_ = model->table();
    // Kept as text so that Guid and Path can compare GUIDs written as text against it.
    documentGuid_ = GuidText(model->documentObject()->guid());
    root_ = model->root();
    return out;
  }

  // What comes after the topic tree: the object table, and the relationships, boundaries
  // and summaries met on the way through it.
  Value DocumentTail() {
    Value out = Value::MakeObject();
    Value objects = ObjectTable();
    if (!objects.empty()) out.Set("objects", std::move(objects));
    if (!relationships_.empty()) {
      Value list = Value::MakeArray();
      // Relationships are listed in the order the walk met them; the number Attached gave each one
      // is its 1-based place in this list.
      for (const auto& [object, from] : relationships_) {
        Value r = Value::MakeObject();
        r.Set("attached-to", PathOf(from));
        Merge(r, Object(object, 0));
        list.Push(std::move(r));
      }
      out.Set("relationships", std::move(list));
    }
    Value boundaries = Value::MakeArray(), summaries = Value::MakeArray();
    // Boundaries and summaries share one list; each is printed with the paths of every topic it
    // was attached to.
    for (const auto& [object, topics] : boundaries_) {
      Value b = Value::MakeObject();
      Value where = Value::MakeArray();
      for (const VtlTopic* t : topics) where.Push(PathOf(t));
      b.Set("topics", std::move(where));
      Merge(b, Object(object, 0));
      (IsSummary(object) ? summaries : boundaries).Push(std::move(b));
    }
    if (!boundaries.empty()) out.Set("boundaries", std::move(boundaries));
    if (!summaries.empty()) out.Set("summaries", std::move(summaries));
    // From here on, Guid no longer looks names up in the table, which belongs to this document
    // only.
    table_ = nullptr;
    return out;
  }

  static bool IsSummary(VtlObject* o) {
    const PropertyValue* kind = o->GetPropertyRecord(0x4000);
    // True only for property 0x4000 of number type with the value 4.
    return kind && kind->type == kPropNumber && kind->i32 == 4;
  }

  // Topic paths: the texts from the central topic down, joined by "/"; a topic without
  // text shows its place among its siblings. Made when first asked for: a large map's
  // description names few topics by path.
  const std::string& PathOf(const VtlTopic* t) {
    if (auto it = paths_.find(t); it != paths_.end()) return it->second;
    if (options_.indexPaths) return IndexPathOf(t);
    // Uses only the first line of the text. Example: the third child of "Plan" with no text gets
    // "Plan/#3".
    std::string name = PrintableUtf8(t->textObject() ? FirstLine(t->textObject()->PlainText()) : u"");
    const VtlTopic* parent = t->parent();
    if (name.empty()) name = "#" + std::to_string((parent ? PlaceOf(t, parent) : 0) + 1);
    // Recursion runs up to the central topic, whose path is its own name; each level is cached on
    // the way back down.
    std::string path = parent ? PathOf(parent) + "/" + name : name;
    return paths_.emplace(t, std::move(path)).first->second;
  }

  // Gives the 0-based place among the children, or the child count when `t` is not among them.
  static size_t PlaceOf(const VtlTopic* t, const VtlTopic* parent) {
    size_t place = 0;
    for (auto& c : parent->children()) {
      if (c.topic.get() == t) break;
      ++place;
    }
    return place;
  }

  // The central topic gets an empty path, its second child "1", and that child's first child
  // "1/0".
  const std::string& IndexPathOf(const VtlTopic* t) {
    const VtlTopic* parent = t->parent();
    std::string path;
    if (parent) {
      path = PathOf(parent);
      path += (path.empty() ? "" : "/") + std::to_string(PlaceOf(t, parent));
    }
    return paths_.emplace(t, std::move(path)).first->second;
  }

  // True for a topic of the tree being described.
  bool InTree(const VtlTopic* t) const {
    while (t && t->parent()) t = t->parent();
    return t && t == root_;
  }

  // The topic of the tree a GUID names (the last in tree order when several share it).
  const VtlTopic* TopicOfGuid(const GUID& guid) {
    // The index is built at most once per document, on the first lookup, so a description that
    // never resolves a topic GUID never walks the tree for it.
    if (!guidsIndexed_) {
      guidsIndexed_ = true;
      if (root_) IndexGuids(root_);
    }
    auto it = guidTopics_.find(GuidKey(guid));
    return it == guidTopics_.end() ? nullptr : it->second;
  }
  const VtlTopic* TopicOfGuid(const std::string& text) {
    GUID guid{};
    return ParseGuid(text, &guid) ? TopicOfGuid(guid) : nullptr;
  }
  void IndexGuids(VtlTopic* t) {
    // The walk is pre-order and later topics overwrite earlier ones, so the last topic in tree
    // order wins.
    guidTopics_[GuidKey(t->guid())] = t;
    for (auto& c : t->children()) IndexGuids(c.topic.get());
  }
  static std::string GuidKey(const GUID& g) {
    // Packs the four fields into 16 bytes (4 + 2 + 2 + 8) in memory order, making a key that can
    // be hashed.
    std::string key(sizeof g.Data1 + sizeof g.Data2 + sizeof g.Data3 + sizeof g.Data4, '\0');
    std::memcpy(key.data(), &g.Data1, 4), std::memcpy(key.data() + 4, &g.Data2, 2);
    std::memcpy(key.data() + 6, &g.Data3, 2), std::memcpy(key.data() + 8, g.Data4, 8);
    return key;
  }
  // The registry form GuidText writes, read back; false for any other text.
  static bool ParseGuid(const std::string& text, GUID* out) {
    // Expects 38 characters: braces at both ends, dashes at offsets 9, 14, 19 and 24, and 32 hex
    // digits of either case in between.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
    uint8_t bytes[16];
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
      if (at == 9 || at == 14 || at == 19 || at == 24) {
        if (text[at] != '-') return false;
        ++at;
      }
      auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
      };
      const int high = digit(text[at]), low = digit(text[at + 1]);
      if (high < 0 || low < 0) return false;
      bytes[i] = static_cast<uint8_t>(high << 4 | low);
      at += 2;
    }
    // The text gives Data1 to Data3 most significant digit first, hence the big-endian loads.
    // Example: "{00112233-...}" gives Data1 0x00112233. Data4's bytes are kept in text order.
    out->Data1 = kx2::LoadBe32(bytes);
    out->Data2 = kx2::LoadBe16(bytes + 4);
    out->Data3 = kx2::LoadBe16(bytes + 6);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
  }

  // Text with no line break is returned whole.
  static std::u16string FirstLine(const std::u16string& s) { return s.substr(0, s.find(u'\n')); }

  // The members of a value being built, taken as an ObjectWriter takes them, so that one
  // walk over a topic serves both the value and the printed description.
  class ValueMembers {
   public:
    explicit ValueMembers(Value& value) : value_(value) {}
    void Member(std::string_view key, Value v) { value_.Set(std::string(key), std::move(v)); }
    void TextMember(std::string_view key, std::u16string_view text) { Member(key, Value(PrintableUtf8(text))); }

   private:
    Value& value_;
  };

  Value Topic(VtlTopic* t) {
    Value out = Value::MakeObject();
    ValueMembers members(out);
    TopicMembers(t, members);
    Value children = Value::MakeArray();
    for (auto& c : t->children()) children.Push(Topic(c.topic.get()));
    if (!children.empty()) out.Set("children", std::move(children));
    return out;
  }

  void WriteTopic(VtlTopic* t, ObjectWriter& writer) {
    TopicMembers(t, writer);
    auto& children = t->children();
    if (!children.empty())
      writer.ArrayOfObjects("children", children.size(),
                            [&](ObjectWriter& child, size_t i) { WriteTopic(children[i].topic.get(), child); });
    writer.End();
  }

  // A text object's plain text, read in place when it is one run, as most topics' are.
  std::u16string_view PlainTextOf(VtlObject* text) {
    // The returned view points either into the run itself or into plainText_, so it holds only
    // until the next call; TextMember converts it at once.
    if (!text) return {};
    const auto& paragraphs = text->paragraphs();
    if (paragraphs.size() == 1 && paragraphs[0].runs.size() == 1) return paragraphs[0].runs[0].text;
    plainText_ = text->PlainText();
    return plainText_;
  }

  // A topic's members without its children, each member as soon as it is known: the same
  // keys in the same order as a value made by setting them would hold (no key comes twice).
  template <class Members>
  void TopicMembers(VtlTopic* t, Members& out) {
    VtlObject* text = t->textObject();
    // The "text" member is always there; a topic with no text object gets an empty one.
    out.TextMember("text", PlainTextOf(text));
    if (t->insertKind() == kVtlInsertFloating) out.Member("placement", "floating");
    if (t->insertKind() == kVtlInsertCallout) out.Member("placement", "callout");
    if (text) {
      // The text object's own properties are shown as the topic's style.
      Value style = Properties(text, 0);
      if (!style.empty()) out.Member("style", std::move(style));
      AddRuns(out, text);
    }
    if (t->format() && !t->format()->Empty()) out.Member("format", Object(t->format(), 0, false));
    for (auto& [index, format] : t->formats())
      if (!format->Empty()) out.Member("line-and-fill " + std::to_string(index), Object(format.get(), 0, false));
    Value attached = Value::MakeArray();
    for (Attachment& a : t->attachments()) {
      // The text object appears once as the topic's text and style, so its text-style attachment
      // is skipped here.
      if (a.tag == kRoleTextStyle && a.object.get() == static_cast<IVtlObject*>(text)) continue;
      attached.Push(Attached(t, a));
    }
    if (!attached.empty()) out.Member("attached", std::move(attached));
  }

  Value Attached(VtlTopic* t, Attachment& a) {
    Value out = Value::MakeObject();
    out.Set("role", RoleName(a.tag));
    auto* object = dynamic_cast<VtlObject*>(a.object.get());
    if (!object) return out;
    // Relationships and boundaries are described once, in the document's tail; an attachment only
    // gives their 1-based number.
    if (object->classId() == kClassRelationship) {
      relationships_.push_back({object, t});
      out.Set("relationship", static_cast<int>(relationships_.size()));
      return out;
    }
    if (object->classId() == kClassBoundary) {
      // A boundary attached to several topics keeps one entry, and each topic is added to that
      // entry's topic list.
      for (size_t i = 0; i < boundaries_.size(); ++i)
        if (boundaries_[i].first == object) {
          boundaries_[i].second.push_back(t);
          out.Set(IsSummary(object) ? "summary" : "boundary", static_cast<int>(i + 1));
          return out;
        }
      boundaries_.push_back({object, {t}});
      out.Set(IsSummary(object) ? "summary" : "boundary", static_cast<int>(boundaries_.size()));
      return out;
    }
    Merge(out, Object(object, 0));
    return out;
  }

  static void Merge(Value& into, Value from) {
    for (auto& [k, v] : from.TakeMembers()) into.Set(k, std::move(v));
  }

  Value Object(VtlObject* o, int depth, bool withClass = true) {
    Value out = Value::MakeObject();
    if (withClass) out.Set("class", ClassName(o->classId()));
    // Bounds the recursion through sub-objects, formats and object-valued properties: below depth
    // 6, only the class is given.
    if (depth > 6) return out;
    Merge(out, Properties(o, depth));
    for (const auto& [id, sub] : o->subObjects()) {
      if (sub->classId() == kClassList) {
        Value items = Value::MakeArray();
        // List elements are named through the list class with identifier 0, so the owner's
        // identifier does not affect them.
        for (const PropertyValue& v : sub->listElements()) items.Push(Property(kClassList, 0, v, depth + 1));
        out.Set(SubObjectName(o->classId(), id, kClassList), std::move(items));
      } else if (!sub->Empty() || !sub->subObjects().empty()) {
        out.Set(SubObjectName(o->classId(), id, sub->classId()), Object(sub.get(), depth + 1, false));
      }
    }
    for (auto& [index, format] : o->formats())
      if (!format->Empty()) out.Set("format " + std::to_string(index), Object(format.get(), depth + 1));
    // The text of a text-style object is not shown.
    if (!o->paragraphs().empty() && o->classId() != kClassTextStyle) {
      out.Set("text", Text(o->PlainText()));
      ValueMembers members(out);
      AddRuns(members, o);
    }
    return out;
  }

  Value Properties(VtlObject* o, int depth) {
    Value out = Value::MakeObject();
    for (const auto& [id, value] : o->properties().InIdOrder()) {
      // A table entry's or group's own GUID is left out.
      if ((o->classId() == kClassTableEntry || o->classId() == kClassTableGroup) && id == kPropEntryGuid) continue;
      out.Set(PropertyName(o->classId(), id, value->type), Property(o->classId(), id, *value, depth));
    }
    return out;
  }

  // Runs written with a style of their own, and paragraph styles, as members of `out` (a
  // value's ValueMembers or a printed ObjectWriter).
  template <class Members>
  void AddRuns(Members& out, VtlObject* text) {
    Value runs = Value::MakeArray(), paragraphs = Value::MakeArray();
    auto& ps = text->paragraphs();
    for (size_t i = 0; i < ps.size(); ++i) {
      for (const TextRun& r : ps[i].runs) {
        // Only runs with a style that has at least one property are listed; other runs already
        // appear in the plain text.
        if (!r.style) continue;
        Value style = Properties(r.style.get(), 1);
        if (style.empty()) continue;
        Value run = Value::MakeObject();
        run.Set("text", Text(r.text));
        run.Set("style", std::move(style));
        runs.Push(std::move(run));
      }
      if (ps[i].paragraphStyle && !ps[i].paragraphStyle->Empty()) {
        Value p = Value::MakeObject();
        // Paragraph numbers start at 1.
        p.Set("paragraph", static_cast<int>(i + 1));
        Merge(p, Properties(ps[i].paragraphStyle.get(), 1));
        paragraphs.Push(std::move(p));
      }
    }
    if (!runs.empty()) out.Member("runs", std::move(runs));
    if (!paragraphs.empty()) out.Member("paragraphs", std::move(paragraphs));
  }

  Value Property(LONG cls, USHORT id, const PropertyValue& v, int depth) {
    switch (v.type) {
      case kPropEmpty:
        return Value();
      case kPropText: {
        std::u16string text = v.text ? std::u16string(v.text, BstrLength(v.text)) : u"";
        // Hyperlink text is read as XML; any other text goes through Path.
        if (cls == kClassHyperlink && id == kPropHyperlinkText) return Hyperlink(text);
        return Path(text);
      }
      case kPropWide:
        return IsDateProperty(cls, id) ? Date(static_cast<int64_t>(v.u64)) : Color(v.u64);
      case kPropGuid:
        return v.guid ? Guid(*v.guid) : Value();
      case kPropUnknown:
      case kPropDispatch: {
        // A topic of this tree is shown by its path; a topic outside it gets a fixed text, since
        // no path of this description leads to it.
        if (auto* topic = dynamic_cast<VtlTopic*>(v.iface)) {
          return InTree(topic) ? Value("topic " + PathOf(topic)) : Value("topic of another document");
        }
        if (auto* o = dynamic_cast<VtlObject*>(v.iface)) return Object(o, depth + 1);
        return v.iface ? Value("interface") : Value();
      }
      case kPropKey:
        return StoredFileValue(v.key);
      default:
        // Types 2 to 9 are shown as integers, and type 7 is read as a signed 16-bit value.
        if (v.type >= 2 && v.type <= 9)
          return Value(static_cast<int64_t>(v.type == 7 ? static_cast<int16_t>(v.u32) : v.i32));
        // Any other type gives its number and the low 32 bits of its data in hex.
        return Value("type " + std::to_string(v.type) + " " + Hex(static_cast<unsigned>(v.u64), 8));
    }
  }

  Value StoredFileValue(ULONG_PTR key) {
    StoredFile file;
    // The key is looked up in the application's stored files; a file with no source path shows
    // only its raw value.
    if (!TheApplication().files().Lookup(key, &file)) return Value("unknown key");
    Value out = Value::MakeObject();
    if (file.sourcePath.empty()) {
      out.Set("value", static_cast<int64_t>(file.rawValue));
      return out;
    }
    out.Set("stored-file", file.number);
    out.Set("bytes", static_cast<int64_t>(file.size));
    std::u16string relative;
    // The path is added only when it lies under the map's folder.
    if (Relative(file.sourcePath, &relative)) out.Set("path", PrintableUtf8(relative));
    return out;
  }

  // Topics, the document and table entries have GUIDs of their own: the cheap lookups go
  // first, so that a map's markers do not make the topics' index.
  Value Guid(const GUID& g) {
    std::string text = GuidText(g);
    // The checks run from cheapest to dearest: a string compare, then the table lookup, then the
    // topic index, which is built only here. Without a match, the GUID text is given as is.
    if (text == documentGuid_) return Value("document");
    if (table_)
      if (TableItem* item = table_->Find(g)) {
        const PropertyValue* name = item->props->GetPropertyRecord(kPropEntryName);
        if (name && name->type == kPropText && name->text) return Text(name->text);
      }
    if (const VtlTopic* topic = TopicOfGuid(g)) return Value("topic " + PathOf(topic));
    return Value(text);
  }

  // "#RRGGBB" for an opaque colour, "#AARRGGBB" for any other.
  static Value Color(ULONGLONG v) {
    const DWORD argb = static_cast<DWORD>(v);
    static const char kHex[] = "0123456789ABCDEF";
    // Six digits when the alpha byte is 0xFF: 0xFF336699 gives "#336699" and 0x80336699 gives
    // "#80336699". Digits are written from the right, lowest nibble first.
    const int digits = (argb >> 24) == 0xFF ? 6 : 8;
    std::string text(static_cast<size_t>(digits + 1), '#');
    for (int i = 0; i < digits; ++i) text[static_cast<size_t>(digits - i)] = kHex[(argb >> (4 * i)) & 0xF];
    return Value(std::move(text));
  }

  static Value Date(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    // Zero, negative and unconvertible times are shown as the raw number of seconds; the others as
    // local time.
    if (seconds <= 0 || !localtime_r(&t, &parts)) return Value(seconds);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
    return Value(buf);
  }

  Value Hyperlink(const std::u16string& description) {
    std::string xml = PrintableUtf8(description);
    // One parser context serves every link of the description: making one costs many times
    // the parse of a link's few elements.
    if (!linkParser_) linkParser_.reset(xmlNewParserCtxt());
    xmlDocPtr doc = linkParser_
                        ? xmlCtxtReadMemory(linkParser_.get(), xml.data(), static_cast<int>(xml.size()), nullptr,
                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
                        : nullptr;
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // Text that does not parse, or has no root element, is shown as plain text.
    if (!root) {
      if (doc) xmlFreeDoc(doc);
      return Text(description);
    }
    Value out = Value::MakeObject();
    // Each element child of the root becomes a member named after the element, holding its content
    // read through Path; text nodes and comments are skipped.
    for (xmlNodePtr c = root->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      xmlChar* content = xmlNodeGetContent(c);
      std::u16string value = content ? kx2::Utf8ToUtf16(reinterpret_cast<const char*>(content)) : u"";
      xmlFree(content);
      out.Set(reinterpret_cast<const char*>(c->name), Path(value));
    }
    xmlFreeDoc(doc);
    return out;
  }

  // A text; one that names a path below the map's folder is shown relative to it, and a
  // link to a topic ("{document GUID}|{topic GUID}") as the topic's path.
  Value Path(const std::u16string& text) {
    // 77 characters means two 38-character GUID texts joined by "|". A link to another document,
    // or to a GUID with no topic, falls through to the folder check.
    if (text.size() == 77 && text[38] == u'|') {
      const std::string document = PrintableUtf8(text.substr(0, 38)), topic = PrintableUtf8(text.substr(39));
      if (document == documentGuid_)
        if (const VtlTopic* found = TopicOfGuid(topic)) return Value("topic " + PathOf(found));
    }
    std::u16string relative;
    if (Relative(text, &relative)) return Value(PrintableUtf8(relative));
    return Text(text);
  }

  bool Relative(const std::u16string& path, std::u16string* out) const {
    const std::u16string& folder = options_.mapFolder;
    // The folder match ignores case, and the result is what follows it. Example: folder "C:\Maps\"
    // and path "c:\maps\a.png" give "a.png". An empty folder matches nothing.
    if (folder.empty() || path.size() < folder.size()) return false;
    if (!kx2::EqualsI16(std::u16string_view(path).substr(0, folder.size()), folder)) return false;
    *out = path.substr(folder.size());
    return true;
  }

  static Value Text(const std::u16string& text) { return Value(PrintableUtf8(text)); }

  Value ObjectTable() {
    Value groups = Value::MakeArray();
    if (!table_) return groups;
    for (TableItem* group : table_->topLevel()) {
      bool changedEntry = false;
      for (TableItem* e : group->children) changedEntry |= !e->stock || e->changed;
      // A stock group is left out when neither it nor any of its entries was changed or added to.
      if (group->stock && !group->changed && !changedEntry) continue;
      Value g = Object(group->props.get(), 0, false);
      if (group->stock) g.Set("stock", true);
      Value entries = Value::MakeArray();
      for (TableItem* e : group->children) {
        // Within a listed group, only added or changed entries appear; changed stock items carry
        // "stock": true.
        if (e->stock && !e->changed) continue;
        Value entry = Object(e->props.get(), 0, false);
        if (e->stock) entry.Set("stock", true);
        entries.Push(std::move(entry));
      }
      if (!entries.empty()) g.Set("entries", std::move(entries));
      groups.Push(std::move(g));
    }
    return groups;
  }

  // A reference, so the options must outlive the Describer; both entry points keep it only for the
  // length of one call.
  const DescribeOptions& options_;
  // Set only between DocumentHead and DocumentTail.
  VtlObjectTable* table_ = nullptr;
  std::string documentGuid_;
  VtlTopic* root_ = nullptr;
  std::unordered_map<const VtlTopic*, std::string> paths_;
  std::unordered_map<std::string, const VtlTopic*> guidTopics_;  // by GuidKey
  bool guidsIndexed_ = false;
  std::vector<std::pair<VtlObject*, VtlTopic*>> relationships_;
  std::vector<std::pair<VtlObject*, std::vector<VtlTopic*>>> boundaries_;
  std::u16string plainText_;  // PlainTextOf's text when it had to be joined
  struct FreeParser {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
  };
  // Made on the first hyperlink and freed with the Describer.
  std::unique_ptr<xmlParserCtxt, FreeParser> linkParser_;
};

}  // namespace
}  // namespace detail

// A new Describer per call, so each description starts from empty caches.
Value DescribeDocuments(const DescribeOptions& options) { return detail::Describer(options).Documents(); }

void WriteDocuments(const DescribeOptions& options, const Value& head, bool json, std::ostream& out) {
  detail::Describer(options).WriteDocuments(head, json, out);
}

}  // namespace vantorel
