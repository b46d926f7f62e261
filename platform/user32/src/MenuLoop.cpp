// The menu loop's run: starting, the modal message loop, the message filter, ending and
// delivering the command, and the three ways in (a tracked pop-up, the menu keys, a click
// on the menu bar).
#include "MenuLoop.h"

#include <algorithm>
#include <utility>

#include "ClassicFrame.h"
#include "MenuBar.h"
#include "MenuPlacement.h"
#include "MenuWindow.h"
#include "kx2/Assert.h"
#include "win/mmsystem.h"

namespace kx2::user32 {
namespace {

// This is the innermost run on this thread. Each MenuLoop saves the previous value in outer_ when
// it is constructed and restores it when it is destroyed, so nested runs form a stack.
thread_local MenuLoop* t_active = nullptr;

// Presses are the messages the loop leaves queued while filtering. A press that dismisses the menu
// can then still reach the window under the pointer after the run.
bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
         message == WM_NCRBUTTONDOWN;
}

POINT Cursor() {
  POINT pt{};
  GetCursorPos(&pt);
  return pt;
}

// SND_NODEFAULT keeps silence when the alias has no sound assigned. SND_ASYNC returns at once, so
// the menu is not held up.
void PlayMenuSound(LPCWSTR alias) { PlaySoundW(alias, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT); }

}  // namespace

// ---- Levels ----------------------------------------------------------------------------------

MenuLevel::~MenuLevel() {
  // Only pop-up levels own their window. A bar level's hwnd is the owner, which must not be
  // destroyed here.
  if (!bar && hwnd) {
    DetachMenuWindow(hwnd);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
}

int MenuLevel::Count() const {
  // The window menu on the caption behaves as a bar of one item.
  if (bar && system) return 1;
  const int n = menu ? GetMenuItemCount(menu) : 0;
  // GetMenuItemCount returns -1 for an invalid menu, and clamping keeps Count at zero or above.
  return std::max(n, 0);
}

MenuItemFacts MenuLevel::Item(int index) const {
  if (bar && system) {
    // The window menu on the caption icon: one item whose sub-menu is the whole menu.
    MenuItemFacts facts;
    facts.exists = index == 0;
    facts.submenu = index == 0 ? menu : nullptr;
    return facts;
  }
  return ReadMenuItem(menu, index);
}

std::vector<RECT> MenuLevel::ScreenItems() const {
  std::vector<RECT> items;
  RECT window{};
  // When the window is gone no rectangles are returned, so ItemAt finds nothing.
  if (!GetWindowRect(hwnd, &window)) return items;
  if (bar) {
    // A bar's rectangles come from the frame layout. A minimised window's whole rectangle stands
    // for the caption icon.
    const FrameLayout frame = LayoutFrame(owner);
    if (system) {
      items.push_back(IsIconic(owner) ? frame.window : frame.sysMenu);
    } else {
      items = LayoutMenuBarItems(owner, frame.menuBar);
    }
  } else {
    items = layout.items;
  }
  // A right-to-left pop-up is mirrored: its item rectangles count from the right.
  const bool mirrored = !bar && (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  for (RECT& r : items) {
    if (mirrored)
      r = RECT{window.right - r.right, window.top + r.top, window.right - r.left, window.top + r.bottom};
    else
      OffsetRect(&r, window.left, window.top);
  }
  return items;
}

int MenuLevel::ItemAt(POINT screen) const {
  const std::vector<RECT> items = ScreenItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (PtInRect(&items[i], screen)) return static_cast<int>(i);
  // Returns -1 when no item rectangle contains the point.
  return -1;
}

// ---- The run ---------------------------------------------------------------------------------

MenuLoop::MenuLoop(HWND owner) : owner_(owner), outer_(t_active) {
  // The system's window menu reports its selected item highlighted.
  hiliteSystemMenu_ = true;
  UINT delay = 0;
  // If the query fails, showDelay_ keeps its initial value.
  if (SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) showDelay_ = delay;
  // The loop registers before anything is attached, so Active() returns it during setup, and
  // outer_ already holds the run it nests in.
  t_active = this;
}

MenuLoop::~MenuLoop() {
  t_active = outer_;
  // Only a real menu bar had its highlight set. Clearing it and repainting the non-client area
  // removes the selected look after the run.
  if (root_ && root_->bar && !root_->system && IsWindow(owner_)) {
    SetMenuBarHighlight(owner_, -1);
    SendMessageW(owner_, WM_NCPAINT, 1, 0);
  }
}

MenuLoop* MenuLoop::Active() { return t_active; }

bool MenuLoop::Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Returns false without sending once the owner has been destroyed, and then leaves *result
  // untouched.
  if (!IsWindow(owner_)) return false;
  const LRESULT answer = SendMessageW(owner_, message, wParam, lParam);
  if (result) *result = answer;
  return true;
}

void MenuLoop::Attach(std::unique_ptr<MenuLevel> root) {
  // A run takes one root, before it starts.
  KX2_ASSERT(root && !root_ && !started_);
  root_ = std::move(root);
  // Records whether the left button is already held, so that a release belonging to the opening
  // click can be recognised.
  buttonDown_ = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  root_->dropDown = false;
  // wParam says whether TrackPopupMenu started the loop (TRUE) or the menu bar did.
  if (!noNotify_) Send(WM_ENTERMENULOOP, root_->bar ? FALSE : TRUE, 0);
}

std::unique_ptr<MenuLevel> MenuLoop::MakeSystemBar(HMENU systemMenu) {
  auto level = std::make_unique<MenuLevel>(this, owner_);
  // The level's hwnd is the owner, so the destructor leaves it alone, as it does for any bar.
  level->bar = level->system = true;
  level->menu = systemMenu;
  level->hwnd = owner_;
  return level;
}

void MenuLoop::Start(bool keyboard) {
  // Started once, by the caller that attached its root or by the loop itself when it begins.
  KX2_ASSERT(root_ && !started_);
  keyboard_ = keyboard;
  started_ = true;
  root_->reclick = root_->closePending = false;
  // The capture routes mouse input to the owner during the run. captureWindow_ records it, so
  // RunLoop stops when another window takes the capture.
  SetCapture(owner_);
  captureWindow_ = owner_;
  Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(owner_), HTCAPTION);
  // A real menu bar gets the window menu as its alternate root, so a click on the caption icon can
  // swap it in. SC_CLOSE becomes the window menu's default item.
  if (root_->bar && !root_->system && (GetWindowLongW(owner_, GWL_STYLE) & WS_SYSMENU)) {
    if (HMENU systemMenu = GetSystemMenu(owner_, FALSE)) {
      SetMenuDefaultItem(systemMenu, SC_CLOSE, FALSE);
      alternate_ = MakeSystemBar(systemMenu);
    }
  }
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE;
  // With MNS_NOTIFYBYPOS on the root menu, Execute sends WM_MENUCOMMAND with the position and the
  // menu instead of WM_COMMAND with the id.
  notifyByPosition_ = GetMenuInfo(root_->menu, &info) && (info.dwStyle & MNS_NOTIFYBYPOS);
  if (!noNotify_) Send(WM_INITMENU, reinterpret_cast<WPARAM>(root_->menu), 0);
}

bool MenuLoop::AttachMenuBar() {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(owner_, GWL_STYLE));
  // A child window is never given a bar here, so only its window menu can serve.
  HMENU menu = (style & WS_CHILD) ? nullptr : GetMenu(owner_);
  std::unique_ptr<MenuLevel> root;
  // A bar with no items counts as none, and the code falls back to the window menu.
  if (menu && GetMenuItemCount(menu) > 0) {
    root = std::make_unique<MenuLevel>(this, owner_);
    root->bar = true;
    root->menu = menu;
    root->hwnd = owner_;
  } else if (style & WS_SYSMENU) {
    // No bar: the window menu on the caption icon stands in for it.
    HMENU systemMenu = GetSystemMenu(owner_, FALSE);
    if (!systemMenu) return false;
    SetMenuDefaultItem(systemMenu, SC_CLOSE, FALSE);
    root = MakeSystemBar(systemMenu);
  } else {
    return false;
  }
  Attach(std::move(root));
  return true;
}

void MenuLoop::KeyMenu(WCHAR ch) {
  // While a button is held the mouse owns the run, so a menu key does nothing and does not even
  // start the loop.
  if (buttonDown_) return;
  Start(true);
  const bool child = (GetWindowLongW(owner_, GWL_STYLE) & WS_CHILD) != 0;
  // Alt or F10 alone selects the item NextItem finds forward from -1, without opening a sub-menu.
  if (ch == 0) {
    Select(root_.get(), NextItem(root_.get(), -1, true, false));
  } else if (ch == u' ' || (ch == u'-' && child)) {
    if (!alternate_ && !root_->system) {
      EndMenu();
    } else {
      CloseSubmenus(root_.get());
      if (!root_->system) SwapRoots();
      Select(root_.get(), 0);
      OpenSubmenu(root_.get());
      root_->reclick = false;
    }
  } else {
    // The window menu standing in for a bar has no mnemonics of its own: the owner is
    // asked about the letter (WM_MENUCHAR with MF_SYSMENU).
    OnChar(root_.get(), ch);
    // A letter that selects nothing ends the run, and RunLoop then returns at once because ending_
    // is set.
    if (root_ && root_->selected < 0) EndMenu();
  }
  RunLoop(false);
}

void MenuLoop::MouseMenu() { RunLoop(true); }

UINT_PTR MenuLoop::Track(HMENU menu, UINT flags, int x, int y, const RECT* exclude) {
  // Returns 0 without any notification when the owner or the menu is invalid, or when the menu has
  // no items.
  if (!IsWindow(owner_) || !IsMenu(menu) || GetMenuItemCount(menu) <= 0) return 0;
  // The state of the button named by the flags is sampled before the pop-up is shown. It decides
  // whether the first release outside the menu is forgiven.
  const bool wasDown = (GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
  auto popup = std::make_unique<MenuLevel>(this, owner_);
  popup->hwnd = CreateMenuWindow(owner_, popup.get());
  if (!popup->hwnd) return 0;
  popup->menu = menu;
  popup->system = (flags & TPM_SYSTEMMENU) != 0;
  returnCommand_ = (flags & TPM_RETURNCMD) != 0;
  rightButton_ = (flags & TPM_RIGHTBUTTON) != 0;
  noNotify_ = (flags & TPM_NONOTIFY) != 0;
  Attach(std::move(popup));
  Start(false);
  MenuLevel* root = root_.get();
  ignoreFirstUp_ = wasDown;
  // A high word of 1 in lParam marks the window menu, as TPM_SYSTEMMENU requested.
  if (!noNotify_) Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), root->system ? 0x10000 : 0);
  root->notified = true;
  root->layout = LayoutPopupMenu(owner_, menu);
  const SIZE size = root->layout.size;
  UINT align = flags;
  // In a right-to-left owner, left and right alignment swap, so TPM_LEFTALIGN (0) becomes
  // TPM_RIGHTALIGN. Centred alignment is unchanged.
  if ((GetWindowLongW(owner_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) && !(align & TPM_CENTERALIGN)) align ^= TPM_RIGHTALIGN;
  POINT at{x, y};
  // Example: x is 500 and the menu is 200 pixels wide. TPM_RIGHTALIGN puts the left edge at 300,
  // and TPM_CENTERALIGN puts it at 400.
  if (align & TPM_RIGHTALIGN) {
    at.x -= size.cx;
    root->droppedLeft = true;
  } else if (align & TPM_CENTERALIGN) {
    at.x -= size.cx / 2;
  }
  if (align & TPM_BOTTOMALIGN)
    at.y -= size.cy;
  else if (align & TPM_VCENTERALIGN)
    at.y -= size.cy / 2;
  bool left = false;
  // The placement may move the point. It reports through left whether the menu went leftwards, and
  // ShowSubmenu later passes droppedLeft on to sub-menu placement.
  at = PlaceTrackedPopup(at, size, align, exclude, &left);
  root->droppedLeft = root->droppedLeft || left;
  PlayMenuSound(u"MenuPopup");
  ShowPopup(root, at);
  // Replaces the left-button state that Attach recorded, so with TPM_RIGHTBUTTON a held right
  // button counts.
  buttonDown_ = wasDown;
  RunLoop(false);
  // After the run, sub-menus close and WM_UNINITMENUPOPUP is sent while the root's window still
  // exists.
  CloseSubmenus(root);
  if (root->notified && !noNotify_)
    Send(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), root->system ? MF_SYSMENU << 16 : 0);
  DetachMenuWindow(root->hwnd);
  if (IsWindow(root->hwnd)) DestroyWindow(root->hwnd);
  // Without TPM_RETURNCMD, 1 only says the menu was shown, and EndMenu has already delivered any
  // command. With TPM_RETURNCMD, the value is whatever EndMenu recorded, which is 0 on a
  // dismissal.
  return returnCommand_ ? resultCommand_ : 1;
}

bool MenuLoop::ShowPopup(MenuLevel* popup, POINT at) {
  // HWND_TOPMOST puts the menu above other windows, and SWP_NOACTIVATE leaves the activation with
  // the owner.
  return SetWindowPos(popup->hwnd, HWND_TOPMOST, at.x, at.y, popup->layout.size.cx, popup->layout.size.cy,
                      SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE) != FALSE;
}

void MenuLoop::RunLoop(bool mousePress) {
  // A run ended before its loop began (a letter no item answers) has nothing to wait for.
  if (ending_) return;
  // Each run loops once, as the innermost run of its thread.
  KX2_ASSERT(!inLoop_ && t_active == this);
  inLoop_ = true;
  ending_ = false;
  bool idleAllowed = true, quit = false;
  WPARAM quitCode = 0;
  // A run entered through MouseMenu without Start is started here as a mouse run.
  if (!started_) Start(false);
  if (mousePress && root_ && root_->bar) {
    // The click that opened the run has been retrieved already: take it as arrived.
    MSG press{owner_, WM_LBUTTONDOWN, 0, 0, 0, Cursor()};
    FilterMessage(press, false);
  }
  // The run also stops if another window takes the capture or the owner is destroyed.
  while (inLoop_ && root_ && GetCapture() == captureWindow_ && IsWindow(owner_)) {
    // Levels retired by the previous message's handlers are freed here, once no handler can still
    // be using them.
    retired_.clear();
    if (endRequested_) {
      EndMenu();
      break;
    }
    MSG msg{};
    // Peeking without removing lets presses be inspected and left in the queue.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // WM_ENTERIDLE is sent once per idle stretch. Only a message other than a timer or paint
      // arms it again.
      if (idleAllowed && !noNotify_) {
        MenuLevel* deepest = Of(Deepest());
        Send(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(deepest ? deepest->hwnd : owner_));
      }
      idleAllowed = false;
      WaitMessage();
      continue;
    }
    // The quit is removed here and re-posted after the capture has been handed back.
    if (msg.message == WM_QUIT) {
      // The run ends and the quit stays for the loop outside it.
      PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    const bool queued = IsPress(msg.message);
    // Every message except a press is taken off the queue before filtering.
    if (!queued) PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
    if (msg.message != WM_TIMER && msg.message != WM_PAINT) idleAllowed = true;
    const bool consumed = FilterMessage(msg, queued);
    // A press left in the queue is never dispatched here: the window under the pointer
    // gets it once, after the run.
    if (!consumed && !queued) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A press the run survived was meant for the menu, so it is removed. A press that ended the
    // run stays queued for the window under the pointer.
    if (queued && inLoop_) RemovePress(msg, true);
  }
  inLoop_ = false;
  const HWND held = captureWindow_;
  captureWindow_ = nullptr;
  EndMenu();
  // The capture is touched only if this run still holds it; a capture another window took is left
  // alone.
  if (GetCapture() == held) {
    // A run inside another hands the capture back to it.
    if (outer_ && outer_->captureWindow_ && IsWindow(outer_->captureWindow_))
      SetCapture(outer_->captureWindow_);
    else
      ReleaseCapture();
  }
  retired_.clear();
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void MenuLoop::RemovePress(const MSG& msg, bool queued) {
  if (!queued) return;
  MSG head{};
  // The head is removed only if its time and point match. A newer press of the same kind is
  // therefore not lost.
  if (PeekMessageW(&head, nullptr, msg.message, msg.message, PM_NOREMOVE) && head.time == msg.time &&
      head.pt.x == msg.pt.x && head.pt.y == msg.pt.y)
    PeekMessageW(&head, nullptr, msg.message, msg.message, PM_REMOVE);
}

bool MenuLoop::FilterMessage(const MSG& msg, bool queued) {
  // The live cursor position is used rather than msg.pt, including for the synthetic press
  // MouseMenu injects.
  const POINT cursor = Cursor();
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      MouseMove(cursor);
      return true;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      return OnLeftButtonDown(msg, queued, cursor);
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      return OnRightButtonDown(msg, queued, cursor);
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: {
      const Hit hit = HitTest(cursor);
      if (!hit.level)
        EndMenu();
      else
        DoubleClick(hit.level, hit.index);
      return true;
    }
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      // A right release is ignored unless TPM_RIGHTBUTTON made the right button choose.
      if (!rightButton_) return true;
      [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      return OnButtonUp(cursor);
    case WM_SYSKEYUP:
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnKeyDown(msg);
    case WM_KEYUP:
      // Key releases are translated but never dispatched, so the owner sees none during the run.
      TranslateMessage(&msg);
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(Deepest(), static_cast<WCHAR>(msg.wParam));
      return true;
    case WM_TIMER:
      return OnTimer(msg);
    default:
      // Anything not handled here is translated and dispatched by RunLoop.
      return false;
  }
}

bool MenuLoop::OnLeftButtonDown(const MSG& msg, bool queued, POINT cursor) {
  keyboard_ = false;
  Hit hit = HitTest(cursor);
  if (!hit.level) {
    EndMenu();  // the press stays queued for the window under the pointer
    return true;
  }
  // A click on the window menu's icon while the bar is root makes the window menu the root before
  // the click is handled.
  if (hit.level == alternate_.get()) {
    SwapRoots();
    hit.level = root_.get();
  }
  Click(hit.level, hit.index, true);
  RemovePress(msg, queued);
  return true;
}

bool MenuLoop::OnRightButtonDown(const MSG& msg, bool queued, POINT cursor) {
  if (!rightButton_) keyboard_ = false;
  const Hit hit = HitTest(cursor);
  if (!hit.level) {
    EndMenu();
    return true;
  }
  // With TPM_RIGHTBUTTON a right press on the menu goes to DoubleClick. Otherwise it is only
  // swallowed, or it dismisses the menu when it lands outside.
  if (rightButton_) DoubleClick(hit.level, hit.index);
  RemovePress(msg, queued);
  return true;
}

// The left button's release, or the right one's where the right button chooses.
bool MenuLoop::OnButtonUp(POINT cursor) {
  // A release with no recorded press, such as during a key-started run, is swallowed.
  if (!buttonDown_) return true;
  const Hit hit = HitTest(cursor);
  if (!hit.level) {
    // Outside the menu, a tracked pop-up forgives the first release of its opening click once. Any
    // later release, or any release in a bar run, dismisses the menu.
    if (root_->bar || !ignoreFirstUp_) {
      EndMenu();
    } else {
      ignoreFirstUp_ = false;
    }
  } else {
    ignoreFirstUp_ = false;
    ButtonUp(hit.level, hit.index);
  }
  buttonDown_ = false;
  return true;
}

bool MenuLoop::OnKeyDown(const MSG& msg) {
  if (buttonDown_) return true;
  keyboard_ = true;
  switch (msg.wParam) {
    case VK_CANCEL:
    case VK_RETURN:
    case VK_MENU:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_F1:
    case VK_F10:
      OnKey(Deepest(), static_cast<UINT>(msg.wParam));
      return true;
    case VK_TAB:
      // Tab ends a bar run of a top-level... only while no sub-menu is open below the bar;
      // otherwise it is translated like other keys.
      if (root_->bar && !root_->child) {
        EndMenu();
        return true;
      }
      break;
    default:
      break;
  }
  // Other keys are translated, so their characters reach OnChar as mnemonics.
  TranslateMessage(&msg);
  return true;
}

// The timers that open and close submenus after a pause over an item.
bool MenuLoop::OnTimer(const MSG& msg) {
  MenuLevel* level = LevelOfWindow(msg.hwnd);
  // Timers of windows or ids that are not the menu's are dispatched normally.
  if (!level || (msg.wParam != kMenuOpenTimer && msg.wParam != kMenuCloseTimer)) return false;
  // A timer acts only while its level still records it as pending. A mismatch means it is stale,
  // and it is killed.
  if (msg.wParam == kMenuOpenTimer && level->openTimer == kMenuOpenTimer) {
    level->reclick = false;
    OpenSubmenu(level);
  } else if (msg.wParam == kMenuCloseTimer && level->closeTimer == kMenuCloseTimer) {
    level->reclick = false;
    CloseSubmenus(level);
  } else {
    KillTimer(msg.hwnd, msg.wParam);  // left over from a level that has gone
  }
  return true;
}

void MenuLoop::EndMenu(UINT message, WPARAM wParam, LPARAM lParam) {
  // A second call, for example from a handler of the notifications sent below, returns at once, so
  // each notification goes out once per run.
  if (ending_) return;
  ending_ = true;
  inLoop_ = false;
  buttonDown_ = false;
  if (root_) {
    CloseSubmenus(root_.get());
    root_->selected = -1;
    Redraw(root_.get());
  }
  if (captureWindow_ && GetCapture() == captureWindow_) {
    if (outer_ && outer_->captureWindow_ && IsWindow(outer_->captureWindow_))
      SetCapture(outer_->captureWindow_);
    else
      ReleaseCapture();
  }
  if (IsWindow(owner_)) {
    if (root_ && !root_->bar) {
      CloseSubmenus(root_.get());
      ShowWindow(root_->hwnd, SW_HIDE);
    }
    if (!noNotify_) {
      // MAKEWPARAM(0, 0xFFFF) with no menu reports that nothing is selected any more.
      Send(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      Send(WM_EXITMENULOOP, root_ && !root_->bar ? TRUE : FALSE, 0);
    }
    // Stored before delivery so that Track can return it; a dismissal stores 0.
    resultCommand_ = wParam;
  }
  if (!message) return;
  PlayMenuSound(u"MenuCommand");
  // With TPM_RETURNCMD the command goes back to Track's caller instead of the owner.
  if (returnCommand_ || !IsWindow(owner_)) return;
  if (message == WM_COMMAND) {
    // WM_COMMAND is posted, so the owner handles it after the run has unwound. The other commands
    // are sent.
    PostMessageW(owner_, message, wParam, lParam);
    return;
  }
  Send(message, wParam, lParam);
  if (message == WM_SYSCOMMAND && IsWindow(owner_)) Send(WM_NCPAINT, 1, 0);
}

void MenuLoop::Execute(HMENU menu, int position, bool system) {
  // A position out of range chooses nothing and leaves the run going.
  if (position < 0 || position >= GetMenuItemCount(menu)) return;
  // WM_COMMAND carries only the low word of the id.
  const UINT id = GetMenuItemID(menu, position);
  if (system)
    EndMenu(WM_SYSCOMMAND, id, 0);
  else if (notifyByPosition_)
    EndMenu(WM_MENUCOMMAND, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(menu));
  else
    EndMenu(WM_COMMAND, LOWORD(id), 0);
}

// ---- Hit testing -------------------------------------------------------------------------------

MenuLevel* MenuLoop::Other(const MenuLevel* level) const {
  // The root and the alternate form a pair, and any other level has no counterpart.
  if (level == root_.get()) return alternate_.get();
  if (level == alternate_.get()) return root_.get();
  return nullptr;
}

MenuLevel* MenuLoop::LevelOfWindow(HWND hwnd) const {
  // Walks each root's chain of open sub-menus through child.
  for (MenuLevel* top : {root_.get(), alternate_.get()})
    for (MenuLevel* level = top; level; level = Of(level->child))
      if (level->hwnd == hwnd) return level;
  return nullptr;
}

bool MenuLoop::ItemRect(HMENU menu, int index, RECT* out) const {
  for (MenuLevel* top : {root_.get(), alternate_.get()}) {
    for (MenuLevel* level = top; level; level = Of(level->child)) {
      // The caption-icon bar lists none of its menu's items, so it is skipped.
      if (level->menu != menu || (level->bar && level->system)) continue;
      const std::vector<RECT> items = level->ScreenItems();
      // The first level showing the menu decides: an index beyond its items fails without trying
      // the other levels.
      if (index < 0 || static_cast<size_t>(index) >= items.size()) return false;
      *out = items[static_cast<size_t>(index)];
      return true;
    }
  }
  return false;
}

MenuLoop::Hit MenuLoop::HitTest(POINT pt) const { return root_ ? HitLevel(pt, root_.get()) : Hit{}; }

MenuLoop::Hit MenuLoop::HitLevel(POINT pt, MenuLevel* level) const {
  // Deeper levels are tested first, so the deepest pop-up under the point wins over its ancestors.
  if (level->child) {
    const Hit inner = HitLevel(pt, Of(level->child));
    if (inner.level) return inner;
  }
  if (!level->bar) {
    RECT window{};
    // A point inside a pop-up but on no item gives the level with index -1. That still counts as a
    // hit, so the run is not dismissed.
    if (GetWindowRect(level->hwnd, &window) && PtInRect(&window, pt)) return Hit{level, level->ItemAt(pt)};
    return Hit{};
  }
  const Hit own = HitItems(pt, level);
  if (own.level) return own;
  MenuLevel* other = Other(level);
  // A miss on a bar tries its alternate, so the icon answers while the bar is root and the bar
  // answers while the icon is.
  return other ? HitItems(pt, other) : Hit{};
}

// A bar's own items: the window menu's only on a caption that shows its icon, the menu
// bar's only while the window is not minimised.
MenuLoop::Hit MenuLoop::HitItems(POINT pt, MenuLevel* level) const {
  if (level->system) {
    // When the window is minimised, its whole rectangle stands for the icon.
    if (IsIconic(owner_)) {
      RECT window{};
      GetWindowRect(owner_, &window);
      return PtInRect(&window, pt) ? Hit{level, 0} : Hit{};
    }
    const std::vector<RECT> items = level->ScreenItems();
    // A caption without an icon has an empty rectangle, which can never be hit.
    if (!items.empty() && items[0].right > items[0].left && PtInRect(&items[0], pt)) return Hit{level, 0};
    return Hit{};
  }
  // A minimised window's bar items never hit.
  if (IsIconic(owner_)) return Hit{};
  const int index = level->ItemAt(pt);
  return index >= 0 ? Hit{level, index} : Hit{};
}

}  // namespace kx2::user32
