// The host calls an XMind import makes, in order and with their arguments, as a host
// written from the host interfaces alone sees them: the documents the importer is handed
// lead to a model, a cursor and style targets that note every call before the strict host
// (vantorel::SetStrictModel) answers it.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <foliant/host_binding.h>
#include <kx2/Ref.h>

#include "xmind_test_support.h"

namespace xmind_host_journal_test {
namespace {

using namespace xmind_test;
using namespace vantorel;

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The lines of the host calls one import makes. Objects are named by class and the order in
// which the journal first meets them ("538#2"), topics as "topic#n", a topic's text object
// as "title(topic#n)"; every named object is held until the journal ends, so that no later
// object takes the address of a named one.
class Journal {
 public:
  explicit Journal(IVtlModel* real) : real_(real) {}
  ~Journal() { held_.clear(); }

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Characters handed over by count join the line before when it is of the same kind: a
  // host cannot tell one call for "ab" from a call for "a" and one for "b".
  void AddCharacters(std::u16string_view text) {
    const std::string quoted = Narrow(text);
    if (!lines_.empty() && lines_.back().starts_with("47 chars \"")) {
      lines_.back().insert(lines_.back().size() - 1, quoted);
      return;
    }
    Add("47 chars \"" + quoted + "\"");
  }

  std::string Name(IVtlObject* object) {
    if (!object) return "null";
    if (auto found = names_.find(object); found != names_.end()) return found->second;
    std::string name;
    const LONG classId = object->GetClassId();
    if (classId == kClassTopic) {
      name = "topic#" + std::to_string(++topics_);
      GUID guid{};
      if (object->GetGuid(&guid)) topicsByGuid_.emplace_back(guid, name);
      kx2::Ref<IVtlObject> text(TextOf(object));
      if (text) names_[text.get()] = "title(" + name + ")", held_.push_back(std::move(text));
    } else {
      name = std::to_string(classId) + "#" + std::to_string(++byClass_[classId]);
    }
    names_[object] = name;
    held_.push_back(kx2::Ref<IVtlObject>::Share(object));
    return name;
  }
  std::string TopicOf(const GUID& guid) const {
    for (const auto& [known, name] : topicsByGuid_)
      if (known == guid) return name;
    return "?";
  }

  // The lines whose slot (the text before the first blank) is one of `slots`.
  std::vector<std::string> Lines(const std::vector<std::string_view>& slots) const {
    std::vector<std::string> kept;
    for (const std::string& line : lines_) {
      const std::string_view slot = std::string_view(line).substr(0, line.find(' '));
      for (std::string_view wanted : slots)
        if (slot == wanted) kept.push_back(line);
    }
    return kept;
  }
  IVtlModel* real() const { return real_; }

 private:
  static IVtlObject* TextOf(IVtlObject* topic) {
    const ULONG_PTR handle = topic->FindAttached(kRoleTextStyle);
    return handle ? topic->GetObject(handle, kRoleTextStyle) : nullptr;
  }

  IVtlModel* real_;
  std::vector<std::string> lines_;
  std::map<IVtlObject*, std::string> names_;
  std::map<LONG, int> byClass_;
  int topics_ = 0;
  std::vector<std::pair<GUID, std::string>> topicsByGuid_;
  std::vector<kx2::Ref<IVtlObject>> held_;
};

class JournalStyleTarget final : public StackObject<IVtlStyleTarget> {
 public:
  JournalStyleTarget(Journal& journal, const char* slot) : journal_(journal), slot_(slot) {}
  IVtlStyleTarget* Take(IVtlStyleTarget* real) {
    real_.reset(real);
    return real ? this : nullptr;
  }
  IVtlObject* GetStyle(LONG index) override { return real_->GetStyle(index); }
  BOOL ApplyStyle(IVtlObject* style) override {
    std::string line = std::string(slot_) + " " + journal_.Name(style);
    if (style && style->GetClassId() == kClassParagraphStyle)
      if (const PropertyValue* align = style->GetPropertyRecord(kPropParagraphAlign))
        line += " align=" + std::to_string(align->i32);
    journal_.Add(std::move(line));
    return real_->ApplyStyle(style);
  }

 private:
  Journal& journal_;
  const char* slot_;
  kx2::Ref<IVtlStyleTarget> real_;
};

class JournalCursor final : public StackObject<IVtlCursor> {
 public:
  explicit JournalCursor(Journal& journal) : journal_(journal), real_(journal.real()->GetCursor()) {}
  BOOL EndTextInput() override {
    journal_.Add("c13");
    return real_->EndTextInput();
  }
  BOOL SetTextMode(LONG on, LONG code) override {
    journal_.Add("c19 " + std::to_string(on) + " " + std::to_string(code));
    return real_->SetTextMode(on, code);
  }
  IVtlObject* GetCurrentNode() override {
    IVtlObject* node = real_->GetCurrentNode();
    journal_.Name(node);
    return node;
  }
  BOOL SetCurrentNode(LONG reserved, IVtlObject* node, LONG reserved2) override {
    return real_->SetCurrentNode(reserved, node, reserved2);
  }

 private:
  Journal& journal_;
  kx2::Ref<IVtlCursor> real_;
};

class JournalModel final : public StackObject<IVtlModel> {
 public:
  explicit JournalModel(IVtlModel* real)
      : journal_(real), cursor_(journal_), texts_(journal_, "17.4"), paragraphs_(journal_, "18.4") {}
  Journal& journal() { return journal_; }

  IVtlObject* GetDocumentObject() override { return real()->GetDocumentObject(); }
  IVtlObject* GetRootNode(LONG reserved) override {
    IVtlObject* root = real()->GetRootNode(reserved);
    journal_.Name(root);
    return root;
  }
  IVtlCursor* GetCursor() override { return &cursor_; }
  IVtlTextReader* GetTextReader() override { return real()->GetTextReader(); }
  IVtlStyleTarget* GetTextStyleList() override { return texts_.Take(real()->GetTextStyleList()); }
  IVtlStyleTarget* GetParagraphStyleTarget() override { return paragraphs_.Take(real()->GetParagraphStyleTarget()); }
  IVtlObjectTable* GetObjectTable() override { return real()->GetObjectTable(); }
  BOOL InsertTopic(LONG reserved, LONG kind, IVtlObject* format) override {
    journal_.Add("37 kind=" + std::to_string(kind) + " " + journal_.Name(format));
    return real()->InsertTopic(reserved, kind, format);
  }
  BOOL AttachObject(LONG reserved, ULONG tag, IVtlObject* object, LONG reserved2) override {
    char role[8];
    std::snprintf(role, sizeof role, "0x%02X", static_cast<unsigned>(tag & 0xFF));
    journal_.Add(std::string("38 ") + role + " " + journal_.Name(object));
    return real()->AttachObject(reserved, tag, object, reserved2);
  }
  BOOL InsertControl(LONG reserved, LONG code, LONG reserved2) override {
    journal_.Add("45 " + std::to_string(code));
    return real()->InsertControl(reserved, code, reserved2);
  }
  BOOL InsertText(LONG reserved, LPCWSTR text, LONG count) override {
    if (count < 0)
      journal_.Add("47 \"" + Narrow(text ? text : u"") + "\" -1");
    else
      journal_.AddCharacters(std::u16string_view(text, static_cast<size_t>(count)));
    return real()->InsertText(reserved, text, count);
  }
  BOOL InsertParagraphBreak(LONG reserved, LONG reserved2, LONG reserved3) override {
    journal_.Add("49");
    return real()->InsertParagraphBreak(reserved, reserved2, reserved3);
  }
  BOOL BeginTextInput(LONG reserved, LONG mode) override {
    journal_.Add("50 " + std::to_string(mode));
    return real()->BeginTextInput(reserved, mode);
  }
  BOOL GetFormat(IVtlObject* target, IVtlObject* format, LONG index) override {
    return real()->GetFormat(target, format, index);
  }
  BOOL SetFormat(LONG reserved, IVtlObject* target, IVtlObject* format, LONG index) override {
    journal_.Add("58 " + std::to_string(index) + " " + journal_.Name(format));
    return real()->SetFormat(reserved, target, format, index);
  }
  BOOL ApplyFormat(LONG reserved, IVtlObject* target, IVtlObject* format) override {
    std::string line = "60 " + journal_.Name(format);
    if (const PropertyValue* owner = format ? format->GetPropertyRecord(kPropFormatNumberingOwner) : nullptr;
        owner && owner->type == kPropGuid && owner->guid)
      line += " owner=" + journal_.TopicOf(*owner->guid);
    journal_.Add(std::move(line));
    return real()->ApplyFormat(reserved, target, format);
  }
  BOOL PlaceObject(LONG reserved, IVtlObject* object, LONG reserved2) override {
    journal_.Add("64 " + journal_.Name(object));
    return real()->PlaceObject(reserved, object, reserved2);
  }
  BOOL EndSheet(LONG done) override { return real()->EndSheet(done); }

 private:
  IVtlModel* real() { return journal_.real(); }

  Journal journal_;
  JournalCursor cursor_;
  JournalStyleTarget texts_;
  JournalStyleTarget paragraphs_;
};

class JournalDocument final : public StackObject<IVtlDocument> {
 public:
  explicit JournalDocument(IVtlDocument* real) : real_(real), model_(kx2::Ref<IVtlModel>(real->GetModel()).get()) {}
  Journal& journal() { return model_.journal(); }
  BOOL SetTitle(LPCWSTR title, LONG changed) override { return real_->SetTitle(title, changed); }
  IVtlModel* GetModel() override { return &model_; }
  IVtlView* GetView() override { return real_->GetView(); }
  BOOL AcceptsImport() override { return real_->AcceptsImport(); }
  BOOL SetAcceptsImport(BOOL accepts) override { return real_->SetAcceptsImport(accepts); }

 private:
  IVtlDocument* real_;
  JournalModel model_;
};

// The host's documents, of which the one open document is journalled.
class JournalDocuments final : public StackObject<IVtlDocumentManager> {
 public:
  explicit JournalDocuments(IVtlDocumentManager* real) : real_(real) {
    ULONG_PTR position = real->GetFirstDocumentPosition();
    document_.emplace(real->GetNextDocument(&position));
  }
  Journal& journal() { return document_->journal(); }
  ULONG_PTR GetFirstDocumentPosition() override { return real_->GetFirstDocumentPosition(); }
  IVtlDocument* GetNextDocument(ULONG_PTR* position) override {
    IVtlDocument* next = real_->GetNextDocument(position);
    return next ? &*document_ : nullptr;
  }
  BOOL NewDocument(LPCWSTR, LPCWSTR, LPCWSTR) override { return FALSE; }

 private:
  IVtlDocumentManager* real_;
  std::optional<JournalDocument> document_;
};

class StrictHostJournal : public XMindTest {
 protected:
  void SetUp() override {
    XMindTest::SetUp();
    SetStrictModel(true);
  }
  void TearDown() override {
    SetStrictModel(false);
    XMindTest::TearDown();
  }
};

// What a host written from the interfaces sees of each case: the calls of the slots named,
// in order. Objects are named as the journal names them.
struct JournalCase {
  const char* name;
  const char* topic;  // the sheet's central topic
  std::vector<std::string_view> slots;
  std::vector<std::string> expected;
};

const char* const kStyles =
    R"x(<style id="t1" type="topic"><topic-properties fo:font-weight="bold" fo:text-align="center"/></style>
        <style id="s1" type="text"><text-properties fo:font-style="italic"/></style>)x";

// The title's text style, then its paragraph style, then its text: a style changes what is
// written next.
std::vector<std::string> TitleCalls(const char* text, const char* align) {
  return {"64 title(topic#1)",
          "c19 1 33683",
          "50 1",
          "17.4 515#1",
          std::string("18.4 521#1 align=") + align,
          std::string("47 \"") + text + "\" -1",
          "c13",
          "c19 0 33696"};
}

TEST_F(StrictHostJournal, AnImportCallsTheHostInTheOrderAndWithTheArgumentsOfItsContract) {
  const std::vector<JournalCase> cases = {
      {"a title with text is written after its text and paragraph styles",
       R"x(<topic style-id="t1"><title>Hello</title></topic>)x",
       {"64", "c19", "50", "17.4", "18.4", "47", "c13"},
       TitleCalls("Hello", "3")},
      {"an empty title still places the topic's text and writes it",
       R"x(<topic><title></title></topic>)x",
       {"64", "c19", "50", "17.4", "18.4", "47", "c13"},
       TitleCalls("", "1")},
      {"a second html form of a note goes into the topic's first notes object",
       R"x(<topic><notes><html><xhtml:p><xhtml:span>ab</xhtml:span></xhtml:p></html>
           <html><xhtml:p><xhtml:span>cd</xhtml:span></xhtml:p></html></notes></topic>)x",
       {"38", "64", "47", "49"},
       {"38 0x3A 554#1", "64 554#1", "47 chars \"ab\"", "38 0x3A 554#2", "64 554#1", "47 chars \"cd\""}},
      {"a callout is an attached topic",
       R"x(<topic><children><topics type="callout"><topic><title>K</title></topic></topics></children></topic>)x",
       {"37"},
       {"37 kind=2 538#1"}},
      {"only the summary topic a summary names comes in, as a floating topic",
       R"x(<topic><children><topics type="attached"><topic/></topics>
             <topics type="summary"><topic id="named"/><topic id="unnamed"/></topics></children>
           <summaries><summary range="(0,0)" topic-id="named"/></summaries></topic>)x",
       {"37"},
       {"37 kind=2 538#1", "37 kind=4 538#2"}},
      {"each numbered topic gets a numbering format of its own",
       R"x(<topic><children><topics type="attached">
             <topic><numbering number-format="org.xmind.numbering.arabic"/></topic>
             <topic><numbering number-format="org.xmind.numbering.arabic"/></topic></topics></children></topic>)x",
       {"60"},
       // Each insert's format comes before its topic's numbering; the sheet's branch line last.
       {"60 538#2 owner=topic#2", "60 538#4 owner=topic#3", "60 538#5"}},
      // Kept from before: without a style of its own the second run would be written with
      // the first run's (see the next test), so it is given the note's own style back.
      {"a run without a style goes back to the note's own style",
       R"x(<topic><notes><html><xhtml:p><xhtml:span style-id="s1">ab</xhtml:span><xhtml:span>cd</xhtml:span>
           </xhtml:p></html></notes></topic>)x",
       {"64", "17.4", "47"},
       {"64 554#1", "17.4 515#1", "47 chars \"ab\"", "17.4 515#2", "47 chars \"cd\""}},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDocument(true);
    {
      JournalDocuments documents(DocumentManager());
      auto importer = std::make_unique<XMindImport>();
      ASSERT_EQ(importer->Init(), 1);
      const std::u16string path = Map(std::string("<sheet id=\"s1\">") + c.topic + "</sheet>", kStyles);
      EXPECT_EQ(importer->Import(&documents, path.c_str()), 1);
      importer->Cleanup();
      EXPECT_EQ(documents.journal().Lines(c.slots), c.expected);
    }
    CloseAllDocuments();
  }
}

const Value* RunOf(const Value* holder, size_t i) { return Item(Member(holder, "runs"), i); }

// Why a note's run without a style of its own is given the note's own style back, where
// the notes' reading gives it none: in a host of the contract a style changes what is
// written next, so written straight on, the run takes the format of the run before it.
TEST_F(StrictHostJournal, ARunWithoutAStyleOfItsOwnIsNotWrittenInTheRunBeforesStyle) {
  // The calls a note of two runs, "ab" in italics and "cd" without a style, makes when the
  // second run gets no style.
  OpenDocument(true);
  {
    ULONG_PTR position = DocumentManager()->GetFirstDocumentPosition();
    kx2::Ref<IVtlModel> model(DocumentManager()->GetNextDocument(&position)->GetModel());
    kx2::Ref<IVtlObject> notes(FoliantCreateObject(kClassNotes));
    kx2::Ref<IVtlObject> italic(FoliantCreateObject(kClassTextStyle));
    PropertyValue on{};
    on.type = kPropEnum;
    on.i32 = 1;
    ASSERT_TRUE(italic->SetProperty(kPropTextItalic, &on));
    ASSERT_TRUE(model->AttachObject(0, kRoleNotes, notes.get(), 0));
    ASSERT_TRUE(model->PlaceObject(0, notes.get(), -1));
    kx2::Ref<IVtlStyleTarget> styles(model->GetTextStyleList());
    ASSERT_TRUE(styles->ApplyStyle(italic.get()));
    ASSERT_TRUE(model->InsertText(0, u"ab", 2));
    ASSERT_TRUE(model->InsertText(0, u"cd", 2));
  }
  const Value straight = Document();
  const Value* written = Attached(Member(&straight, "topic"), "notes");
  ASSERT_EQ(Count(Member(written, "runs")), 1u);
  EXPECT_EQ(Text(Member(RunOf(written, 0), "text")), "abcd") << "the unstyled run is in italics";
  EXPECT_EQ(Int(Member(Member(RunOf(written, 0), "style"), "italic")), 1);
  CloseAllDocuments();

  // The importer's note of the same two runs keeps the second upright.
  ASSERT_EQ(ImportTopic(R"x(<topic><notes><html><xhtml:p><xhtml:span style-id="s1">ab</xhtml:span>
      <xhtml:span>cd</xhtml:span></xhtml:p></html></notes></topic>)x",
                        kStyles),
            1);
  const Value document = Document();
  const Value* imported = Attached(Member(&document, "topic"), "notes");
  EXPECT_EQ(Text(Member(imported, "text")), "abcd");
  EXPECT_EQ(Text(Member(RunOf(imported, 0), "text")), "ab");
  EXPECT_EQ(Int(Member(Member(RunOf(imported, 0), "style"), "italic")), 1);
  for (size_t i = 1; i < Count(Member(imported, "runs")); ++i) {
    EXPECT_NE(Text(Member(RunOf(imported, i), "text")).find("cd"), std::string::npos);
    EXPECT_EQ(Member(Member(RunOf(imported, i), "style"), "italic"), nullptr);
  }
  CloseAllDocuments();
}

}  // namespace
}  // namespace xmind_host_journal_test
