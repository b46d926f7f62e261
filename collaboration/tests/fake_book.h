// A book of the test's own items for the rooms' co-editing objects: every call the objects
// make on the host is written to a journal.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <hostapi/collab_interfaces.h>
#include <hostapi/exports.h>

// Turns any interface into a fake whose lifetime is plain C++: QueryInterface hands out nothing
// and AddRef and Release both return 1 without counting, so the fakes can be members or locals
// that their owner destroys, and no caller can reach another interface through them.
template <class Interface>
class Uncounted : public Interface {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

// What the host objects were asked, in order.
using Journal = std::vector<std::string>;

// An item's data as the host hands it to a sender, or an edit the holder made of received data.
class FakeData final : public Uncounted<IVtlCollabItemData> {
 public:
  // Keeps the caller's data pointer rather than a copy, so the bytes must outlive this object;
  // MakeEdit passes the received buffer straight in.
  FakeData(LONG value, const void* data, LONG length) : value_(value), data_(data), length_(length) {}
  LONG GetValue() override { return value_; }
  void SetSent(LONG sent) override { sent_ = sent; }
  void GetData(const void** data, LONG* length) override {
    *data = data_;
    *length = length_;
  }
  void SetMemberNumber(LONG member) override { member_ = member; }

  // Builds a string of exactly length_ bytes from data_, so embedded zero bytes are kept and no
  // terminator is needed.
  std::string Text() const { return std::string(static_cast<const char*>(data_), static_cast<size_t>(length_)); }
  // sent_ holds the last SetSent value; member_ stays -2 until SetMemberNumber is called, so a
  // journal line such as "apply 5 abc by -2" shows that no member number was given before the edit
  // was applied.
  LONG sent_ = 0;
  LONG member_ = -2;

 private:
  LONG value_;
  const void* data_;
  LONG length_;
};

class FakeLocks : public Uncounted<IVtlCollabLockService> {
 public:
  explicit FakeLocks(Journal& journal) : journal_(journal) {}
  // Journals the member, the selector's fourth entry (the one FakeItem sets per item) and the
  // value, e.g. "lock 2 7 41", and reports success with 1 every time; Unlock journals the same way
  // and ignores its last argument.
  LONG Lock(LONG member, const LONG* selector, LONG value) override {
    journal_.push_back("lock " + std::to_string(member) + " " + std::to_string(selector[3]) + " " +
                       std::to_string(value));
    return 1;
  }
  LONG Unlock(LONG member, const LONG* selector, LONG value, LONG) override {
    journal_.push_back("unlock " + std::to_string(member) + " " + std::to_string(selector[3]) + " " +
                       std::to_string(value));
    return 1;
  }

 private:
  Journal& journal_;
};

// Each item owns one of these; it shares the test's journal with its lock service and points back
// to the item that created it.
class FakeEditHolder : public Uncounted<IVtlCollabEditHolder> {
 public:
  FakeEditHolder(Journal& journal, IVtlCollabItem* item) : locks_(journal), journal_(journal), item_(item) {}
  IVtlCollabItem* GetItem() override { return item_; }
  // Setting withLocks to false makes the host report that it has no lock service.
  IVtlCollabLockService* GetLockService() override { return withLocks ? &locks_ : nullptr; }
  LONG GetLocalMember() override { return localMember; }
  // Data beginning with 'X' is malformed.
  IVtlCollabItemData* MakeEdit(LONG value, const void* data, LONG length) override {
    // Data whose first byte is 'X' is treated as malformed: "refuse" is journaled and null is
    // returned. Empty data is never refused. Accepted edits are owned by edits through unique_ptr,
    // so the returned pointer stays valid while the holder lives, even as the vector grows.
    if (length > 0 && static_cast<const char*>(data)[0] == 'X') {
      journal_.push_back("refuse");
      return nullptr;
    }
    edits.push_back(std::make_unique<FakeData>(value, data, length));
    return edits.back().get();
  }
  void BeginBatch() override { journal_.push_back("begin"); }
  void EndBatch() override { journal_.push_back("end"); }
  void ApplyEdit(IVtlCollabItemData* edit) override {
    // The cast assumes every edit applied here came from MakeEdit; the journal line carries the
    // value, the text and the member number, e.g. "apply 3 Transport by 1".
    auto* data = static_cast<FakeData*>(edit);
    journal_.push_back("apply " + std::to_string(data->GetValue()) + " " + data->Text() + " by " +
                       std::to_string(data->member_));
  }
  void* GetRoom() override { return room; }
  // Returns a fixed 77 and QueryPosition returns a + b (3 and 4 give 7), so a test can tell which
  // call's result reached it and with what arguments.
  LONG ApplyQueuedPosition(LONG a, LONG b, LONG c) override {
    journal_.push_back("queued " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return 77;
  }
  void ApplyPositionResult(LONG a, LONG b) override {
    journal_.push_back("result " + std::to_string(a) + " " + std::to_string(b));
  }
  LONG QueryPosition(LONG a, LONG b) override { return a + b; }

  // edits keeps every accepted edit; withLocks, localMember and room are set by a test to steer
  // what the host reports.
  std::vector<std::unique_ptr<FakeData>> edits;
  bool withLocks = true;
  LONG localMember = -1;
  void* room = nullptr;

 private:
  FakeLocks locks_;
  Journal& journal_;
  IVtlCollabItem* item_;
};

class FakeValueHolder : public Uncounted<IVtlCollabValueHolder> {
 public:
  explicit FakeValueHolder(Journal& journal) : journal_(journal) {}
  void SetValue(LONG v) override { journal_.push_back("value " + std::to_string(v)); }
  void SetValues(LONG a, LONG b) override {
    journal_.push_back("values " + std::to_string(a) + " " + std::to_string(b));
  }

 private:
  Journal& journal_;
};

class FakeAttachments : public Uncounted<IVtlCollabAttachmentList> {
 public:
  explicit FakeAttachments(Journal& journal) : journal_(journal) {}
  void AddAttachment(const LONG* id) override { journal_.push_back("attach " + std::to_string(id[0])); }

 private:
  Journal& journal_;
};

class FakeItem : public Uncounted<IVtlCollabItem> {
 public:
  // Passes this to the edit holder so GetItem leads back here; the first three selector entries
  // are always 1, 2, 3, so the items of one book differ only in the fourth, which is last.
  FakeItem(Journal& journal, LONG last)
      : edits_(journal, this), values_(journal), attachments_(journal), journal_(journal) {
    selector_[3] = last;
  }
  const LONG* GetSelector() override { return selector_; }
  IVtlCollabValueHolder* GetValueHolder() override { return &values_; }
  // Gives 40 plus the kind, e.g. kind 1 gives 41, so a lock value in the journal shows which kind
  // was asked for.
  LONG GetLockValue(LONG kind) override { return 40 + kind; }
  IVtlCollabAttachmentList* GetAttachmentList() override { return &attachments_; }
  void SetChanged(LONG changed) override { journal_.push_back("changed " + std::to_string(changed)); }
  // Setting withHolder to false makes the item report that it has no edit holder.
  IVtlCollabEditHolder* GetEditHolder() override { return withHolder ? &edits_ : nullptr; }
  // Stores the room in the edit holder, so its GetRoom returns what was set here, and journals
  // "room" or "no room" depending on whether the pointer is null.
  void SetRoom(void* room) override {
    edits_.room = room;
    journal_.push_back(room ? "room" : "no room");
  }
  void SetShared(LONG shared) override { journal_.push_back("shared " + std::to_string(shared)); }
  // takesPart is returned as is; a test sets it to 0 to make the item report that it does not take
  // part.
  LONG TakesPart() override { return takesPart; }

  FakeEditHolder& Holder() { return edits_; }
  LONG selector_[4] = {1, 2, 3, 0};
  LONG takesPart = 1;
  bool withHolder = true;

 private:
  FakeEditHolder edits_;
  FakeValueHolder values_;
  FakeAttachments attachments_;
  Journal& journal_;
};

class FakeBook : public Uncounted<IVtlCollabBook> {
 public:
  explicit FakeBook(Journal& journal) : journal_(journal) {}
  // Positions are 1-based indexes into items and 0 means the end. With two items: position 1 gives
  // the first item and moves to 2, 2 gives the second and moves to 0, and 0 gives null. An empty
  // book starts at 0.
  ULONG_PTR GetFirstPosition() override { return items.empty() ? 0 : 1; }
  IVtlCollabItem* GetNextItem(ULONG_PTR* position) override {
    if (!position || *position == 0 || *position > items.size()) return nullptr;
    IVtlCollabItem* item = items[*position - 1];
    *position = *position < items.size() ? *position + 1 : 0;
    return item;
  }
  // Matches all four selector entries, so only an item whose fourth entry equals the one asked for
  // is found.
  IVtlCollabItem* FindItem(const LONG* selector) override {
    for (FakeItem* item : items) {
      if (std::equal(selector, selector + 4, item->selector_)) return item;
    }
    return nullptr;
  }
  // The host's own application, whose file store keeps attachments.
  IVtlApplication* GetApplication() override { return VtlGetApplication(); }
  // Journals "save ETq" for that format and "save ?" for any other. When writes is set, it creates
  // an empty file at the path after dropping its first two characters and turning backslashes into
  // slashes, e.g. "Z:\tmp\a" becomes "/tmp/a". It returns 0 either way, so callers learn of
  // success only from whether the file exists.
  LONG SaveTo(LPCWSTR path, LPCWSTR format, LPCWSTR) override {
    journal_.push_back(std::u16string(format) == u"ETq" ? "save ETq" : "save ?");
    if (writes) {
      std::string p;
      // A Windows path of this machine ("Z:" is the root).
      for (const char16_t* c = path + 2; *c; ++c) p.push_back(*c == u'\\' ? '/' : static_cast<char>(*c));
      std::FILE* f = std::fopen(p.c_str(), "wb");
      if (f) std::fclose(f);
    }
    return 0;  // the file tells
  }

  std::vector<FakeItem*> items;
  // Setting writes to false lets a test make a save that leaves no file behind.
  bool writes = true;

 private:
  Journal& journal_;
};

class FakeDocument : public Uncounted<IVtlCollabBookDocument> {
 public:
  // AdoptBookFile returns whatever a test put in adopt; OpenBook returns 5 for the name "book" and
  // -1 for any other name.
  LONG AdoptBookFile(LPCWSTR, LPCWSTR, LONG) override { return adopt; }
  LONG OpenBook(LPCWSTR name) override { return std::u16string(name) == u"book" ? 5 : -1; }
  LONG adopt = 0;
};
