// Where a bitmap's pixels live: small stores from the C library's heap, large ones on pages
// mapped for them, a few of those kept after they are freed for the next bitmap of the size.
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <kx2/Assert.h>
#include <kx2/PlatformState.h>

#include "GdiObjects.h"

namespace kx2::gdi {

namespace {

// Large stores are mapped directly, and unmapped when freed. From calloc they would be fresh
// pages only until the first large one is freed: the C library then serves such sizes from
// its heap, zeroing every page at once, and keeps the pages after they are freed, so that a
// screen DC made again after its bitmap was freed would hold all its pixels resident.
constexpr size_t kMappedBytes = 256 * 1024;

// A buffer made and freed around every paint (a skinned window's, a menu's) would take each
// of its pages' first touch again on every paint, a fault per page, which costs more than
// the paint. So a few freed mappings are kept, each no larger than a 1024 x 1024 bitmap and
// all of them together bounded, and handed zeroed to the next store of the same size; one
// larger (the screen's, a rendered picture) goes back to the system at once.
constexpr size_t kKeptEachBytes = size_t{4} << 20;
constexpr size_t kKeptAllBytes = size_t{16} << 20;

class KeptMappings {
 public:
  ~KeptMappings() {
    current.store(nullptr);
    for (const Mapping& m : kept_) munmap(m.pages, m.bytes);
  }

  // The kept mappings once a large store was made; null before, and again once they are gone
  // as the platform unloads, when freed stores go straight back to the system.
  static KeptMappings* Current() { return current.load(std::memory_order_acquire); }
  static void MakeOnce() {
    static const bool made = [] {
      current.store(KeepUntilPlatformUnload(new KeptMappings), std::memory_order_release);
      return true;
    }();
    (void)made;
  }

  // A kept mapping of exactly `bytes`, or null.
  void* Take(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (size_t i = kept_.size(); i-- > 0;) {
      if (kept_[i].bytes != bytes) continue;
      void* pages = kept_[i].pages;
      total_ -= bytes;
      kept_.erase(kept_.begin() + static_cast<ptrdiff_t>(i));
      return pages;
    }
    return nullptr;
  }

  // Keeps the mapping when it fits the bounds; false when the caller should unmap it.
  bool Give(void* pages, size_t bytes) {
    if (bytes > kKeptEachBytes) return false;
    std::lock_guard lock(mutex_);
    // The oldest kept mappings make room for the newest, whose size is the likeliest asked.
    while (!kept_.empty() && total_ + bytes > kKeptAllBytes) {
      munmap(kept_.front().pages, kept_.front().bytes);
      total_ -= kept_.front().bytes;
      kept_.erase(kept_.begin());
    }
    kept_.push_back(Mapping{pages, bytes});
    total_ += bytes;
    KX2_ASSERT(total_ <= kKeptAllBytes);
    return true;
  }

 private:
  struct Mapping {
    void* pages;
    size_t bytes;
  };
  static inline std::atomic<KeptMappings*> current{nullptr};
  std::mutex mutex_;
  std::vector<Mapping> kept_;
  size_t total_ = 0;
};

size_t PageRounded(size_t bytes) {
  const size_t page = 4096;
  return (bytes + page - 1) / page * page;
}

}  // namespace

void PixelStore::Free::operator()(uint32_t* p) const {
  if (!mappedBytes) return std::free(p);
  KeptMappings* kept = KeptMappings::Current();
  if (!kept || !kept->Give(p, mappedBytes)) munmap(p, mappedBytes);
}

void PixelStore::Reset(size_t count) {
  pixels_.reset();
  const size_t bytes = (count ? count : 1) * sizeof(uint32_t);
  if (bytes >= kMappedBytes) {
    const size_t mapped = PageRounded(bytes);
    KeptMappings::MakeOnce();
    KeptMappings* kept = KeptMappings::Current();
    void* pages = kept ? kept->Take(mapped) : nullptr;
    if (pages) {
      std::memset(pages, 0, mapped);
    } else {
      pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (pages == MAP_FAILED) throw std::bad_alloc();
    }
    pixels_ = std::unique_ptr<uint32_t[], Free>(static_cast<uint32_t*>(pages), Free{mapped});
    return;
  }
  auto* fresh = static_cast<uint32_t*>(std::calloc(bytes / sizeof(uint32_t), sizeof(uint32_t)));
  if (!fresh) throw std::bad_alloc();
  pixels_ = std::unique_ptr<uint32_t[], Free>(fresh, Free{0});
}

}  // namespace kx2::gdi
