// The entries of a map package one import hands to the host's file store, each extracted once.
#include <foliant/common/package_files.h>

#include <basalt/file_io.h>
#include <basalt/path_util.h>
#include <foliant/zip/tq_xml_storage.h>
#include <kx2/Ref.h>

#include "zip/reader_buffers.h"

namespace foliant {

PackageFiles::PackageFiles(LPCWSTR tempPrefix, LPCWSTR tempFolder, uint64_t maxBytes, IVtlApplication* application)
    : prefix_(tempPrefix), folder_(tempFolder), maxBytes_(maxBytes), application_(application) {}

PackageFiles::~PackageFiles() = default;

const StoredFile* PackageFiles::Store(TqXMLStorage& package, const std::u16string& entry, LPCWSTR extension) {
  if (entry.empty()) return nullptr;
  if (auto done = entries_.find(entry); done != entries_.end()) return done->second ? &done->second->file : nullptr;
  if (!package.HasEntry(entry.c_str())) return nullptr;
  const uint64_t size = package.GetEntrySize(entry.c_str());
  if (extracted_ + size > maxBytes_) {
    tooLarge_ = true;
    return nullptr;
  }
  std::unique_ptr<Record>& record = entries_[entry];
  WCHAR name[MAX_PATH] = {};
  if (!NextName(extension, name)) return nullptr;
  auto made = std::make_unique<Record>();
  // A small entry goes to a store that takes bytes as it is decoded. Written to a file only
  // for the store to read it back and for the import to delete it, it would cost several
  // times its decoding: the file system's create, write and unlink, and the read of the
  // folder that makes sure no name there differs from the new one in case alone. It is
  // known by the name it would have had.
  const MemoryResult inMemory = StoreFromMemory(package, entry, size, name, &made->file);
  if (inMemory == MemoryResult::kUnreadable) return nullptr;
  if (inMemory == MemoryResult::kNotTaken) {
    TqXMLStorage::NewFileResult extracted = TqXMLStorage::kNameTaken;
    // The temporary file is made new under the next name of the rule: the creation is the
    // one look at the folder a name needs, and a name some file took goes on to the next.
    for (int attempt = 0; attempt < kNameAttempts && extracted == TqXMLStorage::kNameTaken; ++attempt) {
      if (attempt > 0 && !NextName(extension, name)) return nullptr;
      // The folder is made once per import, and looked for again after a failure.
      if (!folderReady_ && !Basalt::Util::PathUtil::_PathCreate(name)) return nullptr;
      folderReady_ = true;
      extracted = package.ExtractEntryToNewFile(entry.c_str(), name);
    }
    // A failed extraction leaves no file of its own behind.
    if (extracted != TqXMLStorage::kExtracted) {
      folderReady_ = false;
      return nullptr;
    }
    extracted_ += size;
    const bool stored = made->file.Store(name, application_);
    Basalt::Util::FileAndIOUtil::_DeleteFile(name);
    if (!stored) return nullptr;
  } else {
    extracted_ += size;
  }
  made->temporaryName = name;
  record = std::move(made);
  return &record->file;
}

bool PackageFiles::NextName(LPCWSTR extension, WCHAR* name) {
  return Basalt::Util::PathUtil::_PathMakeTempEx(prefix_.c_str(), extension, NextStamp(), folder_.c_str(), name) &&
         name[0];
}

bool PackageFiles::StoreTakesBytes() {
  if (!takesBytes_) {
    kx2::Ref<IVtlFileStore> store(HostFileStore(application_));
    takesBytes_ = dynamic_cast<IVtlFileStoreBytes*>(store.get()) != nullptr;
  }
  return *takesBytes_;
}

PackageFiles::MemoryResult PackageFiles::StoreFromMemory(TqXMLStorage& package, const std::u16string& entry,
                                                         uint64_t size, LPCWSTR name, StoredFile* file) {
  if (size > IVtlFileStoreBytes::kMaxBytes || !StoreTakesBytes()) return MemoryResult::kNotTaken;
  // A buffer of the readers' pool: a fresh one of a kilobyte or more would have the C
  // allocator sweep its small free blocks first. The two spare bytes take the reader's
  // terminator, and give an empty entry a buffer too.
  ReaderBuffer buffer = TakeReaderBuffer();
  buffer.resize(static_cast<size_t>(size) + 2);
  const int32_t read = package.ReadEntry(entry.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  MemoryResult result = MemoryResult::kUnreadable;
  if (read >= 0)
    result = file->StoreBytes(name, buffer.data(), static_cast<uint64_t>(read), application_) ? MemoryResult::kStored
                                                                                              : MemoryResult::kNotTaken;
  ReturnReaderBuffer(std::move(buffer));
  return result;
}

uint64_t PackageFiles::NextStamp() {
  // The rule's name parts: the thread in the low word, a counter of this import's own in
  // the high one (never 0, which asks the rule for a name it checks itself), begun from the
  // clock so that imports one after another start apart.
  if (nextCounter_ == 0) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    nextCounter_ = static_cast<uint16_t>(now.QuadPart) | 1;
  }
  const uint16_t counter = nextCounter_;
  nextCounter_ = nextCounter_ == 0xFFFF ? 1 : static_cast<uint16_t>(nextCounter_ + 1);
  return GetCurrentThreadId() | static_cast<uint64_t>(counter) << 32;
}

std::u16string PackageFiles::TemporaryName(const std::u16string& entry) const {
  auto it = entries_.find(entry);
  return it != entries_.end() && it->second ? it->second->temporaryName : std::u16string();
}

void PackageFiles::Clear() {
  entries_.clear();
  extracted_ = 0;
  tooLarge_ = false;
  folderReady_ = false;
}

}  // namespace foliant
