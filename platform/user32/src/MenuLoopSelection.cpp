// What the shared menu navigation asks of the system's loop: the owner's notifications,
// drawing a level's selection again, hit tests, and making, showing and closing the
// "#32768" windows of its sub-menus.
#include <algorithm>
#include <utility>

#include "MenuBar.h"
#include "MenuLoop.h"
#include "MenuPlacement.h"
#include "MenuWindow.h"
#include "win/mmsystem.h"

namespace kx2::user32 {

// The facts drawing reads besides are left behind.
kx2::MenuNavItem MenuLevel::ItemFacts(int index) { return Item(index); }

bool MenuLoop::Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  return Send(message, wParam, lParam, answer);
}

void MenuLoop::Redraw(kx2::MenuNavLevel* level) {
  MenuLevel* m = Of(level);
  if (!m) return;
  if (m->bar) {
    if (m->system || !IsWindow(owner_)) return;  // the caption icon is not drawn selected
    SetMenuBarHighlight(owner_, m->selected);
    SendMessageW(owner_, WM_NCPAINT, 1, 0);
    return;
  }
  if (IsWindow(m->hwnd)) InvalidateRect(m->hwnd, nullptr, FALSE);
}

kx2::MenuNavLevel* MenuLoop::LevelAt(POINT pt, int* index) {
  const Hit hit = HitTest(pt);
  *index = hit.index;
  return hit.level;
}

kx2::MenuNavLevel* MenuLoop::NewPopup(HMENU menu) {
  auto popup = std::make_unique<MenuLevel>(this, owner_);
  popup->hwnd = CreateMenuWindow(owner_, popup.get());
  if (!popup->hwnd) return nullptr;
  popup->menu = menu;
  popups_.push_back(std::move(popup));
  return popups_.back().get();
}

void MenuLoop::ShowSubmenu(kx2::MenuNavLevel* parent, kx2::MenuNavLevel* popup, int index) {
  MenuLevel* m = Of(parent);
  MenuLevel* child = Of(popup);
  const std::vector<RECT> items = m->ScreenItems();
  const RECT anchor = static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : RECT{};
  UpdateWindow(owner_);
  child->layout = LayoutPopupMenu(owner_, child->menu);
  bool left = false;
  const POINT at = PlaceSubmenu(anchor, m->bar, m->droppedLeft, owner_, child->layout.size, &left);
  child->droppedLeft = left;
  PlaySoundW(u"MenuPopup", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
  ShowPopup(child, at);
}

// The window goes at once; the level itself at the next turn of the run.
void MenuLoop::ReleasePopup(kx2::MenuNavLevel* popup) {
  const auto owned = std::find_if(popups_.begin(), popups_.end(),
                                  [popup](const std::unique_ptr<MenuLevel>& p) { return p.get() == popup; });
  if (owned == popups_.end()) return;
  MenuLevel* level = owned->get();
  DetachMenuWindow(level->hwnd);
  if (IsWindow(level->hwnd)) DestroyWindow(level->hwnd);
  level->hwnd = nullptr;
  retired_.push_back(std::move(*owned));
  popups_.erase(owned);
}

void MenuLoop::Choose(HMENU menu, int position, const kx2::MenuNavLevel* m) { Execute(menu, position, m->system); }

}  // namespace kx2::user32
