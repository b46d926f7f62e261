// The document's object table as the importers fill it: marker, label and resource groups by GUID.
#include <foliant/common/object_table.h>

#include <foliant/host_binding.h>
#include <foliant/property_values.h>
#include <kx2/Ref.h>

namespace foliant {

// False when the model is null or when the table, the index or the entry is missing; true only
// when the index finds an entry under the GUID.
bool HasObjectTableEntry(IVtlModel* model, const GUID& guid) {
  if (!model) return false;
  kx2::Ref<IVtlObjectTable> table(model->GetObjectTable());
  kx2::Ref<IVtlTableIndex> index(table ? table->GetIndex() : nullptr);
  kx2::Ref<IVtlTableEntry> entry(index ? index->FindEntry(guid) : nullptr);
  return static_cast<bool>(entry);
}

IVtlFileStore* HostFileStore(IVtlApplication* application) {
  // With no application given, the plug-in's host application is asked for the store instead.
  IVtlApplication* app = application ? application : FoliantHostApplication();
  return app ? app->GetFileStore() : nullptr;
}

bool StoredFile::Store(LPCWSTR path, IVtlApplication* application) {
  // Any key held before is dropped first, so one StoredFile holds at most one stored file. A zero
  // key also clears store_, so a failed store leaves nothing for Reset to drop.
  Reset();
  store_.reset(path ? HostFileStore(application) : nullptr);
  key_ = store_ ? store_->StoreFile(path, 0, 1) : 0;
  if (!key_) store_.reset();
  return key_ != 0;
}

bool StoredFile::StoreBytes(LPCWSTR name, const void* bytes, uint64_t size, IVtlApplication* application) {
  Reset();
  // A null name or a size over the store's byte limit fails before any store is looked up.
  if (!name || size > IVtlFileStoreBytes::kMaxBytes) return false;
  store_.reset(HostFileStore(application));
  // Only a store that also has the byte interface takes memory. Any other store gives a zero key
  // and false.
  auto* memory = dynamic_cast<IVtlFileStoreBytes*>(store_.get());
  key_ = memory ? memory->StoreBytes(name, bytes, size) : 0;
  if (!key_) store_.reset();
  return key_ != 0;
}

void StoredFile::Reset() {
  // The key is dropped only while both a store and a nonzero key are held.
  if (store_ && key_) store_->DropKey(key_);
  key_ = 0;
  store_.reset();
}

bool AddObjectTableItem(IVtlModel* model, const GUID* parent, LONG classId, const GUID& guid, LONG kind, LPCWSTR name,
                        const StoredFile* file, GUID* out) {
  if (!model) return false;
  kx2::Ref<IVtlObjectTable> table(model->GetObjectTable());
  if (!table) return false;
  PropertyHolder item(FoliantCreateObject(classId));
  if (!item) return false;
  // Every failure up to the adding below returns before the table is changed, so a refused
  // property adds nothing.
  if (!item.SetPropertyGuid(vantorel::kPropEntryGuid, guid) ||
      !item.SetPropertyValue(vantorel::kPropEntryKind, vantorel::kPropNumber, static_cast<DWORD>(kind)) ||
      !item.SetPropertyString(vantorel::kPropEntryName, name ? name : u""))
    return false;
  // The property takes a reference of its own to the key.
  if (file && file->key() && !item.SetPropertyObject(vantorel::kPropEntryFile, file->key(), file->store()))
    return false;
  kx2::Ref<IVtlTableEntry> entry;
  // Under a parent, the parent's GUID must be in the table's index. A zero position fails with
  // nothing added.
  if (parent) {
    kx2::Ref<IVtlTableIndex> index(table->GetIndex());
    const ULONG_PTR position = index ? index->FindPosition(*parent) : 0;
    if (!position) return false;
    entry.reset(table->AddUnder(position, item.Get()));
  } else {
    entry.reset(table->AddAtTop(item.Get()));
  }
  if (!entry) return false;
  // out receives the GUID read back from the added entry, not a copy of guid.
  GUID given{};
  if (!entry->GetGuid(&given)) return false;
  if (out) *out = given;
  return true;
}

bool AddObjectTableItem(IVtlModel* model, const GUID* parent, LONG classId, const GUID& guid, LONG kind, LPCWSTR name,
                        LPCWSTR storedFile, GUID* out) {
  StoredFile file;
  // When the store refuses the path, the file has no key, so the item is added without a file
  // property instead of failing.
  if (storedFile) file.Store(storedFile);
  return AddObjectTableItem(model, parent, classId, guid, kind, name, &file, out);
}

}  // namespace foliant
