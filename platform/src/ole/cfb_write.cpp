// Writing the in-memory tree as a version 3 compound file (512-byte sectors), copy on write.
//
// A commit never writes a sector that the document in the file still uses. Each large
// stream keeps the sectors of its unchanged start and takes free sectors for the rest; the
// mini stream, mini FAT and directory are laid out afresh and keep every sector whose bytes
// did not change; the FAT and the DIFAT go to free sectors whole. Free sectors are taken
// first-fit from the start of the file, then past its end, so that a commit costs what
// changed and what it frees is taken again by the next. Each storage's children form a
// balanced binary tree in the format's name order, coloured so that it is a valid
// red-black tree (the nodes of the deepest level red, all others black).
#include <algorithm>
#include <new>

#include "kx2/Assert.h"
#include "ole/cfb_format.h"
#include "ole/cfb_model.h"

namespace kx2::cfb {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kFatPerSector = kSectorSize / 4;
constexpr uint32_t kEntriesPerSector = kSectorSize / kEntrySize;

uint32_t SectorsFor(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

void WriteGuid(uint8_t* p, const GUID& g) {
  StoreLe32(p, g.Data1);
  StoreLe16(p + 4, g.Data2);
  StoreLe16(p + 6, g.Data3);
  std::memcpy(p + 8, g.Data4, 8);
}

void WriteTime(uint8_t* p, const FILETIME& t) {
  StoreLe32(p, t.dwLowDateTime);
  StoreLe32(p + 4, t.dwHighDateTime);
}

// Sector k of a byte run, zero-padded, equals sector k of another.
bool SameSector(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t k) {
  uint8_t x[kSectorSize] = {}, y[kSectorSize] = {};
  const size_t at = k * kSectorSize;
  if (at < a.size()) std::memcpy(x, a.data() + at, std::min<size_t>(kSectorSize, a.size() - at));
  if (at < b.size()) std::memcpy(y, b.data() + at, std::min<size_t>(kSectorSize, b.size() - at));
  return std::memcmp(x, y, kSectorSize) == 0;
}

struct Slot {
  Entry* entry;
  uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
  uint8_t colour = kBlack;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

// One part of the image in sectors: where each lies, and which are written now.
struct Part {
  std::vector<uint32_t> sectors;
  std::vector<uint8_t> fresh;
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
};

class Planner {
 public:
  Planner(const Layout& live, uint32_t fileSectors, uint32_t keepBelow)
      : live_(live), fileSectors_(fileSectors), keepBelow_(keepBelow) {}

  HRESULT Plan(Entry& root, CommitPlan* plan) {
    NumberEntries(root);
    for (Slot& slot : slots_)
      if (slot.entry->type == kTypeStream && slot.entry->data.size() > kMaxStreamSize) return STG_E_MEDIUMFULL;
    BuildMiniStream();
    // The FAT must cover every sector the image uses, its own and the DIFAT's included.
    uint32_t fatSectors = 1;
    uint32_t difatSectors = 0;
    for (;;) {
      if (!Allocate(fatSectors, difatSectors)) return STG_E_MEDIUMFULL;
      const uint32_t fat = SectorsFor(end_, kFatPerSector);
      const uint32_t difat = fat > kHeaderDifatEntries ? SectorsFor(fat - kHeaderDifatEntries, kFatPerSector - 1) : 0;
      if (fat <= fatSectors && difat <= difatSectors) break;
      fatSectors = std::max(fat, fatSectors);
      difatSectors = std::max(difat, difatSectors);
    }
    Emit(plan);
    return S_OK;
  }

 private:
  // Directory numbers: the root is 0; each storage's children take consecutive numbers.
  void NumberEntries(Entry& root) {
    slots_.push_back(Slot{&root});
    for (size_t i = 0; i < slots_.size(); ++i) {
      Entry* storage = slots_[i].entry;
      if (!storage->IsStorage() || storage->children.empty()) continue;
      std::vector<Entry*> sorted;
      for (const auto& child : storage->children) sorted.push_back(child.get());
      std::sort(sorted.begin(), sorted.end(), [](Entry* a, Entry* b) { return CompareNames(a->name, b->name) < 0; });
      const uint32_t first = static_cast<uint32_t>(slots_.size());
      for (Entry* child : sorted) slots_.push_back(Slot{child});
      const int n = static_cast<int>(sorted.size());
      int deepest = 0;
      while ((2 << deepest) - 1 < n) ++deepest;  // depth of the last, partly filled level
      const bool perfect = (2 << deepest) - 1 == n;
      slots_[i].child = Balance(first, 0, n - 1, 0, perfect ? -1 : deepest);
    }
  }

  uint32_t Balance(uint32_t first, int lo, int hi, int depth, int redDepth) {
    if (lo > hi) return kNoEntry;
    const int mid = lo + (hi - lo) / 2;
    const uint32_t id = first + static_cast<uint32_t>(mid);
    slots_[id].colour = depth == redDepth ? kRed : kBlack;
    slots_[id].left = Balance(first, lo, mid - 1, depth + 1, redDepth);
    slots_[id].right = Balance(first, mid + 1, hi, depth + 1, redDepth);
    return id;
  }

  bool Reuse() const { return live_.known; }

  // The document in the file uses this sector: the commit must not write it.
  bool LiveUses(uint32_t s) const {
    if (!live_.known) return s < fileSectors_;
    return s < live_.fat.size() && live_.fat[s] != kFreeSector;
  }

  uint32_t Use(uint32_t s) {
    end_ = std::max(end_, s + 1);
    return s;
  }

  // The next free sector, first fit.
  uint32_t Take() {
    while (LiveUses(cursor_)) ++cursor_;
    return Use(cursor_++);
  }

  // The small streams, one after another in the mini stream, and their mini FAT.
  void BuildMiniStream() {
    uint32_t next = 0;
    std::vector<uint32_t> miniFat;
    for (Slot& slot : slots_) {
      if (slot.entry->type != kTypeStream) {
        if (slot.entry->type == kTypeStorage) slot.start = 0;
        continue;
      }
      const std::vector<uint8_t>& data = slot.entry->data;
      slot.size = data.size();
      if (data.empty() || data.size() >= kMiniStreamCutoff) continue;
      const uint32_t count = SectorsFor(data.size(), kMiniSectorSize);
      slot.start = next;
      miniStream_.resize(static_cast<size_t>(next + count) * kMiniSectorSize, 0);
      std::memcpy(miniStream_.data() + static_cast<size_t>(next) * kMiniSectorSize, data.data(), data.size());
      for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? next + k + 1 : kEndOfChain);
      next += count;
    }
    miniFat.resize(static_cast<size_t>(SectorsFor(miniFat.size(), kFatPerSector)) * kFatPerSector, kFreeSector);
    miniFat_.resize(miniFat.size() * 4);
    for (size_t i = 0; i < miniFat.size(); ++i) StoreLe32(miniFat_.data() + 4 * i, miniFat[i]);
  }

  // A part laid out afresh: a sector whose bytes did not change stays where it was.
  Part Diffed(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& oldSectors,
              const std::vector<uint8_t>& oldBytes) {
    Part part;
    part.bytes = bytes.data();
    part.size = bytes.size();
    const uint32_t count = SectorsFor(bytes.size(), kSectorSize);
    for (uint32_t k = 0; k < count; ++k) {
      const bool keep =
          Reuse() && k < oldSectors.size() && oldSectors[k] < keepBelow_ && SameSector(bytes, oldBytes, k);
      part.sectors.push_back(keep ? Use(oldSectors[k]) : Take());
      part.fresh.push_back(!keep);
    }
    return part;
  }

  // A large stream keeps every sector none of whose bytes changed, wherever it lies in the
  // stream; the changed ones go to free sectors.
  Part Grown(const Entry& entry) {
    Part part;
    part.bytes = entry.data.data();
    part.size = entry.data.size();
    const uint32_t count = SectorsFor(entry.data.size(), kSectorSize);
    const bool known = Reuse() && entry.generation == live_.generation;
    size_t cursor = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const uint64_t from = uint64_t{k} * kSectorSize;
      const bool keep = known && k < entry.sectors.size() && entry.sectors[k] < keepBelow_ &&
                        from + kSectorSize <= entry.data.size() &&
                        !entry.ChangedWithin(from, from + kSectorSize, &cursor);
      part.sectors.push_back(keep ? Use(entry.sectors[k]) : Take());
      part.fresh.push_back(!keep);
    }
    return part;
  }

  // Where every part goes, with this many FAT and DIFAT sectors. A document written afresh
  // takes the order FAT, DIFAT, directory, mini FAT, mini stream, streams; a commit over a
  // known one places the parts whose bytes decide what it keeps first.
  bool Allocate(uint32_t fatSectors, uint32_t difatSectors) {
    cursor_ = 0;
    end_ = 0;
    streams_.clear();
    fat_.clear();
    difat_.clear();
    directoryPart_ = Part();
    if (!Reuse()) {
      TakeTables(fatSectors, difatSectors);
      for (uint32_t k = SectorsFor(slots_.size(), kEntriesPerSector); k > 0; --k) {
        directoryPart_.sectors.push_back(Take());
        directoryPart_.fresh.push_back(1);
      }
    }
    miniFatPart_ = Diffed(miniFat_, live_.miniFat, live_.miniFatBytes);
    miniStreamPart_ = Diffed(miniStream_, live_.miniStream, live_.miniStreamBytes);
    for (Slot& slot : slots_) {
      if (slot.entry->type != kTypeStream || slot.size < kMiniStreamCutoff) continue;
      streams_.push_back(Grown(*slot.entry));
      slot.start = streams_.back().sectors.front();
    }
    slots_[0].start = miniStreamPart_.sectors.empty() ? kEndOfChain : miniStreamPart_.sectors.front();
    slots_[0].size = miniStream_.size();
    BuildDirectory();
    if (Reuse()) {
      directoryPart_ = Diffed(directory_, live_.directory, live_.directoryBytes);
      TakeTables(fatSectors, difatSectors);
    }
    directoryPart_.bytes = directory_.data();
    directoryPart_.size = directory_.size();
    // Sector numbers stop short of the special values.
    return end_ <= kMaxRegularSector && cursor_ <= kMaxRegularSector;
  }

  void TakeTables(uint32_t fatSectors, uint32_t difatSectors) {
    for (uint32_t k = 0; k < fatSectors; ++k) fat_.push_back(Take());
    for (uint32_t k = 0; k < difatSectors; ++k) difat_.push_back(Take());
  }

  // The directory: the used entries, then empty ones up to the end of the last sector.
  void BuildDirectory() {
    directory_.assign(static_cast<size_t>(SectorsFor(slots_.size(), kEntriesPerSector)) * kSectorSize, 0);
    uint8_t* dir = directory_.data();
    for (uint32_t id = 0; id < directory_.size() / kEntrySize; ++id) {
      uint8_t* e = dir + static_cast<size_t>(id) * kEntrySize;
      StoreLe32(e + kEntLeft, kNoEntry);
      StoreLe32(e + kEntRight, kNoEntry);
      StoreLe32(e + kEntChild, kNoEntry);
      if (id >= slots_.size()) continue;
      const Slot& slot = slots_[id];
      const Entry& entry = *slot.entry;
      const size_t units = std::min(entry.name.size(), kMaxNameUnits);
      for (size_t i = 0; i < units; ++i) StoreLe16(e + kEntName + 2 * i, entry.name[i]);
      StoreLe16(e + kEntNameLength, static_cast<uint16_t>((units + 1) * 2));
      e[kEntType] = entry.type;
      e[kEntColour] = slot.colour;
      StoreLe32(e + kEntLeft, slot.left);
      StoreLe32(e + kEntRight, slot.right);
      StoreLe32(e + kEntChild, slot.child);
      if (entry.IsStorage()) {
        WriteGuid(e + kEntClsid, entry.clsid);
        StoreLe32(e + kEntStateBits, entry.stateBits);
      }
      // Streams carry no times; the root no creation time.
      if (entry.type == kTypeStorage) WriteTime(e + kEntCreated, entry.created);
      if (entry.IsStorage()) WriteTime(e + kEntModified, entry.modified);
      StoreLe32(e + kEntStart, slot.start);
      StoreLe64(e + kEntSize, slot.size);
    }
  }

  std::vector<uint32_t> BuildFat() const {
    std::vector<uint32_t> fat(static_cast<size_t>(fat_.size()) * kFatPerSector, kFreeSector);
    auto chain = [&](const std::vector<uint32_t>& sectors) {
      for (size_t k = 0; k < sectors.size(); ++k)
        fat[sectors[k]] = k + 1 < sectors.size() ? sectors[k + 1] : kEndOfChain;
    };
    for (const Part& part : streams_) chain(part.sectors);
    chain(miniStreamPart_.sectors);
    chain(miniFatPart_.sectors);
    chain(directoryPart_.sectors);
    for (uint32_t s : fat_) fat[s] = kFatSector;
    for (uint32_t s : difat_) fat[s] = kDifatSector;
    return fat;
  }

  void BuildHeader(std::vector<uint8_t>* out) const {
    out->assign(kHeaderSize, 0);
    uint8_t* h = out->data();
    std::memcpy(h, kSignature, sizeof(kSignature));
    StoreLe16(h + kOffMinorVersion, 0x003E);
    StoreLe16(h + kOffMajorVersion, 3);
    StoreLe16(h + kOffByteOrder, 0xFFFE);
    StoreLe16(h + kOffSectorShift, 9);
    StoreLe16(h + kOffMiniSectorShift, kMiniSectorShift);
    StoreLe32(h + kOffFatSectors, static_cast<uint32_t>(fat_.size()));
    StoreLe32(h + kOffFirstDirectorySector, directoryPart_.sectors.front());
    StoreLe32(h + kOffMiniStreamCutoff, kMiniStreamCutoff);
    StoreLe32(h + kOffFirstMiniFatSector, miniFatPart_.sectors.empty() ? kEndOfChain : miniFatPart_.sectors.front());
    StoreLe32(h + kOffMiniFatSectors, static_cast<uint32_t>(miniFatPart_.sectors.size()));
    StoreLe32(h + kOffFirstDifatSector, difat_.empty() ? kEndOfChain : difat_.front());
    StoreLe32(h + kOffDifatSectors, static_cast<uint32_t>(difat_.size()));
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i)
      StoreLe32(h + kOffDifat + 4 * i, i < fat_.size() ? fat_[i] : kFreeSector);
  }

  // The DIFAT sectors: the FAT sectors past the header's 109, then the next DIFAT sector.
  std::vector<uint8_t> BuildDifat() const {
    std::vector<uint8_t> bytes(difat_.size() * kSectorSize);
    size_t listed = kHeaderDifatEntries;
    for (size_t d = 0; d < difat_.size(); ++d) {
      uint8_t* s = bytes.data() + d * kSectorSize;
      for (uint32_t i = 0; i + 1 < kFatPerSector; ++i)
        StoreLe32(s + 4 * i, listed < fat_.size() ? fat_[listed++] : kFreeSector);
      StoreLe32(s + 4 * (kFatPerSector - 1), d + 1 < difat_.size() ? difat_[d + 1] : kEndOfChain);
    }
    return bytes;
  }

  void Emit(CommitPlan* plan) {
    std::vector<uint32_t> fat = BuildFat();
    std::vector<uint8_t> fatBytes(fat.size() * 4);
    for (size_t i = 0; i < fat.size(); ++i) StoreLe32(fatBytes.data() + 4 * i, fat[i]);
    const std::vector<uint8_t> difatBytes = BuildDifat();
    Part fatPart{fat_, std::vector<uint8_t>(fat_.size(), 1), fatBytes.data(), fatBytes.size()};
    Part difatPart{difat_, std::vector<uint8_t>(difat_.size(), 1), difatBytes.data(), difatBytes.size()};

    // The sectors written now, in file order, joined into runs.
    struct Piece {
      uint32_t sector;
      const uint8_t* bytes;
      size_t size;
    };
    std::vector<Piece> pieces;
    auto add = [&](const Part& part) {
      for (size_t k = 0; k < part.sectors.size(); ++k) {
        if (!part.fresh[k]) continue;
        // Copy on write: the document in the file stays whole until the header names this one.
        KX2_ASSERT(!LiveUses(part.sectors[k]));
        const uint64_t at = uint64_t{k} * kSectorSize;
        pieces.push_back(
            {part.sectors[k], part.bytes + at, static_cast<size_t>(std::min<uint64_t>(kSectorSize, part.size - at))});
      }
    };
    for (const Part& part : streams_) add(part);
    for (const Part* part : {&miniStreamPart_, &miniFatPart_, &directoryPart_, &fatPart, &difatPart}) add(*part);
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.sector < b.sector; });
    for (size_t i = 0; i < pieces.size();) {
      size_t j = i + 1;
      while (j < pieces.size() && pieces[j].sector == pieces[j - 1].sector + 1) ++j;
      CommitPlan::Run run{pieces[i].sector, std::vector<uint8_t>((j - i) * kSectorSize, 0)};
      for (size_t k = i; k < j; ++k)
        std::memcpy(run.bytes.data() + (k - i) * kSectorSize, pieces[k].bytes, pieces[k].size);
      plan->writes.push_back(std::move(run));
      i = j;
    }
    BuildHeader(&plan->header);

    // What the previous document used and this one frees is zeroed once it is in force, and
    // so are free sectors still holding an older document's bytes.
    plan->endSector = end_;
    plan->freeSectors = 0;
    for (uint32_t s = 0; s < end_; ++s) {
      if (fat[s] != kFreeSector) continue;
      ++plan->freeSectors;
      if (!LiveUses(s) && !std::binary_search(live_.staleFree.begin(), live_.staleFree.end(), s)) continue;
      if (!plan->freed.empty() && plan->freed.back().second == s)
        ++plan->freed.back().second;
      else
        plan->freed.push_back({s, s + 1});
    }

    Layout& layout = plan->layout;
    layout.known = true;
    layout.generation = NewGeneration();
    layout.fat = std::move(fat);
    for (const auto& [first, end] : plan->freed)
      for (uint32_t s = first; s < end; ++s) layout.staleFree.push_back(s);
    layout.directory = directoryPart_.sectors;
    layout.directoryBytes = std::move(directory_);
    layout.miniFat = miniFatPart_.sectors;
    layout.miniFatBytes = std::move(miniFat_);
    layout.miniStream = miniStreamPart_.sectors;
    layout.miniStreamBytes = std::move(miniStream_);
    size_t big = 0;
    for (Slot& slot : slots_) {
      if (slot.entry->type != kTypeStream) continue;
      const bool large = slot.size >= kMiniStreamCutoff;
      plan->chains.push_back({slot.entry, large ? streams_[big++].sectors : std::vector<uint32_t>()});
    }
  }

  const Layout& live_;
  uint32_t fileSectors_;
  uint32_t keepBelow_;
  std::vector<Slot> slots_;
  std::vector<uint8_t> miniStream_, miniFat_, directory_;
  std::vector<Part> streams_;
  Part miniStreamPart_, miniFatPart_, directoryPart_;
  std::vector<uint32_t> fat_, difat_;
  uint32_t cursor_ = 0;
  uint32_t end_ = 0;
};

}  // namespace

HRESULT PlanCommit(Entry& root, const Layout& live, uint32_t fileSectors, uint32_t keepBelow, CommitPlan* plan) {
  try {
    *plan = CommitPlan();
    Planner planner(live, fileSectors, keepBelow);
    return planner.Plan(root, plan);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

void CommitDone(CommitPlan& plan) {
  for (auto& [entry, sectors] : plan.chains) {
    entry->sectors = std::move(sectors);
    entry->MarkWritten();
    entry->generation = plan.layout.generation;
  }
}

}  // namespace kx2::cfb
