// The file store as the collaboration client's attachment service: attachments by their
// 16-byte identifiers, either files the host keeps itself or copies of downloaded files.
// Every attachment is a file: its bytes are read when asked for, never held, so that an
// attachment of any size costs the host no memory.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <kx2/PathMap.h>
#include <win/ole.h>

#include "app/file_store.h"

namespace vantorel::detail {
namespace {

// Opens an attachment's file; once open it stays readable even if a newer copy replaces it.
bool OpenFile(const std::u16string& windowsPath, std::ifstream* in) {
  auto posix = kx2::ToPosixPath(windowsPath);
  std::error_code ec;
  if (!posix || !std::filesystem::is_regular_file(*posix, ec)) return false;
  in->open(*posix, std::ios::binary);
  return in->is_open();
}

void RemoveCopy(const std::filesystem::path& copy) {
  std::error_code ec;
  if (!copy.empty()) std::filesystem::remove(copy, ec);
}

}  // namespace

std::filesystem::path VtlFileStore::SetAttachment(const LONG* identifier, std::u16string path,
                                                  std::filesystem::path copy) {
  AttachmentId id;
  std::copy_n(identifier, 4, id.begin());
  std::lock_guard<std::mutex> guard(lock_);
  AttachmentEntry& entry = attachments_[id];
  entry.adopted = !copy.empty();
  entry.path = std::move(path);
  std::swap(entry.copy, copy);
  if (entry.handle == 0) entry.handle = nextHandle_++;
  return copy;
}

void VtlFileStore::AddOwnAttachment(const LONG* identifier, std::u16string windowsPath) {
  if (!identifier) return;
  RemoveCopy(SetAttachment(identifier, std::move(windowsPath), {}));
}

ULONG_PTR VtlFileStore::FindAttachment(const LONG* identifier, LONG, LONG) {
  if (!identifier) return 0;
  AttachmentId id;
  std::copy_n(identifier, 4, id.begin());
  std::lock_guard<std::mutex> guard(lock_);
  auto it = attachments_.find(id);
  return it == attachments_.end() ? 0 : it->second.handle;
}

LONG VtlFileStore::GetAttachmentPath(ULONG_PTR handle, LPWSTR path) {
  if (!path || handle == 0) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [id, entry] : attachments_) {
    if (entry.handle != handle) continue;
    // The caller's buffer holds 260 units.
    if (entry.path.empty() || entry.path.size() >= MAX_PATH) return 0;
    std::copy(entry.path.begin(), entry.path.end(), path);
    path[entry.path.size()] = 0;
    return 1;
  }
  return 0;
}

LONG VtlFileStore::AdoptAttachment(const LONG* identifier, LPCWSTR fileName, LONG, const void*) {
  if (!identifier || !fileName) return 0;
  auto posix = kx2::ToPosixPath(fileName);
  StoredFile copy;
  if (!posix || !CopyToFile(*posix, &copy)) return 0;
  std::u16string windowsPath = kx2::ToWindowsPath(copy.copy.string());
  RemoveCopy(SetAttachment(identifier, std::move(windowsPath), std::move(copy.copy)));
  return 1;
}

bool VtlFileStore::AttachmentBytes(const LONG* identifier, std::vector<unsigned char>* out, bool* adopted) const {
  if (!identifier || !out) return false;
  AttachmentId id;
  std::copy_n(identifier, 4, id.begin());
  std::ifstream in;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = attachments_.find(id);
    if (it == attachments_.end()) return false;
    if (adopted) *adopted = it->second.adopted;
    if (!OpenFile(it->second.path, &in)) return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void VtlFileStore::ForgetAttachment(const LONG* identifier) {
  if (!identifier) return;
  AttachmentId id;
  std::copy_n(identifier, 4, id.begin());
  std::filesystem::path copy;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = attachments_.find(id);
    if (it == attachments_.end()) return;
    copy = it->second.copy;
    attachments_.erase(it);
  }
  RemoveCopy(copy);
}

void VtlFileStore::DropAttachments() {
  std::map<AttachmentId, AttachmentEntry> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    dropped.swap(attachments_);
  }
  for (const auto& [id, entry] : dropped) RemoveCopy(entry.copy);
}

}  // namespace vantorel::detail
