// What the host prints of a document an importer filled: built here through the host
// interfaces as an importer builds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <kx2/PathMap.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/testing/description_check.h>
#include <vantorel/testing/leak_check.h>

#include "core/bstr.h"
#include "model/property_copy.h"

namespace host_describe_test {

namespace {

using vantorel::testing::HostLeakCheck;

// Releases the held pointer, if there is one, when it leaves scope. Locals declared later are
// released first. Assigning p directly hands a reference over to the holder.
template <class T>
struct Own {
  T* p;
  Own(T* q = nullptr) : p(q) {}
  ~Own() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// ASSERT_TRUE in a void helper returns only from the helper, so the test goes on after a failed
// SetProperty.
void Set(IVtlObject* o, USHORT id, WORD type, ULONGLONG payload) {
  PropertyValue v{};
  v.type = type;
  v.u64 = payload;
  ASSERT_TRUE(o->SetProperty(id, &v));
}

void SetText(IVtlObject* o, USHORT id, const char16_t* text) {
  PropertyValue v{};
  v.type = 1;
  // The BSTR exists only for the call: ClearOwnedValue frees it once SetProperty returns.
  v.text = vantorel::detail::AllocBstr(text);
  ASSERT_TRUE(o->SetProperty(id, &v));
  vantorel::detail::ClearOwnedValue(v);
}

void SetGuid(IVtlObject* o, USHORT id, const GUID& g) {
  // v.guid points at this local copy, which lives until the call ends.
  GUID copy = g;
  PropertyValue v{};
  v.type = 14, v.flags = 1, v.guid = &copy;
  ASSERT_TRUE(o->SetProperty(id, &v));
}

void SetObject(IVtlObject* o, USHORT id, IVtlObject* value) {
  PropertyValue v{};
  v.type = 0x8000, v.flags = 1, v.iface = value;
  ASSERT_TRUE(o->SetProperty(id, &v));
}

// Opens a document and gives its central topic `count` children, each filled by
// fill(model, child, i).
template <class Fill>
void AddChildTopics(size_t count, Fill fill) {
  // The first document the manager lists is taken to be the one just opened.
  vantorel::OpenDocument();
  IVtlDocumentManager* docs = vantorel::DocumentManager();
  ULONG_PTR pos = docs->GetFirstDocumentPosition();
  IVtlDocument* doc = docs->GetNextDocument(&pos);
  Own<IVtlModel> model(doc->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  for (size_t i = 0; i < count; ++i) {
    // The cursor goes back to the root before each insert. After the insert, GetCurrentNode is
    // taken as the new child, so without this step the next topic would go under the previous one.
    cursor->SetCurrentNode(0, root.p, 0);
    ASSERT_TRUE(model->InsertTopic(0, kVtlInsertChild, nullptr));
    // Each node's reference is released at the end of its iteration.
    Own<IVtlObject> node(cursor->GetCurrentNode());
    fill(model.p, node.p, i);
  }
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class HostDescribe : public HostLeakCheck {
 protected:
  // TZ is set to UTC0 so that the schedule's 1300000000 prints as "2011-03-13 07:06:40" on any
  // machine.
  void SetUp() override {
    HostLeakCheck::SetUp();
    vantorel::ResetHostCounters();
    setenv("TZ", "UTC0", 1);
    tzset();
  }
};

TEST_F(HostDescribe, TopicsAttachmentsTableRelationshipsAndBoundaries) {
  char dir[] = "/tmp/host_describe_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string picture = std::string(dir) + "/pics/flower.png";
  ASSERT_EQ(std::system(("mkdir -p " + std::string(dir) + "/pics").c_str()), 0);
  // The picture is five bytes, which the description prints as "bytes: 5".
  std::ofstream(picture) << "12345";
  // The trailing backslash lets this folder serve both as mapFolder and as the prefix of the link.
  // Both paths print relative to it: "notes\\plan.txt" and "pics\\flower.png".
  std::u16string folder = kx2::ToWindowsPath(dir) + u"\\";

  vantorel::OpenDocument();
  IVtlDocumentManager* docs = vantorel::DocumentManager();
  ULONG_PTR pos = docs->GetFirstDocumentPosition();
  IVtlDocument* doc = docs->GetNextDocument(&pos);
  ASSERT_TRUE(doc->SetTitle(u"Garden", 1));
  Own<IVtlModel> model(doc->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  cursor->SetCurrentNode(0, root.p, 0);
  model->PlaceObject(0, root.p, -1);  // a topic places its text object
  model->InsertText(0, u"Central", -1);

  // Two children, a label, a task with dates, a link, a picture from the file store.
  Own<IVtlObject> a, b;
  // The first node goes to a and the second to b. Each Own takes over the reference from
  // GetCurrentNode.
  for (const char16_t* text : {u"Seeds", u"Beds"}) {
    cursor->SetCurrentNode(0, root.p, 0);
    ASSERT_TRUE(model->InsertTopic(0, kVtlInsertChild, nullptr));
    IVtlObject* node = cursor->GetCurrentNode();
    model->PlaceObject(0, node, -1);
    model->InsertText(0, text, -1);
    (a.p ? b.p : a.p) = node;
  }
  // From here until the boundary loop, every attachment goes on Seeds.
  cursor->SetCurrentNode(0, a.p, 0);
  Own<IVtlObjectTable> table(model->GetObjectTable());
  Own<IVtlObject> group(VtlCreateObject(vantorel::kClassTableGroup));
  // This 8 prints under objects as "kind: 8".
  Set(group.p, 0x4001, 9, 8);
  SetText(group.p, 0x4002, u"Labels");
  Own<IVtlTableEntry> groupEntry(table->AddAtTop(group.p));
  GUID groupGuid{};
  groupEntry->GetGuid(&groupGuid);
  Own<IVtlTableIndex> index(table->GetIndex());
  Own<IVtlObject> label(VtlCreateObject(vantorel::kClassTableEntry));
  SetText(label.p, 0x4002, u"shopping");
  // The label entry goes under the group, whose position comes from the index by the group's GUID.
  // The label's GUID is then put in the topic's one-element label list, which prints by name as
  // ["shopping"].
  Own<IVtlTableEntry> labelEntry(table->AddUnder(index->FindPosition(groupGuid), label.p));
  GUID labelGuid{};
  labelEntry->GetGuid(&labelGuid);
  Own<IVtlObject> labels(VtlCreateObject(vantorel::kClassLabels));
  Own<IVtlObject> list(labels->CreateList(0x4001, 1));
  PropertyValue g{};
  g.type = 14, g.flags = 1, g.guid = &labelGuid;
  list->SetListElement(0, &g);
  model->AttachObject(0, vantorel::kRoleLabels, labels.p, 0);

  Own<IVtlObject> task(VtlCreateObject(vantorel::kClassTask));
  // The schedule is reached through the task. Its start (type 11) and its duration of 3 print
  // under "schedule".
  Own<IVtlObject> schedule(task->GetObject(0x4002, vantorel::kClassTaskSchedule));
  Set(schedule.p, 0x4001, 11, 1300000000);  // 2011-03-13 07:06:40 UTC
  Set(schedule.p, 0x4004, 4, 3);
  model->AttachObject(0, vantorel::kRoleTask, task.p, 0);

  Own<IVtlObject> link(VtlCreateObject(vantorel::kClassHyperlink));
  std::u16string description = u"<hyperlink><type>file</type><option>relative</option><link>" + folder +
                               u"notes\\plan.txt</link><subject/><text>Plan</text></hyperlink>";
  SetText(link.p, 0x4001, description.c_str());
  model->AttachObject(0, vantorel::kRoleHyperlink, link.p, 0);

  Own<IVtlFileStore> store(VtlGetApplication()->GetFileStore());
  ULONG_PTR key = store->StoreFile(kx2::ToWindowsPath(picture).c_str(), 0, 1);
  ASSERT_NE(key, 0u);
  Own<IVtlObject> image(VtlCreateObject(vantorel::kClassImage));
  Set(image.p, 0x4002, 9, 3000);
  Own<IVtlObject> pictureFormat(VtlCreateObject(vantorel::kClassPictureFormat));
  PropertyValue k{};
  k.type = 0x8002, k.flags = 1, k.key = key, k.owner = store.p;
  pictureFormat->SetProperty(0x4003, &k);
  // The test drops its own key once the picture format holds it, and the description still gives
  // the stored file with its size and path.
  store->DropKey(key);
  // The format's index -1 prints as "format -1".
  model->SetFormat(0, image.p, pictureFormat.p, -1);
  model->AttachObject(0, vantorel::kRolePicture, image.p, 0);

  // A relationship from Seeds to Beds, and one boundary over both children.
  Own<IVtlObject> relation(VtlCreateObject(vantorel::kClassRelationship));
  // The relationship's start is a as an object and its end is b by GUID. It prints as from Seeds
  // to Beds, attached to Seeds, where the cursor still is.
  SetObject(relation.p, 0x4003, a.p);
  GUID bGuid{};
  b->GetGuid(&bGuid);
  SetGuid(relation.p, 0x4004, bGuid);
  model->AttachObject(0, vantorel::kRoleRelationship, relation.p, 0);
  Own<IVtlObject> boundary(VtlCreateObject(vantorel::kClassBoundary));
  Set(boundary.p, 0x4000, 9, 3);
  // One boundary object is attached to both topics. It prints once under boundaries, listing both
  // paths with kind 3, and each topic shows "boundary: 1".
  for (IVtlObject* node : {a.p, b.p}) {
    cursor->SetCurrentNode(0, node, 0);
    model->AttachObject(0, vantorel::kRoleBoundary, boundary.p, 0);
  }
  // Notes with a paragraph break.
  Own<IVtlObject> notes(VtlCreateObject(vantorel::kClassNotes));
  // The cursor was left on Beds by the boundary loop, so the notes attach there.
  model->AttachObject(0, vantorel::kRoleNotes, notes.p, 0);
  Own<IVtlObject> target(notes->GetTarget(0));
  model->PlaceObject(0, target.p, 0);
  model->InsertText(0, u"first", -1);
  // The paragraph break prints as "\n" between "first" and "second".
  model->InsertParagraphBreak(0, 0, 0);
  model->InsertText(0, u"second", -1);

  vantorel::DescribeOptions options;
  options.mapFolder = folder;
  const std::string tree = vantorel::FormatTree(vantorel::DescribeDocuments(options));
  const char* expected = R"(documents:
  - number: 1
    title: "Garden"
    topic:
      text: "Central"
      children:
        - text: "Seeds"
          attached:
            - role: "labels"
              class: "labels"
              labels: ["shopping"]
            - role: "task"
              class: "task"
              schedule:
                start: "2011-03-13 07:06:40"
                duration: 3
            - role: "hyperlink"
              class: "hyperlink"
              link:
                type: "file"
                option: "relative"
                link: "notes\\plan.txt"
                subject: ""
                text: "Plan"
            - role: "picture"
              class: "image"
              width: 3000
              format -1:
                class: "line-and-fill"
                0x4003:
                  stored-file: 1
                  bytes: 5
                  path: "pics\\flower.png"
            - role: "relationship"
              relationship: 1
            - role: "boundary"
              boundary: 1
        - text: "Beds"
          attached:
            - role: "boundary"
              boundary: 1
            - role: "notes"
              class: "notes"
              text: "first\nsecond"
    objects:
      - kind: 8
        name: "Labels"
        entries:
          - name: "shopping"
    relationships:
      - attached-to: "Central/Seeds"
        class: "relationship"
        from: "topic Central/Seeds"
        to: "topic Central/Beds"
    boundaries:
      - topics: ["Central/Seeds", "Central/Beds"]
        class: "boundary"
        kind: 3
)";
  EXPECT_EQ(tree, expected);

  // Printed topic by topic, the description reads the same in both forms, a second
  // document included.
  vantorel::OpenDocument();
  vantorel::Value head = vantorel::Value::MakeObject();
  head.Set("filter", "TEST");
  vantorel::testing::ExpectWrittenAsBuilt(options, head);
  // The folder is removed only when every ASSERT before it passed.
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// A topic's text is printed as UTF-8 in a JSON string literal: quotes, backslashes and
// control characters escaped, a surrogate pair as its one character, a surrogate without
// its partner as U+FFFD; written topic by topic, it reads the same.
TEST_F(HostDescribe, TopicTextsAreEscapedAndLoneSurrogatesReplaced) {
  struct Case {
    std::u16string text;
    std::string printed;
  };
  const Case cases[] = {
      {u"plain", "\"plain\""},
      {u"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {u"tab\there\x01\x1f", "\"tab\\there\\u0001\\u001f\""},
      {u"caf\u00e9 \u65e5", "\"caf\xC3\xA9 \xE6\x97\xA5\""},
      {u"\xD83D\xDE00", "\"\xF0\x9F\x98\x80\""},
      {u"a\xD800", "\"a\xEF\xBF\xBD\""},
      {u"\xDC00z", "\"\xEF\xBF\xBDz\""},
      {u"\xD800\xD800\xDC00", "\"\xEF\xBF\xBD\xF0\x90\x80\x80\""},
      // Longer than the pieces the text is converted in, and a pair across their border.
      {std::u16string(79, u'a') + u"\xD83D\xDE00", "\"" + std::string(79, 'a') + "\xF0\x9F\x98\x80\""},
      {std::u16string(400, u'\u00e9') + u"\x02" + std::u16string(300, u'"'),
       "\"" + Repeated("\xC3\xA9", 400) + "\\u0002" + Repeated("\\\"", 300) + "\""},
  };
  // Each case becomes one child of the central topic, in order, so each text prints on a child
  // line with eight spaces of indent.
  AddChildTopics(std::size(cases), [&](IVtlModel* model, IVtlObject* node, size_t i) {
    model->PlaceObject(0, node, -1);
    model->InsertText(0, cases[i].text.c_str(), -1);
  });
  const std::string tree = vantorel::FormatTree(vantorel::DescribeDocuments({}));
  // A newline is required before and after, so a match is the child's whole text value and not
  // part of a longer one.
  for (const Case& c : cases)
    EXPECT_NE(tree.find("\n        - text: " + c.printed + "\n"), std::string::npos) << c.printed << " in\n" << tree;
  vantorel::testing::ExpectWrittenAsBuilt({}, vantorel::Value::MakeObject());
}

// A colour prints as "#RRGGBB" when opaque and as "#AARRGGBB" otherwise.
TEST_F(HostDescribe, ColoursShowTheirAlphaOnlyWhenNotOpaque) {
  const struct {
    ULONGLONG argb;
    const char* printed;
  } cases[] = {{0xFFABCDEF, "\"#ABCDEF\""}, {0x80012345, "\"#80012345\""}, {0x00000000, "\"#00000000\""}};
  AddChildTopics(std::size(cases), [&](IVtlModel*, IVtlObject* node, size_t i) {
    // The topic's attached text style is found by its role, and its property 0x4034 takes the
    // colour as a type-11 value.
    Own<IVtlObject> text(node->GetObject(node->FindAttached(vantorel::kRoleTextStyle), vantorel::kRoleTextStyle));
    Set(text.p, 0x4034, 11, cases[i].argb);
  });
  const std::string tree = vantorel::FormatTree(vantorel::DescribeDocuments({}));
  for (const auto& c : cases)
    EXPECT_NE(tree.find("color: " + std::string(c.printed) + "\n"), std::string::npos) << c.printed << " in\n" << tree;
  vantorel::testing::ExpectWrittenAsBuilt({}, vantorel::Value::MakeObject());
}

}  // namespace

}  // namespace host_describe_test
