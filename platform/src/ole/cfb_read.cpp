// Reading a compound file into the in-memory tree.
//
// Every sector (and every mini sector) may belong to one chain only: a chain that comes
// back to a sector already taken has looped or crossed another, and the file is damaged.
// That also bounds the work and the memory to the size of the file.
#include <algorithm>
#include <new>
#include <utility>

#include "ole/cfb_format.h"
#include "ole/cfb_model.h"

namespace kx2::cfb {
namespace {

// Every check in the reader throws this instead of returning a code, so the nested loaders stay
// plain; Parse catches it.
struct Corrupt {};  // thrown inside the reader, turned into STG_E_DOCFILECORRUPT

// Data1 to Data3 are stored little-endian and Data4 as 8 raw bytes, 16 bytes in all.
GUID ReadGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = LoadLe32(p);
  g.Data2 = LoadLe16(p + 4);
  g.Data3 = LoadLe16(p + 6);
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}

// The low dword comes first, then the high dword.
FILETIME ReadTime(const uint8_t* p) { return FILETIME{LoadLe32(p), LoadLe32(p + 4)}; }

// ReadHeader, Load and TakeLayout must be called in that order, once each. TakeLayout moves the
// reader's vectors out.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  HRESULT ReadHeader() {
    // HasSignature also requires the full 512-byte header, so the fixed-offset loads below stay
    // inside the bytes.
    if (!HasSignature(bytes_, size_)) return STG_E_FILEALREADYEXISTS;
    const uint8_t* h = bytes_;
    const uint16_t major = LoadLe16(h + kOffMajorVersion);
    const uint16_t shift = LoadLe16(h + kOffSectorShift);
    if (LoadLe16(h + kOffByteOrder) != 0xFFFE) return STG_E_INVALIDHEADER;
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return STG_E_INVALIDHEADER;
    if (LoadLe16(h + kOffMiniSectorShift) != kMiniSectorShift) return STG_E_INVALIDHEADER;
    if (LoadLe32(h + kOffMiniStreamCutoff) != kMiniStreamCutoff) return STG_E_INVALIDHEADER;
    version_ = major;
    sectorShift_ = shift;
    sectorSize_ = 1u << shift;
    headerBytes_ = sectorSize_;  // a version 4 header fills a whole 4096-byte sector
    // A version 4 file shorter than its 4096-byte header is rejected here.
    if (size_ < headerBytes_) return STG_E_DOCFILECORRUPT;
    // A partial last sector counts as a sector. Example: version 3, 1536 bytes gives 2 sectors,
    // and 1537 bytes gives 3.
    const uint64_t sectors = (size_ - headerBytes_ + sectorSize_ - 1) / sectorSize_;
    // The cap keeps every counted sector number below the markers.
    sectorCount_ = static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegularSector));
    used_.assign(sectorCount_, 0);
    return S_OK;
  }

  // The order matters: chains need the FAT, the mini stream starts at the root directory entry,
  // and MakeEntry needs the mini stream and mini FAT.
  void Load(std::shared_ptr<Entry>* root) {
    LoadFat();
    LoadDirectory();
    LoadMiniStream();
    BuildTree(root);
  }

  // Where the parts lie; known only for the 512-byte sectors this process writes.
  void TakeLayout(Layout* layout) {
    *layout = Layout();
    if (version_ != 3) return;
    layout->known = true;
    layout->generation = generation_;
    layout->fat = std::move(fat_);
    uint8_t sector[kHeaderSize];
    // The last FAT sector may list sectors past the end of the file, so only those within it are
    // read. Free sectors holding any non-zero byte go to staleFree in ascending order.
    const uint32_t listed = static_cast<uint32_t>(std::min<size_t>(layout->fat.size(), sectorCount_));
    for (uint32_t s = 0; s < listed; ++s) {
      if (layout->fat[s] != kFreeSector) continue;
      ReadSector(s, sector);
      if (std::any_of(sector, sector + sizeof(sector), [](uint8_t b) { return b != 0; }))
        layout->staleFree.push_back(s);
    }
    layout->directory = std::move(directorySectors_);
    layout->directoryBytes = std::move(directory_);
    layout->miniFat = std::move(miniFatSectors_);
    layout->miniFatBytes = std::move(miniFatBytes_);
    layout->miniStream = std::move(miniStreamSectors_);
    layout->miniStreamBytes = std::move(miniStream_);
  }

 private:
  // A copy of one sector; a last sector cut short by the end of the file reads as zeros.
  void ReadSector(uint32_t sector, uint8_t* out) const {
    if (sector >= sectorCount_) throw Corrupt();
    const uint64_t offset = headerBytes_ + static_cast<uint64_t>(sector) * sectorSize_;
    // Example: a 1000-byte version 3 file, sector 0: offset 512, 488 bytes copied, 24 zeros.
    const uint64_t available = offset < size_ ? std::min<uint64_t>(size_ - offset, sectorSize_) : 0;
    std::memcpy(out, bytes_ + offset, available);
    std::memset(out + available, 0, sectorSize_ - available);
  }

  void Claim(uint32_t sector) {
    // Each sector may be claimed once across all chains, including the DIFAT and FAT sectors
    // themselves, so loops and crossings throw.
    if (sector >= sectorCount_ || used_[sector]) throw Corrupt();
    used_[sector] = 1;
  }

  // The sectors of a chain: `count` of them, or (count = 0) up to the end of the chain.
  std::vector<uint32_t> Chain(uint32_t start, uint64_t count) {
    std::vector<uint32_t> sectors;
    uint32_t sector = start;
    // With a count, exactly that many sectors are taken, whatever the last one's FAT entry holds.
    // Each step claims a new sector, so the walk is bounded by sectorCount_.
    while (count == 0 ? sector != kEndOfChain : sectors.size() < count) {
      if (sector >= fat_.size()) throw Corrupt();
      Claim(sector);
      sectors.push_back(sector);
      sector = fat_[sector];
    }
    return sectors;
  }

  std::vector<uint8_t> ReadChain(uint32_t start, uint64_t bytes, std::vector<uint32_t>* sectors) {
    const uint64_t count = (bytes + sectorSize_ - 1) / sectorSize_;
    // This check runs before the allocation, so a size field cannot request memory beyond the
    // file's sector count.
    if (count > sectorCount_) throw Corrupt();
    // Example: 5000 bytes in 512-byte sectors: 10 sectors, 5120 bytes read, then cut back to 5000.
    std::vector<uint8_t> data(count * sectorSize_);
    uint8_t* out = data.data();
    *sectors = Chain(start, count);
    for (uint32_t sector : *sectors) {
      ReadSector(sector, out);
      out += sectorSize_;
    }
    data.resize(bytes);
    return data;
  }

  void LoadFat() {
    const uint8_t* h = bytes_;
    const uint32_t fatSectors = LoadLe32(h + kOffFatSectors);
    const uint32_t perSector = sectorSize_ / 4;
    if (fatSectors > sectorCount_) throw Corrupt();
    std::vector<uint32_t> fatList;
    // The first up to 109 FAT sector numbers come from the header itself.
    for (uint32_t i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i)
      fatList.push_back(LoadLe32(h + kOffDifat + 4 * i));
    // The rest of the list is in the DIFAT chain: each sector holds perSector - 1
    // entries and the number of the next one.
    std::vector<uint8_t> sector(sectorSize_);
    uint32_t difat = LoadLe32(h + kOffFirstDifatSector);
    const uint32_t difatSectors = LoadLe32(h + kOffDifatSectors);
    // In version 3 each DIFAT sector adds 127 numbers. The chain must supply the rest within the
    // header's DIFAT sector count.
    for (uint32_t n = 0; fatList.size() < fatSectors; ++n) {
      if (n >= difatSectors || difat == kEndOfChain || difat == kFreeSector) throw Corrupt();
      Claim(difat);
      ReadSector(difat, sector.data());
      for (uint32_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
        fatList.push_back(LoadLe32(sector.data() + 4 * i));
      difat = LoadLe32(sector.data() + 4 * (perSector - 1));
    }
    // The whole FAT is sized up front: 128 entries per FAT sector in version 3, 1024 in version 4.
    fat_.resize(static_cast<size_t>(fatSectors) * perSector);
    for (size_t k = 0; k < fatList.size(); ++k) {
      // FAT sectors are claimed too, so a chain running through one is caught.
      Claim(fatList[k]);
      ReadSector(fatList[k], sector.data());
      for (uint32_t i = 0; i < perSector; ++i) fat_[k * perSector + i] = LoadLe32(sector.data() + 4 * i);
    }
  }

  void LoadDirectory() {
    const uint32_t first = LoadLe32(bytes_ + kOffFirstDirectorySector);
    // With a count of 0, Chain follows the links to kEndOfChain. An empty chain (the start is
    // kEndOfChain) is rejected next.
    directorySectors_ = Chain(first, 0);
    const std::vector<uint32_t>& sectors = directorySectors_;
    if (sectors.empty()) throw Corrupt();
    directory_.resize(sectors.size() * sectorSize_);
    for (size_t k = 0; k < sectors.size(); ++k) ReadSector(sectors[k], directory_.data() + k * sectorSize_);
    entryCount_ = static_cast<uint32_t>(directory_.size() / kEntrySize);
    // Entry 0 must be the root: its size and start describe the mini stream.
    if (EntryAt(0)[kEntType] != kTypeRoot) throw Corrupt();
  }

  const uint8_t* EntryAt(uint32_t id) const { return directory_.data() + static_cast<size_t>(id) * kEntrySize; }

  uint64_t EntrySize(const uint8_t* e) const {
    // Version 3 files keep only 32 bits of size; the high word may hold anything.
    return version_ == 3 ? LoadLe32(e + kEntSize) : LoadLe64(e + kEntSize);
  }

  void LoadMiniStream() {
    const uint8_t* root = EntryAt(0);
    const uint64_t size = EntrySize(root);
    // The root's size is checked against the file before the read allocates.
    if (size > static_cast<uint64_t>(sectorCount_) * sectorSize_) throw Corrupt();
    if (size) miniStream_ = ReadChain(LoadLe32(root + kEntStart), size, &miniStreamSectors_);
    // miniUsed_ holds one flag per 64-byte mini sector, the mini counterpart of used_.
    miniUsed_.assign((miniStream_.size() + kMiniSectorSize - 1) / kMiniSectorSize, 0);

    const uint32_t miniFatSectors = LoadLe32(bytes_ + kOffMiniFatSectors);
    if (miniFatSectors == 0) return;
    if (miniFatSectors > sectorCount_) throw Corrupt();
    // The header gives the mini FAT's sector count, so its chain is taken by count.
    miniFatSectors_ = Chain(LoadLe32(bytes_ + kOffFirstMiniFatSector), miniFatSectors);
    std::vector<uint8_t> sector(sectorSize_);
    for (uint32_t s : miniFatSectors_) {
      ReadSector(s, sector.data());
      miniFatBytes_.insert(miniFatBytes_.end(), sector.begin(), sector.end());
      for (uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(LoadLe32(sector.data() + 4 * i));
    }
  }

  std::vector<uint8_t> ReadMiniChain(uint32_t start, uint64_t bytes) {
    // Example: 100 bytes is 2 mini sectors, taking 64 and then 36 bytes.
    const uint64_t count = (bytes + kMiniSectorSize - 1) / kMiniSectorSize;
    if (count > miniUsed_.size()) throw Corrupt();
    std::vector<uint8_t> data(bytes);
    uint32_t sector = start;
    for (uint64_t k = 0; k < count; ++k) {
      if (sector >= miniFat_.size() || sector >= miniUsed_.size() || miniUsed_[sector]) throw Corrupt();
      miniUsed_[sector] = 1;
      const size_t offset = static_cast<size_t>(sector) * kMiniSectorSize;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize, bytes - k * kMiniSectorSize));
      // The mini stream may be shorter than its mini sector count suggests when its size is not a
      // multiple of 64.
      if (offset + take > miniStream_.size()) throw Corrupt();
      std::memcpy(data.data() + k * kMiniSectorSize, miniStream_.data() + offset, take);
      sector = miniFat_[sector];
    }
    return data;
  }

  std::shared_ptr<Entry> MakeEntry(uint32_t id) {
    const uint8_t* e = EntryAt(id);
    auto entry = std::make_shared<Entry>();
    entry->type = e[kEntType];
    // The length field is in bytes and is capped at 64. Reading stops at the first zero unit, and
    // an odd trailing byte is skipped. Example: length 10 reads at most 5 units.
    const uint32_t nameBytes = std::min<uint32_t>(LoadLe16(e + kEntNameLength), 64);
    for (uint32_t i = 0; i + 1 < nameBytes; i += 2) {
      const char16_t c = LoadLe16(e + kEntName + i);
      if (c == 0) break;
      entry->name.push_back(c);
    }
    entry->clsid = ReadGuid(e + kEntClsid);
    entry->stateBits = LoadLe32(e + kEntStateBits);
    entry->created = ReadTime(e + kEntCreated);
    entry->modified = ReadTime(e + kEntModified);
    if (entry->type == kTypeStream) {
      const uint64_t size = EntrySize(e);
      if (size > static_cast<uint64_t>(sectorCount_) * sectorSize_ || size > kMaxStreamSize) throw Corrupt();
      // Zero-size streams read nothing. Streams below kMiniStreamCutoff come from the mini stream,
      // and larger ones from regular sectors, whose numbers are kept for commits.
      if (size == 0)
        ;
      else if (size < kMiniStreamCutoff)
        entry->data = ReadMiniChain(LoadLe32(e + kEntStart), size);
      else
        entry->data = ReadChain(LoadLe32(e + kEntStart), size, &entry->sectors);
      // The whole stream counts as matching its sectors, and generation_ ties those sectors to the
      // layout TakeLayout hands out.
      entry->MarkWritten();
      entry->generation = generation_;
    } else if (entry->type != kTypeStorage) {
      // A root or empty entry reached through sibling links is rejected here.
      throw Corrupt();  // only storages and streams stand in a storage's tree
    }
    return entry;
  }

  // The children of a storage: the entries of the sibling tree under `child`, walked with
  // an explicit stack. Each entry may appear once in the whole directory.
  std::vector<uint32_t> SiblingTree(uint32_t child) {
    // visited_ is shared by all storages and has the root pre-marked. An entry linked twice,
    // anywhere in the directory, therefore throws, which also stops link loops.
    std::vector<uint32_t> ids, pending;
    if (child != kNoEntry) pending.push_back(child);
    while (!pending.empty()) {
      const uint32_t id = pending.back();
      pending.pop_back();
      if (id >= entryCount_ || visited_[id]) throw Corrupt();
      visited_[id] = 1;
      ids.push_back(id);
      const uint8_t* e = EntryAt(id);
      for (uint32_t next : {LoadLe32(e + kEntLeft), LoadLe32(e + kEntRight)})
        if (next != kNoEntry) pending.push_back(next);
    }
    return ids;
  }

  // Storages are processed from a work list instead of by recursion. kMaxDepth bounds nesting, and
  // visited_ bounds the total work by the entry count.
  void BuildTree(std::shared_ptr<Entry>* out) {
    visited_.assign(entryCount_, 0);
    visited_[0] = 1;
    auto root = NewRoot();
    const uint8_t* r = EntryAt(0);
    root->clsid = ReadGuid(r + kEntClsid);
    root->stateBits = LoadLe32(r + kEntStateBits);
    root->created = ReadTime(r + kEntCreated);
    root->modified = ReadTime(r + kEntModified);

    struct Work {
      Entry* storage;
      uint32_t child;
      int depth;
    };
    std::vector<Work> work{{root.get(), LoadLe32(r + kEntChild), 0}};
    while (!work.empty()) {
      const Work w = work.back();
      work.pop_back();
      for (uint32_t id : SiblingTree(w.child)) {
        std::shared_ptr<Entry> entry = MakeEntry(id);
        // Find compares with CompareNames, so names that differ only in case also count as
        // duplicates.
        if (w.storage->Find(entry->name)) throw Corrupt();  // two children of one name
        entry->parent = w.storage;
        if (entry->type == kTypeStorage) {
          if (w.depth + 1 > kMaxDepth) throw Corrupt();
          work.push_back({entry.get(), LoadLe32(EntryAt(id) + kEntChild), w.depth + 1});
        }
        w.storage->children.push_back(std::move(entry));
      }
    }
    *out = std::move(root);
  }

  const uint8_t* bytes_;
  size_t size_;
  uint16_t version_ = 3;
  uint32_t sectorShift_ = 9;
  uint32_t sectorSize_ = 512;
  uint32_t headerBytes_ = 512;
  uint32_t sectorCount_ = 0;
  // used_ holds one flag per file sector, set by Claim.
  std::vector<uint8_t> used_;
  std::vector<uint32_t> fat_;
  std::vector<uint8_t> directory_;
  uint32_t entryCount_ = 0;
  // visited_ holds one flag per directory entry, set by SiblingTree.
  std::vector<uint8_t> visited_;
  std::vector<uint8_t> miniStream_;
  std::vector<uint32_t> miniFat_;
  std::vector<uint32_t> directorySectors_, miniFatSectors_, miniStreamSectors_;
  std::vector<uint8_t> miniFatBytes_;
  // Each reader takes a fresh number, so its layout and streams can never match an earlier
  // layout's generation.
  const uint64_t generation_ = NewGeneration();
  std::vector<uint8_t> miniUsed_;
};

}  // namespace

bool HasSignature(const uint8_t* bytes, size_t size) {
  return bytes && size >= kHeaderSize && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

HRESULT Parse(const uint8_t* bytes, size_t size, std::shared_ptr<Entry>* root, Layout* layout) {
  try {
    Reader reader(bytes, size);
    const HRESULT header = reader.ReadHeader();
    if (FAILED(header)) return header;
    // A Corrupt thrown anywhere in loading becomes STG_E_DOCFILECORRUPT, and std::bad_alloc
    // becomes STG_E_INSUFFICIENTMEMORY. A failed header returns before root or layout is touched.
    reader.Load(root);
    reader.TakeLayout(layout);
    return S_OK;
  } catch (const Corrupt&) {
    return STG_E_DOCFILECORRUPT;
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

}  // namespace kx2::cfb
