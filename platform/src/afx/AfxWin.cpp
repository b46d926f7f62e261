// The application's resource chain, message boxes, menus, bitmaps and toolbars.
#include <win/afx.h>

#include <kx2/ByteOrder.h>
#include <win/gdi.h>
#include <win/menu.h>
#include <win/resource.h>
#include <win/user.h>
#include <win/userres.h>

// Looks in the current resource module first, then in the instance module. If neither holds the
// resource, the resource handle is still returned, so the caller never gets a module chosen by
// lookup alone.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_hCurrentResourceHandle && FindResourceW(state->m_hCurrentResourceHandle, name, type))
    return state->m_hCurrentResourceHandle;
  // The inequality check skips a second lookup when both handles name the same module.
  if (state->m_hCurrentInstanceHandle && state->m_hCurrentInstanceHandle != state->m_hCurrentResourceHandle &&
      FindResourceW(state->m_hCurrentInstanceHandle, name, type))
    return state->m_hCurrentInstanceHandle;
  return state->m_hCurrentResourceHandle;
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
  // String resources sit in blocks of sixteen, so the block name is id / 16 + 1. For example, id
  // 37 gives (37 >> 4) + 1 = 3.
  return AfxFindResourceHandle(MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
}

// The help id parameter is unnamed and takes no part in showing the box.
int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  const AFX_MODULE_STATE* state = AfxGetModuleState();
  // A null application name becomes an empty caption, and a null text becomes empty text below.
  LPCWSTR caption = state->m_lpszCurrentAppName ? state->m_lpszCurrentAppName : u"";
  return MessageBoxW(AfxGetMainWnd(), text ? text : u"", caption, type);
}

int AfxMessageBox(UINT id, UINT type, UINT helpId) {
  CString text;
  text.LoadString(id);
  // A help id of -1 stands for the string id itself. It only reaches the overload above, which
  // does not use it.
  return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? id : helpId);
}

// ---- CMenu -------------------------------------------------------------------------------

CMenu::~CMenu() { DestroyMenu(); }

// A null handle is refused and any menu already held is kept. Otherwise the held menu is destroyed
// first, so the object owns at most one menu.
BOOL CMenu::Attach(HMENU menu) {
  if (!menu) return FALSE;
  DestroyMenu();
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach clears m_hMenu before the system call, so the object stops referring to the handle even
  // if destroying it fails.
  const BOOL done = ::DestroyMenu(Detach());
  return done;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }

// When LoadMenuW returns null, Attach returns FALSE and leaves any menu already held in place.
BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name)); }

BOOL CMenu::LoadMenuIndirect(const void* menuTemplate) { return Attach(::LoadMenuIndirectW(menuTemplate)); }

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }

UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }

UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }

// The first call asks for the length without the terminator, and the second fills a buffer one
// longer. ReleaseBuffer then trims to the count actually copied, so "Open" gives length 4, a
// buffer of 5 and copied 4.
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  const int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
  const int copied = ::GetMenuStringW(m_hMenu, id, text.GetBuffer(length + 1), length + 1, flags);
  text.ReleaseBuffer(copied);
  return copied;
}

// ---- Bitmaps -------------------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

// This follows the same ownership rule as CMenu::Attach: null is refused, and a held object is
// deleted before the new one is taken.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  DeleteObject();
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs before DeleteObject, so the member is cleared even if deletion fails.
  return ::DeleteObject(Detach());
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEW(id)); }

// The bitmap is found through the same module chain as menus and toolbars.
BOOL CBitmap::LoadBitmap(LPCWSTR name) { return Attach(::LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name)); }

// GetObjectW returns the number of bytes it wrote into bitmap, and 0 on failure.
int CBitmap::GetBitmap(BITMAP* bitmap) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), bitmap); }

// ---- Toolbars ------------------------------------------------------------------------------

CToolBar::~CToolBar() {
  // The toolbar holds its bitmap as a raw handle in bitmap_ and deletes it itself.
  if (bitmap_) ::DeleteObject(bitmap_);
}

BOOL CToolBar::LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCEW(id)); }

// The resource is read as little-endian 16-bit words. Word 0 must be 1, words 1 and 2 go into
// size_, and word 3 is the button count. Each button id follows from word 4 on.
BOOL CToolBar::LoadToolBar(LPCWSTR name) {
  HINSTANCE module = AfxFindResourceHandle(name, RT_TOOLBAR);
  HRSRC found = FindResourceW(module, name, RT_TOOLBAR);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = data ? SizeofResource(module, found) : 0;
  auto word = [&](size_t i) { return kx2::LoadLe16(data + 2 * i); };
  // The 8-byte header is checked before word(3) is read, and each id adds 2 bytes. With 5 buttons,
  // the resource must be at least 8 + 10 = 18 bytes.
  if (!data || size < 8 || word(0) != 1 || size < 8u + 2u * word(3)) return FALSE;
  // The bitmap is loaded before any member changes, so a failure leaves the old bitmap, size and
  // buttons intact.
  HBITMAP bitmap = ::LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name);
  if (!bitmap) return FALSE;
  // The old bitmap is deleted only once its replacement exists.
  if (bitmap_) ::DeleteObject(bitmap_);
  bitmap_ = bitmap;
  size_ = {word(1), word(2)};
  buttons_.clear();
  for (size_t i = 0; i < word(3); ++i) buttons_.push_back(word(4 + i));
  return TRUE;
}

UINT CToolBar::GetItemID(int index) const {
  // Any out-of-range index, negatives included, gives 0.
  return index >= 0 && static_cast<size_t>(index) < buttons_.size() ? buttons_[static_cast<size_t>(index)] : 0;
}
