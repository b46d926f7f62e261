// An item's attachment transfers: uploads of the host's files and downloads into the temporary folder.
#include "bin_data.h"

#include <algorithm>
#include <string>

#include <kx2/Ref.h>
#include <tendril/http_transfers.h>
#include <hostapi/app_interfaces.h>

#include "sync_managers.h"
#include "tendril_object.h"

namespace TDRL {
namespace {

// The failure code MakeAttachmentPath returns when the destination is missing or too small, the
// folder or file name is empty, or the path does not fit. Success is 0.
constexpr int kInsufficientBuffer = static_cast<int>(0x8007007A);

// Copies the selector's four values, in order, into the quad that StartDownload receives.
Int32Quad ToQuad(const ItemSelector& selector) {
  Int32Quad quad;
  for (int i = 0; i < 4; ++i) quad.values[i] = selector.values[i];
  return quad;
}

}  // namespace

BinDataSender::BinDataSender(IAttachmentRoom* room) : transfers_(std::make_unique<HttpHelper::TransferList>(room)) {}
BinDataSender::~BinDataSender() = default;

BinDataReceiver::BinDataReceiver(IAttachmentRoom* room)
    : transfers_(std::make_unique<HttpHelper::TransferList>(room)) {}
BinDataReceiver::~BinDataReceiver() = default;

int BinDataSender::UploadAttachment(ItemSelector attachment, int extra) {
  IVtlApplication* app = HostApplication();
  // The store is handed out with a reference of its own.
  kx2::Ref<IVtlFileStore> store(app ? app->GetFileStore() : nullptr);
  if (!store) return 0;
  const ULONG_PTR handle = store->FindAttachment(reinterpret_cast<const LONG*>(attachment.values), 1, 1);
  char16_t path[MAX_PATH] = {};
  // A handle of 0 or a path the store cannot give ends the call with 0 before any transfer is
  // tried.
  if (handle == 0 || store->GetAttachmentPath(handle, path) == 0) return 0;
  // Forces a terminator into the last unit, so a path the store filled to the end still ends
  // inside the buffer.
  path[MAX_PATH - 1] = 0;
  UploadAttachmentFile(path, attachment, extra);
  // 1 only means the path was found. The transfer limit or an empty name can still stop
  // UploadAttachmentFile from starting anything.
  return 1;
}

void BinDataSender::UploadAttachmentFile(const char16_t* localPath, ItemSelector attachment, int) {
  std::lock_guard hold(lock_);
  // A null path, or kMaxAttachmentTransfers transfers already running, starts nothing, and the
  // caller gets no sign of it.
  if (!localPath || transfers_->RunningCount() >= kMaxAttachmentTransfers) return;
  const std::u16string name = AttachmentFileName(attachment);
  if (name.empty()) return;
  // The file is the host's own: it stays where it is after the upload.
  transfers_->StartUpload((u"/attachments/" + name).c_str(), localPath, false);
}

bool BinDataSender::StopTransfers() {
  transfers_->StopAll();
  return true;
}

bool BinDataReceiver::DownloadAttachment(ItemSelector attachment, int) {
  char16_t name[MAX_PATH] = {};
  // The name buffer is local and dropped on return, so only success or failure reaches the caller.
  return DownloadAttachmentFile(attachment, name, MAX_PATH);
}

bool BinDataReceiver::DownloadAttachmentFile(ItemSelector attachment, char16_t* name, int nameSize) {
  if (transfers_->RunningCount() >= kMaxAttachmentTransfers) return false;
  char16_t path[MAX_PATH] = {};
  // A path that did not fit would download somewhere else.
  if (MakeAttachmentPath(attachment, name, nameSize, path, MAX_PATH) != 0) return false;
  const std::u16string remote = AttachmentFileName(attachment);
  // True only when StartDownload answers 0.
  return transfers_->StartDownload(path, remote.c_str(), ToQuad(attachment)) == 0;
}

int BinDataReceiver::MakeAttachmentPath(ItemSelector attachment, char16_t* name, int nameSize, char16_t* destination,
                                        int destinationSize) {
  if (!destination || destinationSize <= 0) return kInsufficientBuffer;
  const std::u16string folder = AttachmentFolder();
  const std::u16string file = AttachmentFileName(attachment);
  destination[0] = 0;
  if (name && nameSize > 0) {
    // The name gets at most nameSize - 1 units and a terminator, even when the path then fails.
    // With nameSize 4, "report.txt" becomes "rep".
    const size_t units = std::min(file.size(), static_cast<size_t>(nameSize) - 1);
    file.copy(name, units);
    name[units] = 0;
  }
  // Both parts must be non-empty, and the folder alone must leave room for its terminator.
  if (folder.empty() || file.empty() || folder.size() >= static_cast<size_t>(destinationSize)) {
    return kInsufficientBuffer;
  }
  folder.copy(destination, folder.size());
  // If the next check fails, destination is left holding the folder alone.
  destination[folder.size()] = 0;
  // The terminator needs a unit too. With destinationSize 10, a 6-unit folder plus a 4-unit file
  // gives 10, which fails.
  if (folder.size() + file.size() >= static_cast<size_t>(destinationSize)) return kInsufficientBuffer;
  file.copy(destination + folder.size(), file.size());
  destination[folder.size() + file.size()] = 0;
  return 0;
}

}  // namespace TDRL
