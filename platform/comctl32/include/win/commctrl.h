// The common controls library (libKx2ComCtl32.so): its version for now.
#pragma once

#include <cstddef>

#include "win/types.h"
#include "win/gdi.h"
#include "win/user.h"

// Filled by DllGetVersion. The caller sets cbSize first, and the other four fields come back
// holding the version and a DLLVER_PLATFORM_ value.
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
// Five DWORDs with no padding make 20 bytes, the size DllGetVersion checks cbSize against, so a
// field added or widened stops the build here.
static_assert(sizeof(DLLVERSIONINFO) == 20, "Win32 layout");
// Values for dwPlatformID.
#define DLLVER_PLATFORM_WINDOWS 0x00000001
#define DLLVER_PLATFORM_NT 0x00000002

// 6.10 unless KX2_COMCTL_VERSION names another ("5.82", "6"), read once per process.
// E_INVALIDARG for a null record or a cbSize below 20.
KX2_EXPORT HRESULT DllGetVersion(DLLVERSIONINFO* pdvi);

// ---- Registration ---------------------------------------------------------------------------
struct INITCOMMONCONTROLSEX {
  // dwSize is the record's size in bytes, and dwICC is a set of ICC_ bits naming the classes
  // wanted.
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
// ICC_WIN95_CLASSES (0xFF) covers the low eight bits: the six classes listed before it plus the
// unnamed 0x40 and 0x80. ICC_DATE_CLASSES (0x100) and ICC_STANDARD_CLASSES (0x4000) lie outside it
// and must be added separately.
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_DATE_CLASSES 0x00000100
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000
// The library registers every class it has when it loads; these only make sure of it.
KX2_EXPORT void InitCommonControls();
KX2_EXPORT BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ---- Colours --------------------------------------------------------------------------------
#define CLR_NONE 0xFFFFFFFFu
// Both lie outside the 0x00BBGGRR range of an RGB COLORREF, so neither can match a real colour:
// CLR_NONE sets all 32 bits, CLR_DEFAULT only the top byte.
#define CLR_DEFAULT 0xFF000000u

// ---- Image lists ----------------------------------------------------------------------------
struct _IMAGELIST;
// An opaque handle: _IMAGELIST is only declared here, so callers hold the pointer and pass it back
// unchanged.
typedef _IMAGELIST* HIMAGELIST;

// The low byte picks the colour depth (4, 8, 16, 24 or 32 bits, or ILC_COLORDDB's 0xFE). Every
// depth value keeps bit 0 clear, so ILC_MASK can share the byte; ILC_COLOR32 | ILC_MASK is 0x21.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
// Lies above the low byte, so it combines with any depth.
#define ILC_MIRROR 0x00002000

// fStyle bits for the draw calls. ILD_BLEND and ILD_SELECTED alias ILD_BLEND50, ILD_FOCUS aliases
// ILD_BLEND25, and ILD_OVERLAYMASK reserves bits 8 to 11.
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_BLEND ILD_BLEND50
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_OVERLAYMASK 0x00000F00

// Bits for IMAGELISTDRAWPARAMS.fState, which only a record long enough to reach fState carries.
#define ILS_NORMAL 0x00000000
#define ILS_GLOW 0x00000001
#define ILS_SHADOW 0x00000002
#define ILS_SATURATE 0x00000004
#define ILS_ALPHA 0x00000008

// The argument record of ImageList_DrawIndirect. cbSize is either sizeof this record or
// IMAGELISTDRAWPARAMS_V3_SIZE, the byte offset of fState.
struct IMAGELISTDRAWPARAMS {
  DWORD cbSize;
  HIMAGELIST himl;
  // i is the image's index in himl.
  int i;
  HDC hdcDst;
  int x;
  int y;
  int cx;  // 0: the list's image width
  int cy;
  int xBitmap;  // where in the image drawing starts
  int yBitmap;
  COLORREF rgbBk;  // CLR_DEFAULT: the list's background; CLR_NONE: none
  COLORREF rgbFg;  // the blend colour; CLR_DEFAULT: COLOR_HIGHLIGHT
  UINT fStyle;
  DWORD dwRop;  // with ILD_ROP
  // ILS_ bits.
  DWORD fState;
  DWORD Frame;  // the constant alpha with ILS_ALPHA
  COLORREF crEffect;
};
typedef IMAGELISTDRAWPARAMS* LPIMAGELISTDRAWPARAMS;
// A record ending at dwRop (the older size) is taken too, without states.
#define IMAGELISTDRAWPARAMS_V3_SIZE offsetof(IMAGELISTDRAWPARAMS, fState)

// Filled by ImageList_GetImageInfo for one image index.
struct IMAGEINFO {
  HBITMAP hbmImage;  // the list's own strip of images (one row); the list owns it
  HBITMAP hbmMask;   // 1-bit, set where transparent; null for a list without a mask
  // Unused1 and Unused2 only hold rcImage at its place in the layout.
  int Unused1;
  int Unused2;
  RECT rcImage;  // the image's place in the strip
};
typedef IMAGEINFO* LPIMAGEINFO;

// Images are kept with their alpha: a 32-bit list keeps a 32-bit image's alpha channel
// (an image whose alpha is all 0 counts as opaque), other lists keep the mask alone.
KX2_EXPORT HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
KX2_EXPORT BOOL ImageList_Destroy(HIMAGELIST himl);
// The bitmap holds as many images as its width has image widths; answers the first one's
// index, or -1.
KX2_EXPORT int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Pixels of the mask colour become transparent.
KX2_EXPORT int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
KX2_EXPORT BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// i = -1 appends; answers the index used or -1. The icon is fitted to the list's size.
KX2_EXPORT int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// Appending is ReplaceIcon with index -1.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// i = -1 removes every image.
KX2_EXPORT BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Emptying is Remove with index -1.
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
// A new icon the caller destroys, or null.
KX2_EXPORT HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
KX2_EXPORT BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
// Adds dx, dy, rgbBk and rgbFg to ImageList_Draw's arguments, the same quantities as
// IMAGELISTDRAWPARAMS's cx, cy, rgbBk and rgbFg.
KX2_EXPORT BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                 COLORREF rgbFg, UINT fStyle);
KX2_EXPORT BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* pimldp);
KX2_EXPORT BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
// cx and cy receive the list's image width and height.
KX2_EXPORT BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Changing the size empties the list.
KX2_EXPORT BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
KX2_EXPORT int ImageList_GetImageCount(HIMAGELIST himl);
KX2_EXPORT COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Answers the previous colour (CLR_NONE for a bad list).
KX2_EXPORT COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);

// ---- Common control messages ----------------------------------------------------------------
#define CCM_FIRST 0x2000
// The one shared message: PBM_SETBKCOLOR and SB_SETBKCOLOR both stand for this value, 0x2001.
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// ---- Progress bar ("msctls_progress32") -----------------------------------------------------
#define PROGRESS_CLASSW u"msctls_progress32"
// Progress bar styles, one bit each.
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBS_MARQUEE 0x08
#define PBS_SMOOTHREVERSE 0x10
#define PBM_SETRANGE (WM_USER + 1)    // lParam MAKELPARAM(low, high); answers the old range so
#define PBM_SETPOS (WM_USER + 2)      // answers the old position
#define PBM_DELTAPOS (WM_USER + 3)    // answers the old position
#define PBM_SETSTEP (WM_USER + 4)     // answers the old step
#define PBM_STEPIT (WM_USER + 5)      // past the high end it starts again from the low
// PBM_SETRANGE packs both ends into the 16-bit halves of lParam, so a range past 65535 needs
// PBM_SETRANGE32, which passes each end whole.
#define PBM_SETRANGE32 (WM_USER + 6)  // wParam low, lParam high
#define PBM_GETRANGE (WM_USER + 7)    // wParam TRUE: the low end, else the high; lParam PBRANGE*
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR
#define PBM_SETMARQUEE (WM_USER + 10)  // wParam on, lParam the interval in ms (0: 30)
#define PBM_GETSTEP (WM_USER + 13)
#define PBM_GETBKCOLOR (WM_USER + 14)
#define PBM_GETBARCOLOR (WM_USER + 15)
// These two messages carry one PBST_ value. The values are 1, 2 and 3, so they are states, not
// bits to combine.
#define PBM_SETSTATE (WM_USER + 16)
#define PBM_GETSTATE (WM_USER + 17)
#define PBST_NORMAL 0x0001
#define PBST_ERROR 0x0002
#define PBST_PAUSED 0x0003
// Filled by PBM_GETRANGE through lParam, with both ends at once.
struct PBRANGE {
  int iLow;
  int iHigh;
};
typedef PBRANGE* PPBRANGE;

// ---- Notifications and custom draw ----------------------------------------------------------
#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
// The values 9 to 11, 14, 15, 17 and 18 below NM_FIRST are not named here.
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define NM_TOOLTIPSCREATED (NM_FIRST - 19)

// The answer of an NM_CUSTOMDRAW handler is a set of these bits. CDRF_NOTIFYITEMDRAW and
// CDRF_NOTIFYSUBITEMDRAW share 0x20, so the two cannot be told apart.
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
// dwDrawStage holds one of stages 1 to 4, ORed with CDDS_ITEM or CDDS_SUBITEM for stages about one
// item: CDDS_ITEMPREPAINT is 0x10001.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
// Bits of NMCUSTOMDRAW.uItemState.
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100

// hdr comes first, so a notification received as an NMHDR* can be read as this record once
// hdr.code is NM_CUSTOMDRAW.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

// ---- Trackbar ("msctls_trackbar32") ---------------------------------------------------------
#define TRACKBAR_CLASSW u"msctls_trackbar32"
// Several styles are zero defaults (TBS_HORZ, TBS_BOTTOM, TBS_RIGHT), and TBS_TOP and TBS_LEFT
// share 0x0004, so that bit's meaning depends on TBS_VERT.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100
#define TBS_REVERSED 0x0200
#define TBS_DOWNISLEFT 0x0400
#define TBS_NOTIFYBEFOREMOVE 0x0800
#define TBS_TRANSPARENTBKGND 0x1000

// TBM_ messages start at WM_USER itself; WM_USER + 13 and + 31 are not named.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETPTICS (WM_USER + 14)  // the control's own array of the ticks between the ends
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)  // the ticks between the ends and the two end ticks
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)  // with TBS_AUTOTICKS: a tick every that many positions
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)
#define TBM_SETTOOLTIPS (WM_USER + 29)
#define TBM_GETTOOLTIPS (WM_USER + 30)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)

// Scroll codes with the values 0 to 8. They share the TB_ prefix with the toolbar messages below
// but are plain small numbers, not WM_USER offsets.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Part names with the values 1 to 3, not bits.
#define TBCD_TICS 0x0001
#define TBCD_THUMB 0x0002
#define TBCD_CHANNEL 0x0003

// ---- Tab control ("SysTabControl32") --------------------------------------------------------
#define WC_TABCONTROLW u"SysTabControl32"
// TCS_BOTTOM and TCS_RIGHT are the same bit, 0x0002. The zero styles (TCS_TABS, TCS_SINGLELINE,
// TCS_RIGHTJUSTIFY) hold when no bit is given.
#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

// The ANSI item messages sit at + 5 to + 7 and their UTF-16 forms at + 60 to + 62.
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE (TCM_FIRST + 42)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_DESELECTALL (TCM_FIRST + 50)
#define TCM_HIGHLIGHTITEM (TCM_FIRST + 51)
#define TCM_SETEXTENDEDSTYLE (TCM_FIRST + 52)
#define TCM_GETEXTENDEDSTYLE (TCM_FIRST + 53)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

// Mask bits naming which TCITEMW or TCITEMA fields a message reads or fills.
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
// Bits of dwState, which apply only where dwStateMask also has them.
#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

// The item record of TCM_GETITEMW, TCM_SETITEMW and TCM_INSERTITEMW; mask carries TCIF_ bits
// naming the fields in play.
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;  // the buffer's size in units, the terminator included
  int iImage;
  LPARAM lParam;
};
typedef TCITEMW* LPTCITEMW;
// The same with text in the ANSI code page.
struct TCITEMA {
  // Laid out field for field like TCITEMW; pszText holds single-byte text.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMA* LPTCITEMA;

// TCHT_ONITEM is the two ON bits together, 0x0006.
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
// TCM_HITTEST's record: pt is the point tested, and flags receives TCHT_ bits.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;

// So TCN_SELCHANGING is 0U - 552U.
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)  // a non-zero answer keeps the selection

// ---- Header ("SysHeader32") -----------------------------------------------------------------
#define WC_HEADERW u"SysHeader32"
// HDS_HORZ is the zero default; the rest are one bit each.
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080
#define HDS_FILTERBAR 0x0100
#define HDS_FLAT 0x0200

// Paired messages: ANSI insert, get and set are at + 1, + 3 and + 4, and their UTF-16 forms at +
// 10, + 11 and + 12.
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_SETHOTDIVIDER (HDM_FIRST + 19)
#define HDM_SETBITMAPMARGIN (HDM_FIRST + 20)
#define HDM_GETBITMAPMARGIN (HDM_FIRST + 21)

// HDI_HEIGHT equals HDI_WIDTH because both go through the single cxy field.
#define HDI_WIDTH 0x0001
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_DI_SETITEM 0x0040
#define HDI_ORDER 0x0080
#define HDI_FILTER 0x0100
#define HDI_STATE 0x0200

// HDF_JUSTIFYMASK covers the two low bits, which pick HDF_LEFT (0), HDF_RIGHT (1) or HDF_CENTER
// (2).
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

// The header item record. mask carries HDI_ bits naming the fields in play, cxy holds the width or
// height, and fmt holds HDF_ bits.
struct HDITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
};
typedef HDITEMW* LPHDITEMW;
// The same fields as HDITEMW, with single-byte text.
struct HDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
};
typedef HDITEMA* LPHDITEMA;

// HDM_LAYOUT's argument: two pointers to records the caller holds.
struct HDLAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
};
typedef HDLAYOUT* LPHDLAYOUT;

// HHT_ bits for HDHITTESTINFO.flags.
#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
#define HHT_ONFILTER 0x0010
#define HHT_ONFILTERBUTTON 0x0020
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800
// pt is the point tested; flags receives HHT_ bits and iItem the item index.
struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};
typedef HDHITTESTINFO* LPHDHITTESTINFO;

// The UTF-16 codes begin 20 below HDN_FIRST, so HDN_ITEMCHANGINGW is 0U - 320U.
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
// hdr comes first, as in every notification record here; pitem points at an HDITEMW.
struct NMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEMW* pitem;
};
typedef NMHEADERW* LPNMHEADERW;

// ---- Up-down ("msctls_updown32") ------------------------------------------------------------
#define UPDOWN_CLASSW u"msctls_updown32"
// Up-down styles, one bit each.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100
// The 16-bit limits, 32767 and -32767, that fit the halves of UDM_SETRANGE's lParam; wider ranges
// go through UDM_SETRANGE32.
#define UD_MAXVAL 0x7FFF
#define UD_MINVAL (-UD_MAXVAL)
// The upper end sits in the low word: a range of 0 to 100 is MAKELONG(100, 0), 0x00000064.
#define UDM_SETRANGE (WM_USER + 101)  // lParam MAKELONG(upper, lower)
#define UDM_GETRANGE (WM_USER + 102)  // MAKELONG(upper, lower)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)  // a non-zero high word: the buddy's text is no number
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)  // wParam lower, lParam upper
#define UDM_GETRANGE32 (WM_USER + 112)  // wParam int* lower, lParam int* upper
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)  // lParam BOOL* error
// One step of UDM_SETACCEL's array: nSec seconds, then the increment nInc.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
typedef UDACCEL* LPUDACCEL;
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)  // a non-zero answer refuses the change
// iPos and iDelta describe the pending change that UDN_DELTAPOS reports.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// ---- Status bar ("msctls_statusbar32") ------------------------------------------------------
#define STATUSCLASSNAMEW u"msctls_statusbar32"
// CCS_BOTTOM (3) is CCS_TOP | CCS_NOMOVEY, so telling top from bottom means comparing the low two
// bits, not testing one.
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L
// Status bar styles.
#define SBARS_SIZEGRIP 0x0100
#define SBARS_TOOLTIPS 0x0800
// The ANSI text messages sit at + 1 to + 3 and their UTF-16 forms at + 11 to + 13.
#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_SETTEXTW (WM_USER + 11)
#define SB_GETTEXTLENGTHW (WM_USER + 12)
#define SB_GETTEXTW (WM_USER + 13)  // no size travels: ask SB_GETTEXTLENGTHW first
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETICON (WM_USER + 15)
#define SB_GETICON (WM_USER + 20)
#define SB_SETBKCOLOR CCM_SETBKCOLOR
// 255 names the single part shown in simple mode.
#define SB_SIMPLEID 0x00FF
// These flags go in the high byte of the set-text wParam, above the part index in the low byte.
#define SBT_OWNERDRAW 0x1000
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
#define SBT_NOTABPARSING 0x0800

// ---- Toolbar ("ToolbarWindow32") ------------------------------------------------------------
#define TOOLBARCLASSNAMEW u"ToolbarWindow32"
// On this build the fields before dwData take 4 + 4 + 1 + 1 + 6 = 16 bytes, so bReserved keeps
// dwData 8-aligned and the record is 32 bytes, the size a caller passes with TB_BUTTONSTRUCTSIZE.
struct TBBUTTON {
  int iBitmap;  // an image index, or I_IMAGENONE
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;  // a string's index in the toolbar's pool, or its text
};
typedef TBBUTTON* LPTBBUTTON;
// -2, so it is distinct from the common -1.
#define I_IMAGENONE (-2)
// fsState bits.
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTATE_ELLIPSES 0x40
#define TBSTATE_MARKED 0x80
// fsStyle bits; BTNS_CHECKGROUP is 0x06.
#define BTNS_BUTTON 0x00
#define BTNS_SEP 0x01
#define BTNS_CHECK 0x02
#define BTNS_GROUP 0x04
#define BTNS_CHECKGROUP (BTNS_GROUP | BTNS_CHECK)
#define BTNS_DROPDOWN 0x08
#define BTNS_AUTOSIZE 0x10
#define BTNS_NOPREFIX 0x20
#define BTNS_SHOWTEXT 0x40
#define BTNS_WHOLEDROPDOWN 0x80
// The TBSTYLE_ names for button styles alias the BTNS_ bits in the low byte; the window styles
// start at 0x0100.
#define TBSTYLE_BUTTON BTNS_BUTTON
#define TBSTYLE_SEP BTNS_SEP
#define TBSTYLE_CHECK BTNS_CHECK
#define TBSTYLE_GROUP BTNS_GROUP
#define TBSTYLE_DROPDOWN BTNS_DROPDOWN
#define TBSTYLE_AUTOSIZE BTNS_AUTOSIZE
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_CUSTOMERASE 0x2000
#define TBSTYLE_REGISTERDROP 0x4000
#define TBSTYLE_TRANSPARENT 0x8000
// Extended styles go through TB_SETEXTENDEDSTYLE, not through the window style.
#define TBSTYLE_EX_DRAWDDARROWS 0x00000001
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008
#define TBSTYLE_EX_HIDECLIPPEDBUTTONS 0x00000010
#define TBSTYLE_EX_DOUBLEBUFFER 0x00000080

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_GETBUTTONTEXTA (WM_USER + 45)  // a null buffer answers the length
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETHOTIMAGELIST (WM_USER + 52)
#define TB_GETHOTIMAGELIST (WM_USER + 53)
#define TB_SETDISABLEDIMAGELIST (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST (WM_USER + 55)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_SETMAXTEXTROWS (WM_USER + 60)
#define TB_GETTEXTROWS (WM_USER + 61)
#define TB_INSERTBUTTONW (WM_USER + 67)
#define TB_ADDBUTTONSW (WM_USER + 68)
#define TB_HITTEST (WM_USER + 69)
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_SETHOTITEM (WM_USER + 72)
#define TB_GETBUTTONTEXTW (WM_USER + 75)  // a null buffer answers the length
#define TB_ADDSTRINGW (WM_USER + 77)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_GETPADDING (WM_USER + 86)
#define TB_SETPADDING (WM_USER + 87)

// These sit in the high word, above the CDRF_ bits they are combined with in one answer.
#define TBCDRF_NOEDGES 0x00010000
#define TBCDRF_HILITEHOTTRACK 0x00020000
#define TBCDRF_NOOFFSET 0x00040000
#define TBCDRF_NOMARK 0x00080000
#define TBCDRF_NOETCHEDEFFECT 0x00100000
#define TBCDRF_BLENDICON 0x00200000
#define TBCDRF_NOBACKGROUND 0x00400000
// nmcd comes first, so the NMCUSTOMDRAW part reads as it does in any custom draw notification.
struct NMTBCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  HBRUSH hbrMonoDither;
  HBRUSH hbrLines;
  HPEN hpenLines;
  COLORREF clrText;
  COLORREF clrMark;
  COLORREF clrTextHighlight;
  COLORREF clrBtnFace;
  COLORREF clrBtnHighlight;
  COLORREF clrHighlightHotTrack;
  RECT rcText;
  int nStringBkMode;
  int nHLStringBkMode;
  int iListGap;
};
typedef NMTBCUSTOMDRAW* LPNMTBCUSTOMDRAW;

// TBN_DROPDOWN is 0U - 710U.
#define TBN_FIRST (0U - 700U)
#define TBN_DROPDOWN (TBN_FIRST - 10)
#define TBN_HOTITEMCHANGE (TBN_FIRST - 13)
// Answers to TBN_DROPDOWN.
#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
// iItem and tbButton name the button; cchText and pszText carry its text.
struct NMTOOLBARW {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPWSTR pszText;
  RECT rcButton;
};
typedef NMTOOLBARW* LPNMTOOLBARW;

// ---- Month calendar ("SysMonthCal32") -------------------------------------------------------
#define MONTHCAL_CLASSW u"SysMonthCal32"
// Month calendar styles, one bit each.
#define MCS_DAYSTATE 0x0001
#define MCS_MULTISELECT 0x0002
#define MCS_WEEKNUMBERS 0x0004
#define MCS_NOTODAYCIRCLE 0x0008
#define MCS_NOTODAY 0x0010
// MCM_FIRST, DTM_FIRST and LVM_FIRST are all 0x1000, so MCM_GETCURSEL and LVM_SETBKCOLOR are both
// 0x1001; a message means what the receiving window's class makes of it.
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_SETCOLOR (MCM_FIRST + 10)  // answers the previous colour, or -1
#define MCM_GETCOLOR (MCM_FIRST + 11)
#define MCM_SETTODAY (MCM_FIRST + 12)
#define MCM_GETTODAY (MCM_FIRST + 13)
#define MCM_HITTEST (MCM_FIRST + 14)
#define MCM_SETFIRSTDAYOFWEEK (MCM_FIRST + 15)
#define MCM_GETFIRSTDAYOFWEEK (MCM_FIRST + 16)
// Indices 0 to 5 for MCM_SETCOLOR's wParam.
#define MCSC_BACKGROUND 0
#define MCSC_TEXT 1
#define MCSC_TITLEBK 2
#define MCSC_TITLETEXT 3
#define MCSC_MONTHBK 4
#define MCSC_TRAILINGTEXT 5
// MCN_SELCHANGE is 0U - 749U.
#define MCN_FIRST (0U - 746U)
#define MCN_SELECT (MCN_FIRST)
#define MCN_GETDAYSTATE (MCN_FIRST - 1)
#define MCN_SELCHANGE (MCN_FIRST - 3)
// The range runs from stSelStart to stSelEnd; NMSELECT is this same type.
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};
typedef NMSELCHANGE* LPNMSELCHANGE;
typedef NMSELCHANGE NMSELECT;
// The high word names the area (title 1, calendar 2, today link 3), bits 24 and 25 mark next or
// previous, and the low word the part: MCHT_TITLEBTNNEXT is 0x01010003.
#define MCHT_TITLE 0x00010000
#define MCHT_CALENDAR 0x00020000
#define MCHT_TODAYLINK 0x00030000
#define MCHT_NEXT 0x01000000
#define MCHT_PREV 0x02000000
#define MCHT_NOWHERE 0x00000000
#define MCHT_CALENDARDATE (MCHT_CALENDAR | 0x0001)
#define MCHT_CALENDARDAY (MCHT_CALENDAR | 0x0002)
#define MCHT_TITLEBTNNEXT (MCHT_TITLE | MCHT_NEXT | 0x0003)
#define MCHT_TITLEBTNPREV (MCHT_TITLE | MCHT_PREV | 0x0003)
// cbSize is set by the caller to the record's size.
struct MCHITTESTINFO {
  UINT cbSize;
  POINT pt;
  UINT uHit;
  SYSTEMTIME st;
};
typedef MCHITTESTINFO* PMCHITTESTINFO;

// ---- Date-time picker ("SysDateTimePick32") -------------------------------------------------
#define DATETIMEPICK_CLASSW u"SysDateTimePick32"
// DTS_TIMEFORMAT (0x9) contains the DTS_UPDOWN bit (0x1), so a style with the time format also
// tests true for DTS_UPDOWN.
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_TIMEFORMAT 0x0009
#define DTS_APPCANPARSE 0x0010
#define DTS_RIGHTALIGN 0x0020
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)  // GDT_VALID with the date, GDT_NONE when unchecked
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_SETMCCOLOR (DTM_FIRST + 6)
#define DTM_GETMCCOLOR (DTM_FIRST + 7)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)  // the dropped calendar, or null
#define DTM_SETMCFONT (DTM_FIRST + 9)
#define DTM_GETMCFONT (DTM_FIRST + 10)
// Answers of DTM_GETSYSTEMTIME.
#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1
#define DTN_FIRST2 (0U - 753U)
#define DTN_CLOSEUP (DTN_FIRST2)
#define DTN_DROPDOWN (DTN_FIRST2 - 1)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)
// dwFlags holds GDT_VALID or GDT_NONE; st holds the date when it is valid.
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};
typedef NMDATETIMECHANGE* LPNMDATETIMECHANGE;

// ---- Tooltips ("tooltips_class32") ----------------------------------------------------------
#define TOOLTIPS_CLASSW u"tooltips_class32"
// TTS_ names window styles, and TTF_ names bits of TTTOOLINFOW.uFlags.
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
// An all-ones pointer that cannot be real text; given as lpszText, it asks for the text through
// TTN_GETDISPINFOW.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<INT_PTR>(-1)))
// This build's record: 72 bytes (pointers are 8), not the 32-bit 44. Records ending before
// lParam (56 bytes) or lpReserved (64) are taken too.
struct TTTOOLINFOW {
  // cbSize tells the control which of the three record lengths it was handed.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
typedef TTTOOLINFOW* LPTTTOOLINFOW;
// offsetof ties the two older sizes to the fields, so they follow any change in the record.
#define TTTOOLINFOW_V1_SIZE offsetof(TTTOOLINFOW, lParam)
#define TTTOOLINFOW_V2_SIZE offsetof(TTTOOLINFOW, lpReserved)
// The UTF-16 forms start at WM_USER + 50.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
// Indices picking which delay TTM_SETDELAYTIME and TTM_GETDELAYTIME address.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTN_FIRST (0U - 520U)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
// szText is an 80-unit buffer inside the record itself; lpszText may point at it or elsewhere.
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFOW* LPNMTTDISPINFOW;

// ---- List view ("SysListView32") ------------------------------------------------------------
#define WC_LISTVIEWW u"SysListView32"
// The view lives in the low two bits: style & LVS_TYPEMASK equals LVS_REPORT (1) for a report
// view, and LVS_ICON is 0.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOCOLUMNHEADER 0x4000
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETITEMSPACING (LVM_FIRST + 51)  // wParam TRUE: small icons; MAKELONG(cx, cy)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
// Indices choosing which image list LVM_SETIMAGELIST and LVM_GETIMAGELIST address.
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
// Mask bits naming the LVITEMW fields in play.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
// Bits of LVITEMW.state, applied where stateMask has them.
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Flags for LVM_GETNEXTITEM.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
// Which part of the item LVM_GETITEMRECT measures.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
// Mask bits naming the LVCOLUMNW fields in play.
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
// LVHT_ONITEM is the two ON bits together, 0x0006.
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL)
// iItem is the row and iSubItem the column: 0 is the item itself, and 1 is the second column, as
// the list view benchmark's FillList uses it.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEMW* LPLVITEMW;
// cx is the column width in pixels.
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
};
typedef LVCOLUMNW* LPLVCOLUMNW;
// pt is the point tested; flags, iItem and iSubItem receive the answer.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)  // a non-zero answer keeps the item's state
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)  // a non-zero answer: no LVN_DELETEITEM follows
// uChanged holds LVIF_ bits naming what changed; uNewState and uOldState give the state after and
// before.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

// ---- Tree view ("SysTreeView32") ------------------------------------------------------------
#define WC_TREEVIEWW u"SysTreeView32"
// Opaque, like HIMAGELIST: callers only hold and pass back the handle.
struct _TREEITEM;
typedef _TREEITEM* HTREEITEM;
// Handles near the top of the address space: on this 64-bit build TVI_ROOT is 0xFFFFFFFFFFFF0000,
// TVI_FIRST ends in 0001 and TVI_LAST in 0002.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_SHOWSELALWAYS 0x0020
#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)  // *(HTREEITEM*)lParam in, the rectangle out
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)  // -1: the system's; answers the previous colour
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_SETLINECOLOR (TV_FIRST + 40)  // CLR_DEFAULT: the system's
#define TVM_GETLINECOLOR (TV_FIRST + 41)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
// TVE_TOGGLE is TVE_COLLAPSE | TVE_EXPAND.
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
// Values for TVM_GETNEXTITEM's wParam, not bits; 8 is not named.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_CARET 0x0009
#define TVSIL_NORMAL 0
// TVIF_HANDLE marks hItem as set.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
typedef TVITEMW* LPTVITEMW;
// hParent is TVI_ROOT or an item; hInsertAfter is an item, TVI_FIRST or TVI_LAST.
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};
typedef TVINSERTSTRUCTW* LPTVINSERTSTRUCTW;
// TVHT_ bits for TVHITTESTINFO.flags.
#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)  // a non-zero answer keeps the selection
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVC_UNKNOWN 0x0000  // NMTREEVIEWW.action of a selection change: what caused it
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)  // a non-zero answer keeps the item as it is
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
// itemOld and itemNew carry the item before and after the change.
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEWW* LPNMTREEVIEWW;

// ---- Flat scroll bars ----------------------------------------------------------------------
// A window given to InitializeFlatSB is marked as having flat scroll bars; its bars are
// still the window's own, drawn classic. FlatSB_GetScrollProp answers (TRUE) only for
// marked windows.
#define WSB_PROP_CYVSCROLL 0x00000001L
#define WSB_PROP_CXHSCROLL 0x00000002L
#define WSB_PROP_CYHSCROLL 0x00000004L
#define WSB_PROP_CXVSCROLL 0x00000008L
#define WSB_PROP_VSTYLE 0x00000100L
#define WSB_PROP_HSTYLE 0x00000200L
#define WSB_PROP_WINSTYLE 0x00000400L
// Values, not bits, for the WSB_PROP_VSTYLE and WSB_PROP_HSTYLE properties.
#define FSB_FLAT_MODE 2
#define FSB_ENCARTA_MODE 1
#define FSB_REGULAR_MODE 0
KX2_EXPORT BOOL InitializeFlatSB(HWND hwnd);
KX2_EXPORT HRESULT UninitializeFlatSB(HWND hwnd);
KX2_EXPORT BOOL FlatSB_GetScrollProp(HWND hwnd, int index, LPINT value);
// redraw asks for the bar to be drawn again after the change.
KX2_EXPORT BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR value, BOOL redraw);
