// The host's document model as an importer drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/testing/leak_check.h>

#include "core/bstr.h"
#include "model/property_copy.h"

namespace host_model_test {

namespace {

using vantorel::testing::HostLeakCheck;

// Adopts the reference it is given without adding one and releases it once on scope exit, so only
// wrap pointers that already carry a reference the caller owns.
template <class T>
struct Own {
  // Left public so tests can hand the raw pointer to host interfaces and fill an empty holder
  // later, as the loop over format targets does.
  T* p;
  // Implicit from T* so a holder can be initialised straight from a call result; the null default
  // makes the destructor do nothing.
  Own(T* q = nullptr) : p(q) {}
  ~Own() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  // Explicit, so ASSERT_TRUE on a holder tests for null without letting the holder convert to an
  // integer.
  explicit operator bool() const { return p != nullptr; }
};

// The caller picks the raw type code, and the value goes into i32. A failing ASSERT_TRUE inside a
// void helper returns only from the helper, so the calling test carries on.
void SetInt(IVtlObject* o, USHORT id, WORD type, LONG value) {
  // Value-initialised so every field but type and the payload is zero, flags included.
  PropertyValue v{};
  v.type = type;
  v.i32 = value;
  ASSERT_TRUE(o->SetProperty(id, &v));
}

// The object must keep a copy of the text, because the BSTR allocated here is cleared as soon as
// SetProperty returns.
void SetText(IVtlObject* o, USHORT id, const char16_t* text) {
  PropertyValue v{};
  v.type = vantorel::kPropText;
  v.text = vantorel::detail::AllocBstr(text);
  ASSERT_TRUE(o->SetProperty(id, &v));
  // Clears the helper's own BSTR. What the object stored is unaffected, as
  // TextAndGuidAreCopiedNotShared checks.
  vantorel::detail::ClearOwnedValue(v);
}

// The GUID lives on this helper's stack and is marked not owned, so nothing tries to clear that
// address. SetProperty has to copy it before the helper returns.
void SetGuid(IVtlObject* o, USHORT id, const GUID& g) {
  GUID copy = g;
  PropertyValue v{};
  v.type = vantorel::kPropGuid;
  v.guid = &copy;
  v.flags = vantorel::kPropFlagNotOwned;
  ASSERT_TRUE(o->SetProperty(id, &v));
}

// The leak check's own set-up runs before ResetHostCounters, so the counters are reset after
// whatever the base set-up does.
class HostModel : public HostLeakCheck {
 protected:
  void SetUp() override {
    HostLeakCheck::SetUp();
    vantorel::ResetHostCounters();
  }
  // The last document that accepts an import, as the importers choose it.
  IVtlDocument* Target() {
    IVtlDocumentManager* docs = vantorel::DocumentManager();
    IVtlDocument* chosen = nullptr;
    // The walk ends when GetNextDocument leaves pos at zero.
    for (ULONG_PTR pos = docs->GetFirstDocumentPosition(); pos;) {
      IVtlDocument* d = docs->GetNextDocument(&pos);
      // Later matches overwrite earlier ones, so the last accepting document wins. With none open,
      // or none accepting, the result is null.
      if (d->AcceptsImport()) chosen = d;
    }
    return chosen;
  }
};

TEST_F(HostModel, ImportersFindTheLastDocumentThatAcceptsAnImport) {
  // Nothing is open yet, so Target() finds no document.
  EXPECT_EQ(Target(), nullptr);
  EXPECT_EQ(vantorel::OpenDocument(true), 1);
  EXPECT_EQ(vantorel::OpenDocument(true), 2);
  // The third document does not accept an import, so the target should be the second; the walk
  // below steps to the second position to confirm it.
  EXPECT_EQ(vantorel::OpenDocument(false), 3);
  IVtlDocument* target = Target();
  ASSERT_TRUE(target);
  IVtlDocumentManager* docs = vantorel::DocumentManager();
  ULONG_PTR pos = docs->GetFirstDocumentPosition();
  docs->GetNextDocument(&pos);
  EXPECT_EQ(docs->GetNextDocument(&pos), target);
  // A document made from a template also counts, taking the total from three to four.
  EXPECT_TRUE(docs->NewDocument(u"${Contents}\\Default.etqt", u"ETQT", u";template:true;"));
  EXPECT_EQ(vantorel::DocumentCount(), 4);
}

TEST_F(HostModel, TopicsTextAttachmentsAndFormats) {
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  ASSERT_TRUE(cursor->SetCurrentNode(0, root.p, 0));

  // Title of the central topic, written with a bold run in the middle.
  ULONG_PTR h = root->FindAttached(vantorel::kRoleTextStyle);
  // FindAttached returns 0 when nothing of that role is attached, so the root must already carry a
  // text style object.
  ASSERT_NE(h, 0u);
  Own<IVtlObject> title(root->GetObject(h, vantorel::kRoleTextStyle));
  // The InsertText and ApplyStyle calls that follow act on the object placed here.
  ASSERT_TRUE(model->PlaceObject(0, title.p, -1));
  Own<IVtlStyleTarget> styles(model->GetTextStyleList());
  Own<IVtlObject> base(styles->GetStyle(0));
  Own<IVtlObject> bold(VtlCreateObject(vantorel::kClassTextStyle));
  // The bold style starts as a copy of entry 0 of the list, so it differs from the base only in
  // the property set next.
  bold->InitFrom(base.p);
  SetInt(bold.p, 0x402a, 6, 1);
  // Length 4 writes only "Plan", while -1 writes the whole string. The reader then expects "Plan",
  // " the", a tab, a newline and "second", giving "Plan the\t\nsecond".
  EXPECT_TRUE(model->InsertText(0, u"Plan the trip", 4));
  // Applying a style starts a run for the text written after it, so " the" becomes a run of its
  // own, which the tree check for " the" confirms.
  EXPECT_TRUE(styles->ApplyStyle(bold.p));
  EXPECT_TRUE(model->InsertText(0, u" the", -1));
  EXPECT_TRUE(styles->ApplyStyle(base.p));
  // The control written with code 9 reads back as \t in the reader output.
  EXPECT_TRUE(model->InsertControl(0, 9, 0));
  EXPECT_TRUE(model->InsertParagraphBreak(0, 0, 0));
  EXPECT_TRUE(model->InsertText(0, u"second", -1));

  Own<IVtlTextReader> reader(model->GetTextReader());
  ASSERT_TRUE(reader->Open(0x505, 0, 0));
  // The reader is rewound to the start before the chunks are read.
  ASSERT_TRUE(reader->Rewind(0, 0));
  std::u16string all;
  LPCWSTR chunk;
  LONG length;
  while (reader->ReadChunk(&chunk, &length)) all.append(chunk, length);
  EXPECT_EQ(all, u"Plan the\t\nsecond");

  // A child topic with a position, a marker and a folded format.
  Own<IVtlObject> format(VtlCreateObject(vantorel::kClassFormat));
  SetInt(format.p, 0x4013, 4, 1234);
  // Inserting a child moves the cursor onto the new topic, which is why the current node
  // afterwards differs from the root.
  ASSERT_TRUE(model->InsertTopic(0, kVtlInsertChild, format.p));
  Own<IVtlObject> child(cursor->GetCurrentNode());
  EXPECT_NE(child.p, root.p);
  Own<IVtlObject> marker(VtlCreateObject(vantorel::kClassMarker));
  SetGuid(marker.p, 0x4000, GUID{345, 0, 0, {}});
  // Index 0 again means the cursor's node, so the marker goes onto the new child.
  ASSERT_TRUE(model->AttachObject(0, vantorel::kRoleMarker, marker.p, 0));
  // Target 0 of the child holds the format given at insertion, so 1234 can be read back from it.
  Own<IVtlObject> target(child->GetTarget(0));
  Own<IVtlObject> folded(VtlCreateObject(vantorel::kClassFormat));
  SetInt(folded.p, 0x4012, 6, 1);
  // ApplyFormat merges rather than replaces: the property set at insertion survives next to the
  // one applied here.
  ASSERT_TRUE(model->ApplyFormat(0, target.p, folded.p));
  EXPECT_EQ(target->GetPropertyRecord(0x4013)->i32, 1234);
  EXPECT_EQ(target->GetPropertyRecord(0x4012)->i32, 1);
  // Only known insert kinds are taken; kind 3 fails even without a format.
  EXPECT_FALSE(model->InsertTopic(0, 3, nullptr)) << "unknown insert kind";

  // Line-and-fill formats are fetched, changed and kept back.
  Own<IVtlObject> lines(VtlCreateObject(vantorel::kClassPictureFormat));
  // GetFormat fills the caller's object from the topic, SetFormat stores it back, and the fill
  // sub-object is changed in between.
  ASSERT_TRUE(model->GetFormat(child.p, lines.p, -1));
  Own<IVtlObject> fill(lines->GetSubObject(0x7001));
  PropertyValue colour{};
  colour.type = vantorel::kPropWide;
  colour.u64 = 0x00FF0000FF336699ull;
  fill->SetProperty(0x7001, &colour);
  ASSERT_TRUE(model->SetFormat(0, child.p, lines.p, -1));

  vantorel::DescribeOptions options;
  std::string tree = vantorel::FormatTree(vantorel::DescribeDocuments(options));
  EXPECT_NE(tree.find("text: \"Plan the\\t\\nsecond\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("text: \" the\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("marker: \"Flag red\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("folded: 1"), std::string::npos) << tree;
  // The colour shows as the low six hex digits of the wide value: 0x00FF0000FF336699 prints as
  // "#336699".
  EXPECT_NE(tree.find("color: \"#336699\""), std::string::npos) << tree;
}

TEST_F(HostModel, ObjectTableHoldsStockMarkersAndWhatAModuleAdds) {
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlObjectTable> table(model->GetObjectTable());
  Own<IVtlTableIndex> index(table->GetIndex());
  const GUID resources{601, 0, 0, {}};
  // Stock GUIDs are present in a fresh table. FindPosition gives 0 and FindEntry gives null for a
  // GUID the table lacks.
  EXPECT_NE(index->FindPosition(resources), 0u);
  Own<IVtlTableEntry> calendar(index->FindEntry(GUID{367, 0, 0, {}}));
  ASSERT_TRUE(calendar);
  EXPECT_EQ(index->FindEntry(GUID{366000, 0, 0, {}}), nullptr);

  // A label group at the top, a label under it.
  Own<IVtlObject> group(VtlCreateObject(vantorel::kClassTableGroup));
  // A zero GUID, which AddAtTop swaps for a fresh one, as checked below.
  SetGuid(group.p, 0x4000, GUID{});
  SetInt(group.p, 0x4001, 9, 8);
  SetText(group.p, 0x4002, u"Labels");
  Own<IVtlTableEntry> added(table->AddAtTop(group.p));
  ASSERT_TRUE(added);
  GUID groupGuid{};
  // The real GUID is read back from the added entry, since only it finds the group's position for
  // AddUnder.
  ASSERT_TRUE(added->GetGuid(&groupGuid));
  EXPECT_NE(groupGuid, GUID{}) << "a zero GUID is replaced by a new one";
  Own<IVtlObject> label(VtlCreateObject(vantorel::kClassTableEntry));
  SetText(label.p, 0x4002, u"urgent");
  Own<IVtlTableEntry> entry(table->AddUnder(index->FindPosition(groupGuid), label.p));
  ASSERT_TRUE(entry);
  // Position 0 names no parent, so AddUnder fails.
  EXPECT_EQ(table->AddUnder(0, label.p), nullptr);
  // A task resource entry under the stock GUID of its group, then renamed.
  Own<IVtlObject> priority(VtlCreateObject(vantorel::kClassTableEntry));
  SetGuid(priority.p, 0x4000, GUID{103, 0, 0, {}});
  // Priority's GUID already exists in the table, so the add is refused whichever parent is named.
  EXPECT_EQ(table->AddUnder(index->FindPosition(GUID{99, 0, 0, {}}), priority.p), nullptr) << "GUID already present";
  Own<IVtlObject> rename(VtlCreateObject(vantorel::kClassTableEntry));
  // ReadInto fills the object from the stock entry, so only the name differs when it is handed to
  // UpdateEntry.
  ASSERT_TRUE(calendar->ReadInto(rename.p));
  SetText(rename.p, 0x4002, u"Deadline");
  EXPECT_TRUE(table->UpdateEntry(rename.p));

  std::string tree = vantorel::FormatTree(vantorel::DescribeDocuments({}));
  EXPECT_NE(tree.find("name: \"urgent\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("name: \"Deadline\""), std::string::npos) << tree;
  // The tree lists only groups a document has touched, so a stock group nobody changed is absent.
  EXPECT_EQ(tree.find("Smiley happy"), std::string::npos) << "untouched stock groups are not listed";
}

// Every table starts from the same stock items: a change to one in a document stays there.
TEST_F(HostModel, AStockEntryChangedInOneDocumentKeepsItsStockTextInTheOthers) {
  // Returns an empty string when the entry is missing, cannot be read or has no name text, so a
  // missing entry never matches an expected name.
  auto nameOf = [](IVtlTableIndex* index, const GUID& guid) {
    Own<IVtlTableEntry> entry(index->FindEntry(guid));
    Own<IVtlObject> read(VtlCreateObject(vantorel::kClassTableEntry));
    if (!entry || !entry->ReadInto(read.p)) return std::u16string();
    const PropertyValue* name = read->GetPropertyRecord(0x4002);
    return name && name->text ? std::u16string(name->text) : std::u16string();
  };
  const GUID calendar{367, 0, 0, {}};
  // Each model is taken through Target() right after its document opens.
  vantorel::OpenDocument();
  Own<IVtlModel> first(Target()->GetModel());
  Own<IVtlObjectTable> firstTable(first->GetObjectTable());
  Own<IVtlTableIndex> firstIndex(firstTable->GetIndex());
  vantorel::OpenDocument();
  Own<IVtlModel> second(Target()->GetModel());
  Own<IVtlObjectTable> secondTable(second->GetObjectTable());
  Own<IVtlTableIndex> secondIndex(secondTable->GetIndex());

  Own<IVtlObject> rename(VtlCreateObject(vantorel::kClassTableEntry));
  SetGuid(rename.p, 0x4000, calendar);
  SetText(rename.p, 0x4002, u"Deadline");
  ASSERT_TRUE(secondTable->UpdateEntry(rename.p));
  EXPECT_EQ(nameOf(secondIndex.p, calendar), u"Deadline");
  // The rename in the second document leaves the first one's stock name.
  EXPECT_EQ(nameOf(firstIndex.p, calendar), u"Calendar");
  // A document opened after the change still starts from the stock text.
  vantorel::OpenDocument();
  Own<IVtlModel> third(Target()->GetModel());
  Own<IVtlObjectTable> thirdTable(third->GetObjectTable());
  Own<IVtlTableIndex> thirdIndex(thirdTable->GetIndex());
  EXPECT_EQ(nameOf(thirdIndex.p, calendar), u"Calendar");
}

// Topics given formats of the same content may share what they keep; a format kept later
// for one of them, or a change to the object handed in, never reaches the others.
TEST_F(HostModel, FormatsKeptAlikeStayApartWhenOneTopicGetsAnother) {
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  // The cursor is reset to the root each time, because InsertTopic moves it onto the new topic.
  // Without the reset, each topic would nest under the previous one.
  auto newChild = [&] {
    EXPECT_TRUE(cursor->SetCurrentNode(0, root.p, 0));
    EXPECT_TRUE(model->InsertTopic(0, kVtlInsertChild, nullptr));
    return cursor->GetCurrentNode();
  };
  Own<IVtlObject> first(newChild()), second(newChild()), third(newChild());
  // Returns 0 when GetFormat fails or the fill has no value. Index 1 is the default, with -1 as
  // the other slot.
  auto colourOf = [&](IVtlObject* topic, LONG index = 1) -> ULONGLONG {
    Own<IVtlObject> read(VtlCreateObject(vantorel::kClassPictureFormat));
    if (!model->GetFormat(topic, read.p, index)) return 0;
    Own<IVtlObject> fill(read->GetSubObject(0x7001));
    const PropertyValue* value = fill->GetPropertyRecord(0x7001);
    return value ? value->u64 : 0;
  };
  Own<IVtlObject> lines(VtlCreateObject(vantorel::kClassPictureFormat));
  Own<IVtlObject> fill(lines->GetSubObject(0x7001));
  PropertyValue colour{};
  colour.type = vantorel::kPropWide;
  colour.u64 = 0x00FF0000FF336699ull;
  ASSERT_TRUE(fill->SetProperty(0x7001, &colour));
  // One object is handed to all three topics at index 1, and also to the first at -1, so their
  // stored formats start out alike.
  for (IVtlObject* topic : {first.p, second.p, third.p}) ASSERT_TRUE(model->SetFormat(0, topic, lines.p, 1));
  ASSERT_TRUE(model->SetFormat(0, first.p, lines.p, -1));

  colour.u64 = 0x00FF0000FFCC3300ull;
  ASSERT_TRUE(fill->SetProperty(0x7001, &colour));
  // The host kept the content at the time of the set; changing the handed-in object afterwards
  // does not reach the second topic.
  EXPECT_EQ(colourOf(second.p), 0x00FF0000FF336699ull) << "the object handed in changed after it was kept";
  // Only the second topic gets the new content; the first and third keep the old colour, even if
  // they shared storage.
  ASSERT_TRUE(model->SetFormat(0, second.p, lines.p, 1));
  EXPECT_EQ(colourOf(first.p), 0x00FF0000FF336699ull);
  EXPECT_EQ(colourOf(second.p), 0x00FF0000FFCC3300ull);
  EXPECT_EQ(colourOf(third.p), 0x00FF0000FF336699ull);
  // The other index of a topic may hold the same object; changing one leaves the other.
  ASSERT_TRUE(model->SetFormat(0, first.p, lines.p, -1));
  // Index -1 of the first topic now has the new colour while its index 1 keeps the old one.
  EXPECT_EQ(colourOf(first.p, -1), 0x00FF0000FFCC3300ull);
  EXPECT_EQ(colourOf(first.p, 1), 0x00FF0000FF336699ull);

  // What a topic's format is read into is the reader's own.
  Own<IVtlObject> read(VtlCreateObject(vantorel::kClassPictureFormat));
  ASSERT_TRUE(model->GetFormat(third.p, read.p, 1));
  Own<IVtlObject> readFill(read->GetSubObject(0x7001));
  ASSERT_TRUE(readFill->SetProperty(0x7001, &colour));
  // Writing into the reader's copy of the third topic's format leaves what the host stored, here
  // seen through the first topic, at the old colour.
  EXPECT_EQ(colourOf(first.p), 0x00FF0000FF336699ull);
}

TEST_F(HostModel, TextStylesOfOneContentStillStartRunsOfTheirOwn) {
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  Own<IVtlStyleTarget> styles(model->GetTextStyleList());
  // Paragraph styles go through their own target, separate from the text style list.
  Own<IVtlStyleTarget> paragraphs(model->GetParagraphStyleTarget());
  auto newChild = [&] {
    EXPECT_TRUE(cursor->SetCurrentNode(0, root.p, 0));
    EXPECT_TRUE(model->InsertTopic(0, kVtlInsertChild, nullptr));
    return cursor->GetCurrentNode();
  };
  auto textOf = [](IVtlObject* topic) {
    // A topic's text is the object attached in the text-style role.
    return topic->GetObject(topic->FindAttached(vantorel::kRoleTextStyle), vantorel::kRoleTextStyle);
  };
  Own<IVtlObject> bold(VtlCreateObject(vantorel::kClassTextStyle));
  SetInt(bold.p, 0x402a, 6, 1);
  Own<IVtlObject> centred(VtlCreateObject(vantorel::kClassParagraphStyle));
  SetInt(centred.p, 0x4007, 6, 3);

  Own<IVtlObject> first(newChild()), second(newChild());
  Own<IVtlObject> firstText(textOf(first.p)), secondText(textOf(second.p));
  ASSERT_TRUE(model->PlaceObject(0, firstText.p, -1));
  ASSERT_TRUE(styles->ApplyStyle(bold.p));
  ASSERT_TRUE(model->InsertText(0, u"one", -1));
  ASSERT_TRUE(paragraphs->ApplyStyle(centred.p));
  // The same style again starts a run of its own, as any style applied does.
  ASSERT_TRUE(styles->ApplyStyle(bold.p));
  ASSERT_TRUE(model->InsertText(0, u"two", -1));

  ASSERT_TRUE(model->PlaceObject(0, secondText.p, -1));
  ASSERT_TRUE(styles->ApplyStyle(bold.p));
  ASSERT_TRUE(model->InsertText(0, u"three", -1));
  ASSERT_TRUE(paragraphs->ApplyStyle(centred.p));
  // What is applied is a copy: the objects handed in may change afterwards.
  SetInt(bold.p, 0x402a, 6, 0);
  SetInt(centred.p, 0x4007, 6, 1);

  // Written to again, the first text gets a run after its last, not joined to it.
  Own<IVtlObject> boldAgain(VtlCreateObject(vantorel::kClassTextStyle));
  SetInt(boldAgain.p, 0x402a, 6, 1);
  ASSERT_TRUE(model->PlaceObject(0, firstText.p, -1));
  ASSERT_TRUE(styles->ApplyStyle(boldAgain.p));
  ASSERT_TRUE(model->InsertText(0, u"four", -1));

  const std::string json = vantorel::FormatJson(vantorel::DescribeDocuments({}));
  auto compact = [](std::string text) {
    // Spaces and newlines are stripped so the match ignores layout; none of the texts here contain
    // spaces.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
  };
  const std::string run = R"({"text":"%","style":{"bold":1}})";
  // Puts the text in place of the % in the run template.
  auto runOf = [&](const std::string& text) { return std::string(run).replace(run.find('%'), 1, text); };
  const std::string all = compact(json);
  // The first text holds three separate runs, one, two and four, and "four" is not merged into
  // "two".
  EXPECT_NE(all.find("\"runs\":[" + runOf("one") + "," + runOf("two") + "," + runOf("four") + "]"), std::string::npos)
      << json;
  EXPECT_NE(all.find("\"runs\":[" + runOf("three") + "]"), std::string::npos) << json;
  const std::string centredParagraph = R"("paragraphs":[{"paragraph":1,"align":3}])";
  const size_t once = all.find(centredParagraph);
  ASSERT_NE(once, std::string::npos) << json;
  // The centred paragraph is searched for again past the first hit, so each of the two texts has
  // one.
  EXPECT_NE(all.find(centredParagraph, once + 1), std::string::npos) << json;
}

TEST_F(HostModel, TheBaseStyleIsTheTextsOwnEachTimeItIsAskedFor) {
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlObject> root(model->GetRootNode(0));
  Own<IVtlObject> title(root->GetObject(root->FindAttached(vantorel::kRoleTextStyle), vantorel::kRoleTextStyle));
  // The title's own size is set before anything else, so 1200 is what a fresh base entry should
  // show.
  SetInt(title.p, 0x403f, 4, 1200);
  ASSERT_TRUE(model->PlaceObject(0, title.p, -1));
  Own<IVtlStyleTarget> styles(model->GetTextStyleList());
  auto sizeAndBold = [](IVtlObject* style) {
    const PropertyValue* size = style->GetPropertyRecord(0x403f);
    const PropertyValue* bold = style->GetPropertyRecord(0x402a);
    return std::pair<LONG, LONG>(size ? size->i32 : 0, bold ? bold->i32 : 0);
  };
  {
    Own<IVtlObject> base(styles->GetStyle(0));
    ASSERT_TRUE(base);
    SetInt(base.p, 0x402a, 6, 1);
    SetInt(base.p, 0x403f, 4, 900);
    ASSERT_TRUE(styles->ApplyStyle(base.p));
  }
  // Asked for again once let go, the entry holds the text's own style and nothing the
  // last holder set.
  Own<IVtlObject> again(styles->GetStyle(0));
  // Once released, entry 0 comes back holding the text's size of 1200 and no bold, not the 900 and
  // bold set in the block.
  EXPECT_EQ(sizeAndBold(again.p), (std::pair<LONG, LONG>(1200, 0)));
  // One still held is not given to anyone else.
  SetInt(again.p, 0x402a, 6, 1);
  // While the earlier object is still held, the list returns a different object.
  Own<IVtlObject> other(styles->GetStyle(0));
  EXPECT_NE(other.p, again.p);
  EXPECT_EQ(sizeAndBold(other.p), (std::pair<LONG, LONG>(1200, 0)));
  EXPECT_EQ(sizeAndBold(again.p), (std::pair<LONG, LONG>(1200, 1)));
}

TEST_F(HostModel, AStrictModelKeepsWhatItIsHandedAndHandsOutItsOwn) {
  // Strict mode is switched off in the destructor, so a failed assertion that leaves the test
  // early still restores it.
  struct Strict {
    Strict() { vantorel::SetStrictModel(true); }
    ~Strict() { vantorel::SetStrictModel(false); }
  } strict;
  vantorel::OpenDocument();
  Own<IVtlModel> model(Target()->GetModel());
  Own<IVtlCursor> cursor(model->GetCursor());
  Own<IVtlObject> root(model->GetRootNode(0));
  Own<IVtlObject> title(root->GetObject(root->FindAttached(vantorel::kRoleTextStyle), vantorel::kRoleTextStyle));
  SetInt(title.p, 0x403f, 4, 1200);
  ASSERT_TRUE(model->PlaceObject(0, title.p, -1));

  // Entry 0 of the text style list is the text's own style object.
  Own<IVtlStyleTarget> styles(model->GetTextStyleList());
  Own<IVtlObject> base(styles->GetStyle(0));
  // In strict mode entry 0 is the title object itself, not a copy.
  EXPECT_EQ(base.p, title.p);
  // A style handed over is kept itself: what its holder sets afterwards shows in the run.
  Own<IVtlObject> run(VtlCreateObject(vantorel::kClassTextStyle));
  ASSERT_TRUE(run->InitFrom(base.p));
  SetInt(run.p, 0x402a, 6, 1);
  ASSERT_TRUE(styles->ApplyStyle(run.p));
  ASSERT_TRUE(model->InsertText(0, u"bold", -1));
  // Set after the text was written, yet the JSON shows size 900 in the "bold" run, because the run
  // keeps the object itself.
  SetInt(run.p, 0x403f, 4, 900);
  // The text's own style handed back writes with the text's own style (no run style).
  ASSERT_TRUE(styles->ApplyStyle(base.p));
  ASSERT_TRUE(model->InsertText(0, u" plain", -1));

  // One format handed to two new topics is the format target of both.
  Own<IVtlObject> shared(VtlCreateObject(vantorel::kClassFormat));
  // Starts empty; each holder is filled through p inside the loop and releases its target at test
  // end.
  Own<IVtlObject> targets[2];
  for (auto& target : targets) {
    ASSERT_TRUE(cursor->SetCurrentNode(0, root.p, 0));
    ASSERT_TRUE(model->InsertTopic(0, kVtlInsertChild, shared.p));
    Own<IVtlObject> child(cursor->GetCurrentNode());
    target.p = child->GetTarget(0);
  }
  // Both topics' targets are the very object handed to InsertTopic.
  EXPECT_EQ(targets[0].p, shared.p);
  EXPECT_EQ(targets[1].p, shared.p);

  // An applied format is merged as a deep copy: its later changes, its sub-objects' too, do
  // not reach the target.
  Own<IVtlObject> applied(VtlCreateObject(vantorel::kClassFormat));
  SetInt(applied.p, 0x4012, 6, 1);
  Own<IVtlObject> line(applied->GetSubObject(0x7000));
  SetInt(line.p, 0x7001, 4, 300);
  Own<IVtlObject> rootTarget(root->GetTarget(0));
  ASSERT_TRUE(model->ApplyFormat(0, rootTarget.p, applied.p));
  // Changes to the applied format and its line sub-object after the apply leave the target at
  // folded 1 and width 300.
  SetInt(applied.p, 0x4012, 6, 0);
  SetInt(line.p, 0x7001, 4, 500);
  const PropertyValue* folded = rootTarget->GetPropertyRecord(0x4012);
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(folded->i32, 1);
  Own<IVtlObject> keptLine(rootTarget->GetSubObject(0x7000));
  const PropertyValue* width = keptLine->GetPropertyRecord(0x7001);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->i32, 300);

  const std::string json = vantorel::FormatJson(vantorel::DescribeDocuments({}));
  std::string all = json;
  // Stripping spaces also turns "bold plain" into the "boldplain" searched for below.
  all.erase(std::remove_if(all.begin(), all.end(), [](char c) { return c == ' ' || c == '\n'; }), all.end());
  EXPECT_NE(all.find(R"("runs":[{"text":"bold","style":{"bold":1,"size":900}}])"), std::string::npos) << json;
  EXPECT_NE(all.find(R"("text":"boldplain")"), std::string::npos) << json;
}

}  // namespace

}  // namespace host_model_test
