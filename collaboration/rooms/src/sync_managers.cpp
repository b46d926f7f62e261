// A room's synchronisation objects: undo/redo positions and selections, values and counter, the book.
#include "sync_managers.h"

#include <memory>

#include <basalt/file_io.h>
#include <basalt/path_util.h>
#include <basalt/shell_util.h>
#include <tendril/packet.h>
#include <tendril/packet_types.h>
#include <win/ole.h>

#include "edit_ticks.h"
#include "meeting_room.h"

namespace TDRL {
namespace {

// Copies the selector's four values one by one into the quad that packets append, keeping their
// order.
Int32Quad ToQuad(const ItemSelector& selector) {
  Int32Quad quad;
  for (int i = 0; i < 4; ++i) quad.values[i] = selector.values[i];
  return quad;
}

// FindBookItem reinterprets the selector's int32_t values as a LONG array, which holds only while
// the two types have the same size.
static_assert(sizeof(LONG) == sizeof(int32_t));

}  // namespace

// Returns null for a null room or a room without a book. The book is fetched from the room's
// workbook manager on every call, so a book set later by SetBook is found.
IVtlCollabItem* FindBookItem(MeetingRoom* room, const ItemSelector& selector) {
  IVtlCollabBook* book = room ? room->GetWorkbookSyncManager()->GetBook() : nullptr;
  return book ? book->FindItem(reinterpret_cast<const LONG*>(selector.values)) : nullptr;
}

std::u16string AttachmentFileName(const ItemSelector& attachment) {
  // The identifier's 16 bytes, little-endian, are the GUID.
  unsigned char bytes[16];
  // Each value is written little-endian, and the GUID fields are then read from those bytes. Take
  // values[1] = 0x55667788: bytes 4 to 7 are 88 77 66 55, so Data2 = 0x7788 and Data3 = 0x5566.
  // Data1 gives back values[0] unchanged.
  for (int i = 0; i < 4; ++i) StoreInt32LE(bytes + 4 * i, attachment.values[i]);
  GUID guid{};
  guid.Data1 = static_cast<uint32_t>(LoadInt32LE(bytes));
  guid.Data2 = kx2::LoadLe16(bytes + 4);
  guid.Data3 = kx2::LoadLe16(bytes + 6);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  OLECHAR text[39];
  // The braced registry form takes 38 characters plus the terminator. StringFromGUID2 returns 0
  // when it cannot write, and the name is then empty.
  if (StringFromGUID2(guid, text, 39) == 0) return {};
  return std::u16string(text) + u".tmp";
}

std::u16string AttachmentFolder() {
  // The buffer starts zeroed, so a failed expansion leaves an empty string, which
  // AttachmentLocalPath treats as failure.
  char16_t folder[MAX_PATH] = {};
  Basalt::Util::PathUtil::_PathToAbsolute(u"${Temp}\\", folder);
  return folder;
}

std::u16string AttachmentLocalPath(const ItemSelector& attachment) {
  const std::u16string folder = AttachmentFolder();
  if (folder.empty()) return {};
  const std::u16string path = folder + AttachmentFileName(attachment);
  // The path must be shorter than MAX_PATH (260) units so that it fits with its terminator. A
  // longer path gives an empty string rather than a cut one.
  return path.size() < MAX_PATH ? path : std::u16string();
}

// ---- Undo/redo positions ------------------------------------------------------------------

IVtlCollabEditHolder* UndoRedoSyncManager::EditHolder(const ItemSelector& selector) {
  IVtlCollabItem* item = FindBookItem(room_, selector);
  return item ? item->GetEditHolder() : nullptr;
}

int UndoRedoSyncManager::SendRedoPos(ItemSelector selector, int first, int second, BYTE flag) {
  // Takes this manager's lock, then the process-wide packet lock, the same order SendSelection and
  // SendNoSelection use.
  std::lock_guard hold(lock_);
  PacketLockScope packetHold(PacketLock::Get());
  Packet packet;
  if (!CreatePacket(kPacketSyncRedoPos, 0, nullptr, 0, packet)) return 1;
  room_->AppendRoomAndUser(packet);
  packet.AppendInt32Quad(ToQuad(selector));
  // The length field is written after the selector quad and before the position pair and flag
  // byte, the layout SelectionPacket repeats without the flag.
  packet.WriteLengthField();
  packet.AppendInt32Pair(Int32Pair{first, second});
  packet.AppendByte(flag);
  room_->Collaboration().Queue(packet);
  // Returns 1 even when the packet could not be built, so callers cannot detect a send that did
  // not happen.
  return 1;
}

void UndoRedoSyncManager::ApplyRedoPosResult(ItemSelector selector, int first, int second) {
  std::lock_guard hold(lock_);
  // Without the item or its edit holder the result is skipped, and the counter still drops.
  if (IVtlCollabEditHolder* holder = EditHolder(selector)) holder->ApplyPositionResult(first, second);
  --pending_;
}

int UndoRedoSyncManager::QueueRedoPos(ItemSelector selector, int a, int b, int c, int d) {
  std::lock_guard hold(lock_);
  // Positions are kept in arrival order, and ApplyNextRedoPos takes them first-in, first-out.
  positions_.push_back(Position{selector, {a, b, c, d}});
  return 1;
}

int UndoRedoSyncManager::ApplyNextRedoPos() {
  std::lock_guard hold(lock_);
  if (positions_.empty()) return 0;
  // Copied rather than referenced, because pop_front would leave a reference to the front
  // dangling.
  const Position front = positions_.front();
  // The record goes whether or not its item is still there: a missing item would otherwise
  // hold up every position behind it.
  positions_.pop_front();
  IVtlCollabEditHolder* holder = EditHolder(front.selector);
  // Only the first three stored values reach the holder. Returns 0 for an empty queue or a missing
  // holder, otherwise the holder's answer.
  return holder ? holder->ApplyQueuedPosition(front.values[0], front.values[1], front.values[2]) : 0;
}

bool UndoRedoSyncManager::SelectionPacket(const ItemSelector& selector, int first, int second, Packet& packet) {
  if (!CreatePacket(kPacketSyncSelectedId, 0, nullptr, 0, packet)) return false;
  room_->AppendRoomAndUser(packet);
  packet.AppendInt32Quad(ToQuad(selector));
  packet.WriteLengthField();
  packet.AppendInt32Pair(Int32Pair{first, second});
  // Fails both when creation fails and when the finished packet is not usable.
  return packet.IsUsable();
}

int UndoRedoSyncManager::SendSelection(ItemSelector selector, int first, int second, IMeetingRoom* room) {
  std::lock_guard hold(lock_);
  PacketLockScope packetHold(PacketLock::Get());
  Packet packet;
  if (!SelectionPacket(selector, first, second, packet)) return 1;
  // While the room's first flag is set, a selection goes nowhere.
  IMeetingRoom* flagged = room ? room : room_;
  if (flagged->GetFirstFlag() == 0) room_->Collaboration().Queue(packet);
  return 1;
}

int UndoRedoSyncManager::SendNoSelection() {
  std::lock_guard hold(lock_);
  PacketLockScope packetHold(PacketLock::Get());
  Packet packet;
  // A fresh tick count makes these bytes differ from every earlier selection. Unlike
  // SendSelection, this returns the queue's result as 1 or 0.
  if (!SelectionPacket(ItemSelector{}, NextEditTick(), 0, packet)) return 0;
  return room_->Collaboration().Queue(packet) ? 1 : 0;
}

int UndoRedoSyncManager::QueryRedoPos(ItemSelector selector, int first, int second) {
  std::lock_guard hold(lock_);
  IVtlCollabEditHolder* holder = EditHolder(selector);
  return holder ? holder->QueryPosition(first, second) : 0;
}

size_t UndoRedoSyncManager::QueuedPositions() {
  std::lock_guard hold(lock_);
  return positions_.size();
}

// ---- Book ---------------------------------------------------------------------------------

WorkbookSyncManager::~WorkbookSyncManager() {
  // Nothing is deleted when no path was set.
  if (!bookPath_.empty()) Basalt::Util::FileAndIOUtil::_DeleteFile(bookPath_.c_str());
}

void WorkbookSyncManager::SetDocument(IVtlCollabBookDocument* document, const char16_t* bookName) {
  document_ = document;
  bookName_ = bookName ? bookName : u"";
}

int WorkbookSyncManager::OpenBook() {
  // The atomic is read once, so the null check and the call use the same document even if
  // SetDocument runs at the same moment.
  IVtlCollabBookDocument* document = document_.load();
  return document ? document->OpenBook(bookName_.c_str()) : 0;
}

int WorkbookSyncManager::RequestBookSync() {
  if (!document_) return 0;
  ITendrilUIService* ui = room_->GetTendril()->GetUIService();
  // The event carries the working room's id. PushUIEvent drops it when it equals the newest queued
  // event.
  ui->PushUIEvent(MakeUIEvent(kUIEventSyncBookWanted, room_->Information().Working().GetId()));
  return 1;
}

bool WorkbookSyncManager::SaveBook() {
  IVtlCollabBookDocument* document = document_.load();
  if (!book_ || !document || bookPath_.empty()) return false;
  // A file left from an earlier save must not pass for this one.
  Basalt::Util::FileAndIOUtil::_DeleteFile(bookPath_.c_str());
  const LONG saved = book_->SaveTo(bookPath_.c_str(), u"ETq", bookPath_.c_str());
  // Only a zero result with no file on disk counts as failure. A nonzero result goes on to
  // adoption even without a file.
  if (saved == 0 && !Basalt::Util::ShellUtil::_FileExist(bookPath_.c_str())) return false;
  return document->AdoptBookFile(bookName_.c_str(), bookPath_.c_str(), 0) >= 0;
}

void WorkbookSyncManager::SetBook(IVtlCollabBook* book) {
  book_ = book;
  if (!book_) return;
  ULONG_PTR position = book_->GetFirstPosition();
  // GetNextItem advances position. The walk stops at 0, or when a call leaves position unchanged,
  // so a stuck walk cannot loop forever.
  while (position != 0) {
    const ULONG_PTR before = position;
    if (IVtlCollabItem* item = book_->GetNextItem(&position)) {
      item->SetRoom(static_cast<IMeetingRoom*>(room_));
      item->SetShared(1);
    }
    if (position == before) break;  // a walk that does not move on ends here
  }
}

int WorkbookSyncManager::MarkBookSynchronised() {
  if (book_) {
    ULONG_PTR position = book_->GetFirstPosition();
    while (position != 0) {
      const ULONG_PTR before = position;
      if (IVtlCollabItem* item = book_->GetNextItem(&position)) item->SetShared(1);
      if (position == before) break;
    }
  }
  // Set even without a book, so IsBookSynchronised reports 1 after any call.
  synchronised_ = 1;
  return 1;
}

bool WorkbookSyncManager::SendBookSyncResult(int success, int memberNumber) {
  IMemberInfo* member = room_->Information().GetConnectedUser(memberNumber);
  if (!member) return false;
  // The returned name is owned here and released with delete[].
  std::unique_ptr<char16_t[]> name(member->GetUserName());
  const std::u16string user = name ? name.get() : u"";
  std::lock_guard roomHold(room_->Lock());
  PacketLockScope packetHold(PacketLock::Get());
  Packet packet;
  // A refused member waits for no book.
  if (success == 0) room_->CoEdit().EndAwaitSync(memberNumber);
  if (!CreatePacket(success != 0 ? kPacketSyncBook : kPacketSyncBookFailed, 0, nullptr, 0, packet)) return false;
  const char* roomName = room_->Information().Working().GetRoomName();
  // The room name goes as narrow bytes and the user name as wide units, each with its terminator.
  packet.AppendBytes(std::char_traits<char>::length(roomName) + 1, roomName);
  packet.AppendWString(user.c_str(), user.size() + 1);
  return room_->Collaboration().Queue(packet);
}

}  // namespace TDRL
