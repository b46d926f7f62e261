// The handle table, the desktop window and the tree helpers every area shares.
#include <algorithm>
#include <utility>
#include <vector>

#include "kx2/Assert.h"
#include "kx2/PlatformState.h"
#include "kx2/Screen.h"
#include "user/Core.h"

namespace kx2::user {
namespace {

// The live windows by handle. Handles are given out in order, 4 apart, so a handle's place
// is its number over 4 within a power-of-two array (half the places stay free), probed onward
// when taken, an entry farther from its place going before one nearer to its own: each run
// then holds its entries in the order of their places, so a search stops at the first entry
// that lies nearer its place than the handle would, and a removal moves back only the
// entries after it that are off their place. Windows made one after another sit side by
// side at their own places, and adding or removing one allocates nothing. A node per window,
// as a node-based map keeps, was one more block to allocate and free and one more cache line
// to touch per window, which destroying a parent of thousands of children paid thousands of
// times.
class HandleMap {
 public:
  size_t size() const { return count_; }

  const std::shared_ptr<Window>* find(uintptr_t key) const {
    if (!key || slots_.empty()) return nullptr;
    for (size_t i = Home(key), distance = 0;; i = Next(i), ++distance) {
      if (slots_[i].key == key) return &slots_[i].window;
      if (!slots_[i].key || Distance(i) < distance) return nullptr;
    }
  }

  void insert(uintptr_t key, std::shared_ptr<Window> window) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Slot carried{key, std::move(window)};
    for (size_t i = Home(key), distance = 0;; i = Next(i), ++distance) {
      if (!slots_[i].key) {
        slots_[i] = std::move(carried);
        break;
      }
      if (const size_t theirs = Distance(i); theirs < distance) {
        std::swap(slots_[i], carried);
        distance = theirs;
      }
    }
    ++count_;
  }

  // The window removed (null when the key was not there), for the caller to let go of.
  std::shared_ptr<Window> erase(uintptr_t key) {
    if (!key || slots_.empty()) return nullptr;
    size_t hole = Home(key);
    for (size_t distance = 0; slots_[hole].key != key; hole = Next(hole), ++distance)
      if (!slots_[hole].key || Distance(hole) < distance) return nullptr;
    std::shared_ptr<Window> removed = std::move(slots_[hole].window);
    for (size_t i = Next(hole); slots_[i].key && Distance(i) > 0; i = Next(i)) {
      slots_[hole] = std::move(slots_[i]);
      hole = i;
    }
    slots_[hole] = Slot{};
    --count_;
    return removed;
  }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_)
      if (slot.key) visit(slot.window);
  }

 private:
  struct Slot {
    uintptr_t key = 0;  // 0: free (no handle is 0)
    std::shared_ptr<Window> window;
  };

  size_t Home(uintptr_t key) const { return (key >> 2) & (slots_.size() - 1); }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  // How far past its place the entry in slot i lies.
  size_t Distance(size_t i) const { return (i - Home(slots_[i].key)) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(64, slots_.size() * 2)));
    count_ = 0;
    for (Slot& slot : old)
      if (slot.key) insert(slot.key, std::move(slot.window));
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

struct Table {
  HandleMap windows;
  // Handles are never reused, so a stale handle can never name a newer window. They stay
  // even (the low bits of some system handles carry meanings) and below 2^32 as Win32's.
  uintptr_t next = 0x10010;
  std::shared_ptr<Window> desktop;
};

// Whether `window` is `ancestor` or lies inside it.
[[maybe_unused]] bool IsWithin(const Window* window, const Window* ancestor) {
  for (const Window* w = window; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

Table& TheTable() {
  static auto* table = kx2::KeepUntilPlatformUnload(new Table);
  return *table;
}

}  // namespace

std::mutex& TreeLock() {
  static auto* lock = kx2::KeepUntilPlatformUnload(new std::mutex);
  return *lock;
}

Window* Find(HWND hwnd) {
  Table& t = TheTable();
  if (const auto* found = t.windows.find(reinterpret_cast<uintptr_t>(hwnd))) return found->get();
  if (t.desktop && hwnd == t.desktop->handle) return t.desktop.get();
  return nullptr;
}

// A window in the tree is in the table, which holds it: its own weak reference finds it
// without a look at the table (a parent gathering thousands of children for their
// destruction made one look each).
std::shared_ptr<Window> Share(Window* window) { return window ? window->weak_from_this().lock() : nullptr; }

std::shared_ptr<Window> FindShared(HWND hwnd) {
  Table& t = TheTable();
  if (const auto* found = t.windows.find(reinterpret_cast<uintptr_t>(hwnd))) return *found;
  if (t.desktop && hwnd == t.desktop->handle) return t.desktop;
  return nullptr;
}

std::shared_ptr<Window> Get(HWND hwnd) {
  std::shared_ptr<Window> found;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    DesktopLocked();
    found = FindShared(hwnd);
  }
  if (!found) SetLastErrorInvalidWindow();
  return found;
}

Window* DesktopLocked() {
  Table& t = TheTable();
  if (!t.desktop) {
    t.desktop = std::make_shared<Window>();
    t.desktop->handle = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    t.desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    t.desktop->window = Kx2ScreenVirtualRect();
    t.desktop->client = t.desktop->window;
    t.desktop->creating = false;
  }
  return t.desktop.get();
}

HWND AddToTable(const std::shared_ptr<Window>& window) {
  Table& t = TheTable();
  DesktopLocked();
  window->handle = reinterpret_cast<HWND>(t.next);
  t.next += 4;
  t.windows.insert(reinterpret_cast<uintptr_t>(window->handle), window);
  return window->handle;
}

void RemoveFromTable(Window* window) { TheTable().windows.erase(reinterpret_cast<uintptr_t>(window->handle)); }

std::vector<HWND> AllHandles() {
  std::vector<HWND> handles;
  handles.reserve(TheTable().windows.size());
  TheTable().windows.ForEach([&](const std::shared_ptr<Window>& window) { handles.push_back(window->handle); });
  return handles;
}

UINT LiveCount() {
  std::lock_guard<std::mutex> guard(TreeLock());
  return static_cast<UINT>(TheTable().windows.size());
}

POINT ClientOrigin(const Window* window) {
  POINT origin{0, 0};
  for (const Window* w = window; w && w->parent; w = w->parent) {
    origin.x += w->client.left;
    origin.y += w->client.top;
  }
  return origin;
}

RECT ScreenRect(const Window* window) {
  POINT base = window->parent ? ClientOrigin(window->parent) : POINT{0, 0};
  return RECT{window->window.left + base.x, window->window.top + base.y, window->window.right + base.x,
              window->window.bottom + base.y};
}

bool Visible(const Window* window) {
  for (const Window* w = window; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool IsTopLevel(const Window* window) { return window->parent && !window->parent->parent; }

Window* TopLevelOf(Window* window) {
  Window* w = window;
  while (w && w->parent && w->parent->parent) w = w->parent;
  return w;
}

void Unlink(Window* window) {
  if (!window->parent) return;
  // A window is linked once: erase its one place rather than sweep the whole list, which
  // a parent losing all its children did once per child.
  auto& list = window->parent->children;
  const auto at = std::find(list.begin(), list.end(), window);
  // LinkInto is the one place a parent is set, and it puts the window in the parent's list.
  KX2_ASSERT(at != list.end());
  if (at != list.end()) list.erase(at);
}

void LinkInto(Window* parent, Window* window, Window* after) {
  // The tree stays a tree: SetParent refuses a parent inside the window.
  KX2_ASSERT(parent && !IsWithin(parent, window));
  window->parent = parent;
  auto& list = parent->children;
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
  const bool topLevel = !parent->parent;
  const bool topmost = topLevel && (window->exStyle & WS_EX_TOPMOST);
  // Top-level windows keep the topmost ones in a band above the rest.
  auto bandBegin = list.begin();
  auto bandEnd = list.end();
  if (topLevel) {
    auto firstPlain = std::find_if(list.begin(), list.end(), [](Window* w) { return !(w->exStyle & WS_EX_TOPMOST); });
    if (topmost)
      bandEnd = firstPlain;
    else
      bandBegin = firstPlain;
  }
  auto at = bandBegin;
  if (after == reinterpret_cast<Window*>(1)) {
    at = bandEnd;
  } else if (after) {
    auto it = std::find(bandBegin, bandEnd, after);
    at = it == bandEnd ? bandBegin : it + 1;
  }
  list.insert(at, window);
}

void SetLastErrorInvalidWindow() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

}  // namespace kx2::user

KX2_EXPORT UINT Kx2LiveWindowCount() { return kx2::user::LiveCount(); }
