// The image list functions: handles checked against the live lists, failures recorded in
// the thread's error record.
#include "ImageList.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "win/errors.h"

using comctl::Find;
using comctl::ImageList;

namespace {

// Shared path of every function that takes a list handle. The handle is looked up with Find inside
// kx2::Guard. An unknown handle records ERROR_INVALID_HANDLE and yields the caller's failure value
// without running the body. That value is also what each caller hands to Guard: -1 for indices,
// FALSE, a null icon, 0 for the count, CLR_NONE for colours.
template <class Result, class Body>
Result WithList(HIMAGELIST himl, Result failure, Body&& body) {
  return kx2::Guard(failure, [&]() -> Result {
    ImageList* list = Find(himl);
    if (!list) {
      SetLastError(ERROR_INVALID_HANDLE);
      return failure;
    }
    return body(*list);
  });
}

}  // namespace

// Both sides must be 1 to 0x4000. For example, cx 0 or cy 0x4001 records ERROR_INVALID_PARAMETER
// and returns null. The two unnamed counts are not used, and the handle returned is whatever
// Register gives the new list.
KX2_EXPORT HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  return kx2::Guard(static_cast<HIMAGELIST>(nullptr), [&]() -> HIMAGELIST {
    if (cx <= 0 || cy <= 0 || cx > 0x4000 || cy > 0x4000) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return comctl::Register(new ImageList(cx, cy, flags));
  });
}

KX2_EXPORT BOOL ImageList_Destroy(HIMAGELIST himl) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    ImageList* list = Find(himl);
    // The list is unregistered before it is deleted, so Find no longer returns it. A handle Find
    // knows but Unregister refuses is reported as invalid, and that list is kept.
    if (!list || !comctl::Unregister(himl)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    delete list;
    return TRUE;
  });
}

KX2_EXPORT int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  return WithList(himl, -1, [&](ImageList& l) { return l.AddStrip(hbmImage, hbmMask, -1, false); });
}

KX2_EXPORT int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return WithList(himl, -1, [&](ImageList& l) { return l.AddMasked(hbmImage, crMask); });
}

KX2_EXPORT BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
  return WithList(himl, FALSE, [&](ImageList& l) -> BOOL {
    // Only an existing index can be replaced: with 3 images, i 3 fails without calling AddStrip.
    // Success means AddStrip, told to replace, answered with that same index.
    if (i < 0 || i >= l.Count()) return FALSE;
    return l.AddStrip(hbmImage, hbmMask, i, true) == i;
  });
}

KX2_EXPORT int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  return WithList(himl, -1, [&](ImageList& l) { return l.PutIcon(i, hicon); });
}

KX2_EXPORT BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  return WithList(himl, FALSE, [&](ImageList& l) -> BOOL { return l.Remove(i); });
}

KX2_EXPORT HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
  return WithList(himl, static_cast<HICON>(nullptr), [&](ImageList& l) { return l.MakeIcon(i); });
}

KX2_EXPORT BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    // A missing pointer or a cbSize below the version 3 size records ERROR_INVALID_PARAMETER
    // before the handle is looked up.
    if (kx2::NotAPointer(p) || p->cbSize < IMAGELISTDRAWPARAMS_V3_SIZE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return WithList(p->himl, FALSE, [&](ImageList& l) -> BOOL { return l.Draw(*p); });
  });
}

KX2_EXPORT BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                 COLORREF rgbFg, UINT fStyle) {
  // Zero-initialised, so every member not set below is 0. dx and dy become cx and cy, and the
  // raster operation is a plain copy.
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = himl;
  p.i = i;
  p.hdcDst = hdcDst;
  p.x = x;
  p.y = y;
  p.cx = dx;
  p.cy = dy;
  p.rgbBk = rgbBk;
  p.rgbFg = rgbFg;
  p.fStyle = fStyle;
  p.dwRop = SRCCOPY;
  return ImageList_DrawIndirect(&p);
}

KX2_EXPORT BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  // Zero width and height, and both colours left as CLR_DEFAULT for the list's Draw to interpret.
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

KX2_EXPORT BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
  // The output pointer is checked before the handle, so a bad pointer fails even for a valid list.
  if (kx2::RejectNotAPointer(pImageInfo)) return FALSE;
  return WithList(himl, FALSE, [&](ImageList& l) -> BOOL { return l.Info(i, pImageInfo); });
}

KX2_EXPORT BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  if (kx2::RejectNotAPointer(cx) || kx2::RejectNotAPointer(cy)) return FALSE;
  return WithList(himl, FALSE, [&](ImageList& l) -> BOOL {
    *cx = l.Width();
    *cy = l.Height();
    return TRUE;
  });
}

KX2_EXPORT BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  return WithList(himl, FALSE, [&](ImageList& l) -> BOOL {
    // Same bounds as ImageList_Create, but an out-of-range size returns FALSE without recording an
    // error; only an unknown handle records one.
    if (cx <= 0 || cy <= 0 || cx > 0x4000 || cy > 0x4000) return FALSE;
    l.Resize(cx, cy);
    return TRUE;
  });
}

KX2_EXPORT int ImageList_GetImageCount(HIMAGELIST himl) {
  // An unknown handle answers 0, the same as an empty list; only the recorded error tells them
  // apart.
  return WithList(himl, 0, [&](ImageList& l) { return l.Count(); });
}

KX2_EXPORT COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  return WithList(himl, CLR_NONE, [&](ImageList& l) { return l.Background(); });
}

KX2_EXPORT COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  return WithList(himl, CLR_NONE, [&](ImageList& l) { return l.SetBackground(clrBk); });
}
