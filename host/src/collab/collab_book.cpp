// The collaboration book over a document's topic tree. Items are topics named by their path of
// child indexes; every object answers under its book's lock (the document's lock for the
// collaboration client), which the client takes from its network threads too.
#include <vantorel/collab_book.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include <kx2/ByteOrder.h>
#include <kx2/PathMap.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/host_api.h>

#include "app/application.h"
#include "collab/book_file.h"
#include "model/property_copy.h"

namespace vantorel::detail {
namespace {

// Gives a class its IUnknown side with no reference count. AddRef and Release always return 1, so
// each object lives as long as its owner (the registry, a Book or an Item) and is never deleted
// through Release.
template <class Interface>
class BookUncounted : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the base interface id is answered. Every other id gets E_NOINTERFACE, with out left
    // null.
    if (iid == kIID_IVtlUnknown) {
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

using Path = std::vector<int>;

// The state bit that tells a room's receiver an edit is no longer needed.
constexpr int kEditFinished = 0x4;
using Selector = std::array<LONG, 4>;

// Linear search over the application's open documents; null when no document has the number.
VtlDocument* FindDocument(int number) {
  for (const auto& doc : TheApplication().documents().documents()) {
    if (doc->number() == number) return doc.get();
  }
  return nullptr;
}

// Walks child indexes down from the document's root: {} is the root, and {1, 0} is the first child
// of the root's second child. Any index out of range, or a missing document or model, gives null.
VtlTopic* TopicAt(int documentNumber, const Path& path) {
  VtlDocument* doc = FindDocument(documentNumber);
  VtlTopic* topic = doc && doc->model() ? doc->model()->root() : nullptr;
  for (int index : path) {
    if (!topic || index < 0 || static_cast<size_t>(index) >= topic->children().size()) return nullptr;
    topic = topic->children()[static_cast<size_t>(index)].topic.get();
  }
  return topic;
}

// The depth and three 32-bit hashes of the path: the same map gives the same selectors in
// every process.
Selector SelectorOf(const Path& path) {
  // Element 0 is the depth plus one, so the root's selector starts with 1 and the one for {3, 2}
  // starts with 3. For an empty path no loop runs, and the three hash values are the seeds
  // themselves.
  Selector out{static_cast<LONG>(path.size()) + 1, 0, 0, 0};
  const uint32_t seeds[3] = {2166136261u, 0x9E3779B9u, 0x85EBCA6Bu};
  for (int k = 0; k < 3; ++k) {
    uint32_t h = seeds[k];
    for (int index : path) {
      // Each index is fed in as its four bytes, lowest byte first.
      for (int b = 0; b < 4; ++b) {
        h ^= (static_cast<uint32_t>(index) >> (8 * b)) & 0xFFu;
        h *= 16777619u;
      }
      h ^= 0xFFu;  // separates the levels
      h *= 16777619u;
    }
    out[static_cast<size_t>(k) + 1] = static_cast<LONG>(h);
  }
  return out;
}

// Appends each topic's path in pre-order, parent before children. A root with children A (which
// has a child C) and B gives {}, {0}, {0, 0}, {1}. path is back to its entry value on return.
void PreOrder(VtlTopic* topic, Path& path, std::vector<Path>& out) {
  out.push_back(path);
  for (size_t i = 0; i < topic->children().size(); ++i) {
    path.push_back(static_cast<int>(i));
    PreOrder(topic->children()[i].topic.get(), path, out);
    path.pop_back();
  }
}

// The text up to the first line feed, or the whole text when there is none.
std::u16string FirstLine(const std::u16string& text) { return text.substr(0, text.find(u'\n')); }

// Edits applied while the host waits for a room's book: the last value of each topic
// property, applied again over the book once it has been loaded (the book may be older than
// they are). Used under the book's lock.
class Journal {
 public:
  // Starting clears whatever an earlier journal held, so only edits from now on are replayed.
  void Start() {
    on_ = true;
    values_.clear();
  }
  void Stop() {
    on_ = false;
    values_.clear();
  }
  // A later edit of the same topic property overwrites the earlier bytes. Nothing is recorded
  // while the journal is off.
  void Record(const Path& path, LONG property, const unsigned char* data, size_t length) {
    if (on_) values_[{path, property}].assign(data, data + length);
  }
  template <class F>
  void Replay(F f) const {
    for (const auto& [key, bytes] : values_) f(key.first, key.second, bytes);
  }

 private:
  bool on_ = false;
  std::map<std::pair<Path, LONG>, std::vector<unsigned char>> values_;
};

class Book;
class Item;

// An edit made by MakeEdit and owned by its EditHolder until EndBatch destroys it.
class Edit final : public BookUncounted<IVtlCollabItemData> {
 public:
  Edit(LONG property, const void* original, LONG length)
      : property_(property),
        original_(original),
        length_(length),
        bytes_(static_cast<const unsigned char*>(original), static_cast<const unsigned char*>(original) + length) {}
  LONG GetValue() override { return property_; }
  void SetSent(LONG) override {}
  // The client's own bytes: it finds the edit's packet by them.
  void GetData(const void** data, LONG* length) override {
    *data = original_;
    *length = length_;
  }
  // The member stays -1 until the client sets it; Item::Apply keeps it as the topic's last editor.
  void SetMemberNumber(LONG member) override { member_ = member; }

  LONG property() const { return property_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  LONG member() const { return member_; }

 private:
  LONG property_;
  const void* original_;
  LONG length_;
  std::vector<unsigned char> bytes_;  // a copy: the client's packet may go before the edit
  LONG member_ = -1;
};

// Locks per selector, each held by one member number. lock_ is the book's own mutex, shared with
// its items.
class Locks : public BookUncounted<IVtlCollabLockService> {
 public:
  explicit Locks(std::recursive_mutex& lock) : lock_(lock) {}
  // A lock is granted when the selector is free or already held by the same member, so repeated
  // Lock calls by the holder succeed without being counted. Any other member gets 0.
  LONG Lock(LONG member, const LONG* selector, LONG) override {
    if (!selector) return 0;
    std::lock_guard hold(lock_);
    Selector key;
    std::copy_n(selector, 4, key.begin());
    auto it = holders_.find(key);
    if (it != holders_.end() && it->second != member) return 0;
    holders_[key] = member;
    return 1;
  }
  // Only the holder can unlock, and one Unlock frees the selector however many times it was
  // locked.
  LONG Unlock(LONG member, const LONG* selector, LONG, LONG) override {
    if (!selector) return 0;
    std::lock_guard hold(lock_);
    Selector key;
    std::copy_n(selector, 4, key.begin());
    auto it = holders_.find(key);
    if (it == holders_.end() || it->second != member) return 0;
    holders_.erase(it);
    return 1;
  }
  // -1 when no member holds the selector.
  LONG Holder(const Selector& key) {
    std::lock_guard hold(lock_);
    auto it = holders_.find(key);
    return it == holders_.end() ? -1 : it->second;
  }

 private:
  std::recursive_mutex& lock_;
  std::map<Selector, LONG> holders_;
};

class ValueHolder : public BookUncounted<IVtlCollabValueHolder> {
 public:
  void SetValue(LONG value) override { values_ = {value, -1}; }
  void SetValues(LONG first, LONG second) override { values_ = {first, second}; }

 private:
  std::array<LONG, 2> values_{-1, -1};
};

class AttachmentList : public BookUncounted<IVtlCollabAttachmentList> {
 public:
  explicit AttachmentList(std::recursive_mutex& lock) : lock_(lock) {}
  // Each identifier is kept once, in the order it was first added; a null identifier is ignored.
  void AddAttachment(const LONG* identifier) override {
    if (!identifier) return;
    std::lock_guard hold(lock_);
    Selector id;
    std::copy_n(identifier, 4, id.begin());
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) ids_.push_back(id);
  }

 private:
  std::recursive_mutex& lock_;
  std::vector<Selector> ids_;
};

// Makes, batches and applies edits for one Item, using the book's mutex and the book's lock
// service.
class EditHolder : public BookUncounted<IVtlCollabEditHolder> {
 public:
  EditHolder(Item* item, std::recursive_mutex& lock, Locks* locks) : item_(item), lock_(lock), locks_(locks) {}
  IVtlCollabItem* GetItem() override;
  IVtlCollabLockService* GetLockService() override { return locks_; }
  LONG GetLocalMember() override { return -1; }
  // The data is validated with DecodeTopicValue before an Edit is made. A malformed value or a
  // negative length gives null and stores nothing.
  IVtlCollabItemData* MakeEdit(LONG value, const void* data, LONG length) override {
    if (length < 0) return nullptr;
    BookValue decoded;
    if (!DecodeTopicValue(value, static_cast<const unsigned char*>(data), static_cast<size_t>(length), &decoded)) {
      return nullptr;
    }
    std::lock_guard hold(lock_);
    made_.push_back(std::make_unique<Edit>(value, data, length));
    return made_.back().get();
  }
  // A new batch forgets edits queued by an earlier unfinished one. The made edits themselves stay
  // until EndBatch.
  void BeginBatch() override {
    std::lock_guard hold(lock_);
    batch_.clear();
  }
  void ApplyEdit(IVtlCollabItemData* edit) override;
  // The batch is applied as a whole; the edits made for it go.
  void EndBatch() override;
  void* GetRoom() override;
  // Positions play no part in this book: these calls do nothing and report 0.
  LONG ApplyQueuedPosition(LONG, LONG, LONG) override { return 0; }
  void ApplyPositionResult(LONG, LONG) override {}
  LONG QueryPosition(LONG, LONG) override { return 0; }

 private:
  Item* item_;
  std::recursive_mutex& lock_;
  Locks* locks_;
  std::vector<std::unique_ptr<Edit>> made_;
  std::vector<Edit*> batch_;
};

// One collaboration item per topic path, made by Book::ItemFor and kept for the book's lifetime.
// It finds its topic through the path on every apply, so after the tree changes it acts on
// whatever topic now sits at that path.
class Item final : public BookUncounted<IVtlCollabItem> {
 public:
  Item(int documentNumber, Path path, std::recursive_mutex& lock, Locks* locks, Journal* journal)
      : documentNumber_(documentNumber),
        path_(std::move(path)),
        selector_(SelectorOf(path_)),
        lock_(lock),
        journal_(journal),
        holder_(this, lock, locks),
        attachments_(lock) {}
  const LONG* GetSelector() override { return selector_.data(); }
  IVtlCollabValueHolder* GetValueHolder() override { return &values_; }
  // The lock value is the topic's depth, 0 for the root.
  LONG GetLockValue(LONG) override { return static_cast<LONG>(path_.size()); }
  IVtlCollabAttachmentList* GetAttachmentList() override { return &attachments_; }
  // Counts the calls that report a change; a zero report leaves the count as it was.
  void SetChanged(LONG changed) override {
    std::lock_guard hold(lock_);
    changes_ += changed != 0 ? 1 : 0;
  }
  IVtlCollabEditHolder* GetEditHolder() override { return &holder_; }
  // The room is stored untyped. EndBatch reads it back as an IMeetingRoom to reach the room's
  // receiver, and skips that step while the room is null.
  void SetRoom(void* room) override {
    std::lock_guard hold(lock_);
    room_ = room;
  }
  void SetShared(LONG shared) override {
    std::lock_guard hold(lock_);
    shared_ = shared;
  }
  LONG TakesPart() override { return 1; }

  void* room() {
    std::lock_guard hold(lock_);
    return room_;
  }
  // Sets the property on the topic; the document's lock is held.
  void Apply(const Edit& edit) {
    VtlTopic* topic = TopicAt(documentNumber_, path_);
    // An edit whose topic is gone, or whose data does not decode, changes nothing. It is not
    // journaled and does not change the last editor.
    if (!ApplyTopicValue(topic, edit.property(), edit.bytes().data(), edit.bytes().size())) return;
    journal_->Record(path_, edit.property(), edit.bytes().data(), edit.bytes().size());
    lastEditor_ = edit.member();
  }
  LONG lastEditor() const { return lastEditor_; }

 private:
  int documentNumber_;
  Path path_;
  Selector selector_;
  std::recursive_mutex& lock_;
  Journal* journal_;
  EditHolder holder_;
  ValueHolder values_;
  AttachmentList attachments_;
  void* room_ = nullptr;
  LONG shared_ = 0;
  LONG changes_ = 0;
  LONG lastEditor_ = -1;
};

IVtlCollabItem* EditHolder::GetItem() { return item_; }
void* EditHolder::GetRoom() { return item_->room(); }

// Only edits this holder made join the batch; any other pointer is ignored.
void EditHolder::ApplyEdit(IVtlCollabItemData* edit) {
  std::lock_guard hold(lock_);
  for (auto& made : made_) {
    if (made.get() == edit) batch_.push_back(made.get());
  }
}

// Edits apply in the order they joined the batch, so for two edits of the same property the later
// one wins.
void EditHolder::EndBatch() {
  std::lock_guard hold(lock_);
  for (Edit* edit : batch_) item_->Apply(*edit);
  // Applied edits are kept nowhere else (this host has no undo): the room's receiver may let
  // their packets go.
  if (auto* room = static_cast<IMeetingRoom*>(item_->room())) {
    ItemSelector selector;
    std::copy_n(item_->GetSelector(), 4, selector.values);
    IItemReceiver* receiver = room->GetCoEditManager()->GetItemReceiver(selector);
    for (Edit* edit : batch_) receiver->MarkEdit(edit, kEditFinished);
  }
  // Every edit MakeEdit handed out is destroyed here, including ones never batched, so the client
  // must not use such a pointer after EndBatch.
  batch_.clear();
  made_.clear();
}

class Book final : public BookUncounted<IVtlCollabBook> {
 public:
  explicit Book(int documentNumber) : documentNumber_(documentNumber), locks_(lock_) {}

  // Each call takes a fresh snapshot of the tree's paths. Positions are 1-based indexes into that
  // snapshot, and 0 means no more items. With three topics, GetNextItem moves the position from 1
  // to 2 to 3 and then to 0.
  ULONG_PTR GetFirstPosition() override {
    std::lock_guard hold(lock_);
    order_.clear();
    if (VtlTopic* root = TopicAt(documentNumber_, {})) {
      Path path;
      PreOrder(root, path, order_);
    }
    return order_.empty() ? 0 : 1;
  }
  IVtlCollabItem* GetNextItem(ULONG_PTR* position) override {
    std::lock_guard hold(lock_);
    // A zero position, or one beyond the snapshot, gives null instead of reading past order_.
    if (!position || *position == 0 || *position > order_.size()) return nullptr;
    Item* item = ItemFor(order_[*position - 1]);
    *position = *position < order_.size() ? *position + 1 : 0;
    return item;
  }
  // The selector is compared with the selector of every current topic, in pre-order, so the cost
  // grows with the tree. The first topic whose four values all match is returned.
  IVtlCollabItem* FindItem(const LONG* selector) override {
    if (!selector) return nullptr;
    std::lock_guard hold(lock_);
    VtlTopic* root = TopicAt(documentNumber_, {});
    if (!root) return nullptr;
    std::vector<Path> all;
    Path path;
    PreOrder(root, path, all);
    for (const Path& p : all) {
      const Selector s = SelectorOf(p);
      if (std::equal(s.begin(), s.end(), selector)) return ItemFor(p);
    }
    return nullptr;
  }
  IVtlApplication* GetApplication() override { return &TheApplication(); }
  // The topic tree in the book file's form, whatever the format asked for.
  LONG SaveTo(LPCWSTR path, LPCWSTR, LPCWSTR) override {
    // Returns 1 only when the file was written. A null or unmappable path, a missing root or a
    // failed write gives 0.
    if (!path) return 0;
    auto posix = kx2::ToPosixPath(path);
    if (!posix) return 0;
    std::lock_guard hold(lock_);
    VtlTopic* root = TopicAt(documentNumber_, {});
    if (!root) return 0;
    const std::vector<unsigned char> bytes = EncodeBook(root);
    std::ofstream out(*posix, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 1 : 0;
  }
  // Makes the document's topic tree the book's, then applies again what the journal holds.
  bool Load(const std::vector<unsigned char>& bytes) {
    // Decoding happens before the lock is taken. A malformed book leaves both the tree and the
    // journal as they were.
    std::vector<BookTopic> topics;
    if (!DecodeBook(bytes, &topics)) return false;
    std::lock_guard hold(lock_);
    VtlTopic* root = TopicAt(documentNumber_, {});
    if (!root) return false;
    LoadBook(root, topics);
    // The journal's values go over the loaded tree because they may be newer than the book. A path
    // the book lacks gives a null topic, which ApplyTopicValue refuses, so that value is dropped.
    journal_.Replay([&](const Path& path, LONG property, const std::vector<unsigned char>& value) {
      ApplyTopicValue(TopicAt(documentNumber_, path), property, value.data(), value.size());
    });
    journal_.Stop();
    return true;
  }

  // Items are made on first request and never removed, so a pointer handed to the client stays
  // valid until DropCollabBooks.
  Item* ItemFor(const Path& path) {
    auto& slot = items_[path];
    if (!slot) slot = std::make_unique<Item>(documentNumber_, path, lock_, &locks_, &journal_);
    return slot.get();
  }
  std::recursive_mutex& lock() { return lock_; }
  Locks& locks() { return locks_; }
  Journal& journal() { return journal_; }

 private:
  int documentNumber_;
  std::recursive_mutex lock_;
  Locks locks_;
  Journal journal_;
  std::vector<Path> order_;
  std::map<Path, std::unique_ptr<Item>> items_;
};

Book* BookOf(int documentNumber);

// The host document a book belongs to: it keeps the book files it is handed by name, and
// opening one makes the document's map the book's.
class BookDocument final : public BookUncounted<IVtlCollabBookDocument> {
 public:
  explicit BookDocument(int documentNumber) : documentNumber_(documentNumber) {}
  // A file adopted under a name replaces any earlier book of that name. Returns -1 when the name
  // or path is null or the file cannot be opened, and 0 otherwise.
  LONG AdoptBookFile(LPCWSTR bookName, LPCWSTR path, LONG) override {
    if (!bookName || !path) return -1;
    auto posix = kx2::ToPosixPath(path);
    std::ifstream in(posix ? *posix : std::string(), std::ios::binary);
    if (!in) return -1;
    std::lock_guard hold(lock_);
    books_[bookName] = std::string(std::istreambuf_iterator<char>(in), {});
    return 0;
  }
  // The bytes are copied out under this object's own mutex, which is released before Book::Load
  // takes the book's lock, so the two are not held together here.
  LONG OpenBook(LPCWSTR bookName) override {
    std::vector<unsigned char> bytes;
    {
      std::lock_guard hold(lock_);
      auto it = bookName ? books_.find(bookName) : books_.end();
      if (it == books_.end()) return -1;
      bytes.assign(it->second.begin(), it->second.end());
    }
    Book* book = BookOf(documentNumber_);
    // 1 when the book loaded; -1 when the document is gone or the bytes are not a valid book.
    return book && book->Load(bytes) ? 1 : -1;
  }

 private:
  int documentNumber_;
  std::mutex lock_;
  std::map<std::u16string, std::string> books_;
};

// Books and book documents by document number. lock guards both maps, and the objects live until
// DropCollabBooks clears them.
struct Registry {
  std::mutex lock;
  std::map<int, std::unique_ptr<Book>> books;
  std::map<int, std::unique_ptr<BookDocument>> documents;
};

Registry& Books() {
  static Registry registry;
  return registry;
}

// Null when no open document has the number; otherwise the same Book is returned on every call.
Book* BookOf(int documentNumber) {
  if (!FindDocument(documentNumber)) return nullptr;
  Registry& r = Books();
  std::lock_guard hold(r.lock);
  auto& slot = r.books[documentNumber];
  if (!slot) slot = std::make_unique<Book>(documentNumber);
  return slot.get();
}

}  // namespace
}  // namespace vantorel::detail

namespace vantorel {

using detail::Books;

IVtlCollabBook* CollabBook(int documentNumber) { return detail::BookOf(documentNumber); }

IVtlCollabBookDocument* CollabBookDocument(int documentNumber) {
  // The document object follows the same rule as BookOf: null for an unknown document, otherwise
  // made once and reused.
  if (!detail::FindDocument(documentNumber)) return nullptr;
  std::lock_guard hold(Books().lock);
  auto& slot = Books().documents[documentNumber];
  if (!slot) slot = std::make_unique<detail::BookDocument>(documentNumber);
  return slot.get();
}

// Destroys every book and book document. Any pointer returned earlier by CollabBook,
// CollabBookDocument or ItemFor no longer points to a live object.
void DropCollabBooks() {
  std::lock_guard hold(Books().lock);
  Books().books.clear();
  Books().documents.clear();
}

// Appends a child to the topic at parentPath and gives it the text. Unlike SetTopicText, nothing
// is journaled.
bool AddTopic(int documentNumber, const std::vector<int>& parentPath, const std::u16string& text) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return false;
  std::lock_guard hold(book->lock());
  detail::VtlTopic* parent = detail::TopicAt(documentNumber, parentPath);
  detail::VtlTopic* child = parent ? parent->AddChild(kVtlInsertChild) : nullptr;
  if (!child) return false;
  detail::WriteTopicText(child, text);
  return true;
}

// The selector depends only on the path, which must name an existing topic; the book's lock is not
// taken.
bool TopicSelector(int documentNumber, const std::vector<int>& path, LONG selector[4]) {
  if (!detail::TopicAt(documentNumber, path)) return false;
  const detail::Selector s = detail::SelectorOf(path);
  std::copy(s.begin(), s.end(), selector);
  return true;
}

// Only the first line of the text. Empty when there is no book, topic or text object.
std::u16string TopicText(int documentNumber, const std::vector<int>& path) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return {};
  std::lock_guard hold(book->lock());
  detail::VtlTopic* topic = detail::TopicAt(documentNumber, path);
  return topic && topic->textObject() ? detail::FirstLine(topic->textObject()->PlainText()) : std::u16string();
}

bool SetTopicText(int documentNumber, const std::vector<int>& path, const std::u16string& text) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return false;
  std::lock_guard hold(book->lock());
  detail::VtlTopic* topic = detail::TopicAt(documentNumber, path);
  if (!topic) return false;
  detail::WriteTopicText(topic, text);
  // The text is journaled in edit form, so a book loaded later does not undo a local text change
  // made while waiting for it.
  const std::vector<unsigned char> value = EncodeTextValue(text);
  book->journal().Record(path, kCollabTopicText, value.data(), value.size());
  return true;
}

void StartBookJournal(int documentNumber) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return;
  std::lock_guard hold(book->lock());
  book->journal().Start();
}

void StopBookJournal(int documentNumber) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return;
  std::lock_guard hold(book->lock());
  book->journal().Stop();
}

void BookAttachmentId(const std::string& roomName, LONG identifier[4]) {
  // Four 32-bit hashes of the room's name: every member of the room names the same file.
  const uint32_t seeds[4] = {2166136261u, 0x9E3779B9u, 0x85EBCA6Bu, 0xC2B2AE35u};
  for (int k = 0; k < 4; ++k) {
    uint32_t h = seeds[k];
    // The bytes of "book:" followed by the room name are hashed, without a terminator, once under
    // each seed.
    for (unsigned char c : "book:" + roomName) {
      h ^= c;
      h *= 16777619u;
    }
    identifier[k] = static_cast<LONG>(h);
  }
}

// -1 when there is no book, no selector, or the selector is free. Locks::Holder takes the book's
// lock itself.
LONG LockHolder(int documentNumber, const LONG selector[4]) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book || !selector) return -1;
  detail::Selector key;
  std::copy_n(selector, 4, key.begin());
  return book->locks().Holder(key);
}

LONG LastEditor(int documentNumber, const std::vector<int>& path) {
  detail::Book* book = detail::BookOf(documentNumber);
  if (!book) return -1;
  std::lock_guard hold(book->lock());
  // ItemFor makes an item for any path, even one without a topic. Such an item, like one never
  // edited, gives -1.
  return book->ItemFor(path)->lastEditor();
}

// Edit data for a text: the type as two bytes with the high one 0, then each UTF-16 unit low byte
// first. For example, u"A" gives the type bytes, then 0x41, 0x00.
std::vector<unsigned char> EncodeTextValue(const std::u16string& text) {
  std::vector<unsigned char> out{static_cast<unsigned char>(kPropText), 0};
  for (char16_t c : text) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  return out;
}

// The type as two bytes and the value as four, both little-endian; value -1 gives FF FF FF FF
// after the type. This is the 4-byte form DecodeTopicValue accepts for number types.
std::vector<unsigned char> EncodeIntValue(WORD type, LONG value) {
  std::vector<unsigned char> out{static_cast<unsigned char>(type & 0xFF), static_cast<unsigned char>(type >> 8)};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(static_cast<DWORD>(value) >> (8 * i)));
  return out;
}

void AddAttachmentFile(const LONG identifier[4], const std::u16string& windowsPath) {
  detail::TheApplication().files().AddOwnAttachment(identifier, windowsPath);
}

void ForgetAttachment(const LONG identifier[4]) { detail::TheApplication().files().ForgetAttachment(identifier); }

// True once the application's files hold the attachment's bytes; BookSync polls this until the
// download arrives.
bool AttachmentBytes(const LONG identifier[4], std::vector<unsigned char>* bytes, bool* adopted) {
  return detail::TheApplication().files().AttachmentBytes(identifier, bytes, adopted);
}

}  // namespace vantorel
