// The host's part of a room's workbook synchronisation.
#include <vantorel/book_sync.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <kx2/PathMap.h>
#include <vantorel/collab_book.h>

namespace vantorel {
namespace {

constexpr const char16_t* kBookName = u"book";

std::vector<unsigned char> ReadFile(const std::u16string& windowsPath) {
  auto posix = kx2::ToPosixPath(windowsPath);
  std::ifstream in(posix ? *posix : std::string(), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::u16string& windowsPath, const std::vector<unsigned char>& bytes) {
  auto posix = kx2::ToPosixPath(windowsPath);
  if (!posix) return false;
  std::ofstream out(*posix, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

BookSync::BookSync(IMeetingRoom* room, int documentNumber, const std::u16string& bookPath)
    : room_(room), document_(documentNumber), bookPath_(bookPath) {
  IWorkbookSyncManager* workbook = room_->GetWorkbookSyncManager();
  workbook->SetDocument(CollabBookDocument(document_), kBookName);
  workbook->SetBook(CollabBook(document_));
  workbook->SetBookPath(bookPath_.c_str());
  BookAttachmentId(room_->GetInformationUnit()->GetWorkingRoomInfo()->GetRoomName(), id_);
  // What is applied from now on may be newer than the book a master sends later.
  StartBookJournal(document_);
}

ItemSelector BookSync::BookId() const {
  ItemSelector id;
  std::copy_n(id_, 4, id.values);
  return id;
}

ItemSelector BookSync::CentralTopic() const {
  LONG values[4] = {};
  TopicSelector(document_, {}, values);
  ItemSelector selector;
  std::copy_n(values, 4, selector.values);
  return selector;
}

void BookSync::OnEvent(const TendrilUIEvent& event) {
  if (event.room != room_->GetInformationUnit()->GetWorkingRoomInfo()->GetId()) return;
  if (event.type == kUIEventJoinedIdle && event.first == 1) {
    // The first in the room: its book is the room's.
    master_ = true;
    journaling_ = false;
    StopBookJournal(document_);
    return;
  }
  if (event.type != kUIEventSyncBookWanted) return;
  if (master_) {
    room_->GetWorkbookSyncManager()->MarkBookSynchronised();
    synced_ = true;
    return;
  }
  if (!journaling_) {
    StartBookJournal(document_);
    journaling_ = true;
  }
  Fetch();
}

void BookSync::Fetch() {
  // A copy left from an earlier synchronisation must not pass for this one.
  ForgetAttachment(id_);
  char16_t name[MAX_PATH] = {};
  room_->GetCoEditManager()->DownloadAttachmentFile(name, MAX_PATH, BookId(), CentralTopic());
  fetching_ = true;
}

void BookSync::Poll() {
  if (!fetching_) return;
  std::vector<unsigned char> bytes;
  if (!AttachmentBytes(id_, &bytes, nullptr)) return;
  fetching_ = false;
  ForgetAttachment(id_);
  IWorkbookSyncManager* workbook = room_->GetWorkbookSyncManager();
  // The book file is handed to the document under the book's name, which then opens it.
  if (!WriteFile(bookPath_, bytes) ||
      CollabBookDocument(document_)->AdoptBookFile(kBookName, bookPath_.c_str(), 0) < 0 || workbook->OpenBook() <= 0) {
    return;
  }
  journaling_ = false;
  workbook->MarkBookSynchronised();
  synced_ = true;
}

bool BookSync::Grant(int memberNumber, const std::function<void()>& pump, int waitMs) {
  // What has arrived goes into the book first.
  room_->ForwardToCoEdit(2);
  IWorkbookSyncManager* workbook = room_->GetWorkbookSyncManager();
  // A grant that cannot be made is refused: the member hears of it, and the room waits for it no
  // more (a later newcomer is granted all the same).
  if (!workbook->SaveBook()) {
    workbook->SendBookSyncResult(0, memberNumber);
    return false;
  }
  const std::vector<unsigned char> saved = ReadFile(bookPath_);
  ICoEditManager* coEdit = room_->GetCoEditManager();
  coEdit->UploadAttachmentFile(bookPath_.c_str(), BookId(), CentralTopic());
  // The grant goes once the server gives this book back: the member downloads it on the
  // grant, and an earlier book may still lie there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool shared = false;
  while (!shared && std::chrono::steady_clock::now() < deadline) {
    ForgetAttachment(id_);
    char16_t name[MAX_PATH] = {};
    coEdit->DownloadAttachmentFile(name, MAX_PATH, BookId(), CentralTopic());
    std::vector<unsigned char> bytes;
    while (!AttachmentBytes(id_, &bytes, nullptr) && std::chrono::steady_clock::now() < deadline) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    shared = bytes == saved;
  }
  ForgetAttachment(id_);
  if (!shared) {
    workbook->SendBookSyncResult(0, memberNumber);
    return false;
  }
  return workbook->SendBookSyncResult(1, memberNumber);
}

}  // namespace vantorel
