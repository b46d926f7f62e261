// The status bar: parts with text (tab-separated centre and right pieces), icons and
// owner-drawn parts, a simple mode, a size grip, and a height from its font that
// WM_WININICHANGE recomputes; it keeps itself along its parent's bottom edge.
#include <algorithm>
#include <string>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

// Keeps a status bar's parts: each part has a right edge, text, a type, owner-draw data and an
// icon. The simple mode shows a separate part instead. Handle stores what the SB_ messages set and
// invalidates, and Paint later draws each part into the rectangle that PartRect derives from the
// stored right edges. Where PaintPart draws the text, it splits it at tabs into left, centred and
// right pieces. Owner-drawn parts go to the parent as WM_DRAWITEM. The height comes from the font
// line height, the borders and the minimum height. Align moves the bar to the bottom (or top) of
// the parent's client area at that height, whenever creation, WM_SIZE or a settings change
// happens.
struct Part {
  int right = -1;
  std::u16string text;
  UINT type = 0;
  LPARAM ownerData = 0;
  HICON icon = nullptr;
};

constexpr int kBorderX = 0;
constexpr int kBorderY = 2;
constexpr int kBetween = 2;
constexpr int kMaxParts = 256;

class StatusBar {
 public:
  // The bar starts with one part whose right of -1 reaches the edge.
  StatusBar(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd), parts_(1) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_CREATE:
        height_ = ComputeHeight();
        Align();
        return 0;
      case WM_SETFONT:
        // A new font changes the height, but Align waits for the next WM_SIZE or settings change.
        // The bar repaints now only if the low word of lParam asks for it.
        font_ = reinterpret_cast<HFONT>(wParam);
        height_ = ComputeHeight();
        if (LOWORD(lParam)) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_SETTINGCHANGE:
        // Metrics changed: the height follows the font again.
        height_ = ComputeHeight();
        Align();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_SIZE:
        // The parent passes its own size on: take our place along its bottom again.
        Align();
        return 0;
      case WM_NCHITTEST:
        return NcHitTest(wParam, lParam);
      case WM_SETTEXT:
        // DefWindowProcW keeps the window text. The same text then replaces part 0 with type 0.
        DefWindowProcW(hwnd_, message, wParam, lParam);
        SetText(0, FromText(reinterpret_cast<LPCWSTR>(lParam)), 0);
        return TRUE;

      case SB_SETPARTS:
        return SetParts(static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
      case SB_GETPARTS:
        return GetParts(static_cast<size_t>(wParam), reinterpret_cast<int*>(lParam));
      case SB_SETTEXTW:
      case SB_SETTEXTA:
        return SetPartText(message == SB_SETTEXTW, wParam, lParam);
      case SB_GETTEXTW:
      case SB_GETTEXTA:
      case SB_GETTEXTLENGTHW:
      case SB_GETTEXTLENGTHA:
        return GetPartText(message, static_cast<int>(wParam), lParam);
      case SB_GETBORDERS:
        return GetBorders(reinterpret_cast<int*>(lParam));
      case SB_SETMINHEIGHT:
        minHeight_ = static_cast<int>(wParam);
        height_ = ComputeHeight();
        return 0;
      case SB_SIMPLE:
        simple_ = wParam != 0;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case SB_ISSIMPLE:
        return simple_;
      case SB_GETRECT:
        return GetRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
      case SB_SETICON:
        return SetIcon(static_cast<int>(wParam), reinterpret_cast<HICON>(lParam));
      case SB_GETICON: {
        const Part* part = Find(static_cast<int>(wParam));
        return part ? reinterpret_cast<LRESULT>(part->icon) : 0;
      }
      case SB_SETBKCOLOR: {
        const COLORREF old = background_;
        background_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
      }
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  // The message handlers Handle dispatches to.
  LRESULT NcHitTest(WPARAM wParam, LPARAM lParam) {
    // The hit-test point arrives in screen coordinates.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd_, &pt);
    const RECT grip = Grip();
    // The grip square reports as the bottom-right sizing corner only when SBARS_SIZEGRIP is set.
    if (HasGrip() && PtInRect(&grip, pt)) return HTBOTTOMRIGHT;
    return DefWindowProcW(hwnd_, WM_NCHITTEST, wParam, lParam);
  }
  LRESULT GetParts(size_t wanted, int* rights) const {
    // At most wanted edges are copied, but the full count is returned. A null array just asks for
    // the count.
    const size_t n = std::min(parts_.size(), wanted);
    for (size_t i = 0; rights && i < n; ++i) rights[i] = parts_[i].right;
    return static_cast<LRESULT>(parts_.size());
  }
  LRESULT SetPartText(bool wide, WPARAM wParam, LPARAM lParam) {
    // The low byte selects the part and the high byte of the low word is the type. For example,
    // 0x0203 gives part 3 and type 0x0200.
    const int index = LOBYTE(LOWORD(wParam));
    const UINT type = static_cast<UINT>(wParam) & 0xFF00u;
    // For owner-drawn parts, lParam is stored as opaque data and the text is left as it was.
    if (type & SBT_OWNERDRAW) {
      Part* part = Find(index);
      if (!part) return FALSE;
      part->type = type;
      part->ownerData = lParam;
      InvalidateRect(hwnd_, nullptr, FALSE);
      return TRUE;
    }
    return SetText(
        index, wide ? FromText(reinterpret_cast<LPCWSTR>(lParam)) : FromText(reinterpret_cast<LPCSTR>(lParam)), type);
  }
  // SB_GETTEXT and SB_GETTEXTLENGTH, wide and narrow.
  LRESULT GetPartText(UINT message, int index, LPARAM lParam) {
    const Part* part = Find(index);
    if (!part) return 0;
    // Owner-drawn parts answer the text request with their data and the length request with zero.
    if (part->type & SBT_OWNERDRAW) return message == SB_GETTEXTW || message == SB_GETTEXTA ? part->ownerData : 0;
    const bool narrow = message == SB_GETTEXTA || message == SB_GETTEXTLENGTHA;
    // The narrow length is counted after conversion, so it is the length in converted units.
    const size_t length = narrow ? ToAnsi(part->text).size() : part->text.size();
    // The message carries no size: the caller's buffer holds the length it asked for.
    if (message == SB_GETTEXTW && lParam)
      CopyOut(part->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(length) + 1);
    if (message == SB_GETTEXTA && lParam)
      CopyOut(part->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(length) + 1);
    // The length goes in the low word and the part's type in the high word.
    return MAKELONG(static_cast<WORD>(length), static_cast<WORD>(part->type));
  }
  static LRESULT GetBorders(int* borders) {
    if (!borders) return FALSE;
    borders[0] = kBorderX;
    borders[1] = kBorderY;
    borders[2] = kBetween;
    return TRUE;
  }
  LRESULT GetRect(int i, RECT* r) {
    // In simple mode every index gives the simple part's rectangle.
    if (!r || (!simple_ && (i < 0 || i >= static_cast<int>(parts_.size())))) return FALSE;
    *r = PartRect(simple_ ? -1 : i);
    return TRUE;
  }
  LRESULT SetIcon(int index, HICON icon) {
    Part* part = Find(index);
    if (!part) return FALSE;
    part->icon = icon;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }
  DWORD Style() const { return StyleOf(hwnd_); }
  bool HasGrip() const { return (Style() & SBARS_SIZEGRIP) != 0; }

  Part* Find(int index) {
    // SB_SIMPLEID reaches the simple part, kept apart so that the normal parts keep their text
    // while simple mode shows.
    if (index == SB_SIMPLEID) return &simplePart_;
    return index >= 0 && index < static_cast<int>(parts_.size()) ? &parts_[static_cast<size_t>(index)] : nullptr;
  }

  int ComputeHeight() const {
    const int text = MeasureDc(hwnd_, font_).LineHeight();
    // With a 16-pixel line, SM_CYBORDER of 1 and no minimum, the height is 18 plus 4, which is 22.
    return std::max(minHeight_, text + 2 * GetSystemMetrics(SM_CYBORDER)) + 2 * kBorderY;
  }

  void Align() {
    const DWORD style = Style();
    // The SetWindowPos below sends this window WM_SIZE, which calls Align again. The aligning_
    // flag stops that from recursing.
    if (aligning_ || (style & CCS_NOPARENTALIGN) || (style & CCS_NORESIZE) || !GetParent(hwnd_)) return;
    aligning_ = true;
    RECT parent;
    GetClientRect(GetParent(hwnd_), &parent);
    // CCS_BOTTOM contains the CCS_TOP bit, so the top is chosen only when the bottom bits are not
    // all set.
    const int top = (style & CCS_TOP) == CCS_TOP && (style & CCS_BOTTOM) != CCS_BOTTOM ? 0 : parent.bottom - height_;
    SetWindowPos(hwnd_, nullptr, 0, top, parent.right, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    aligning_ = false;
  }

  LRESULT SetParts(int count, const int* rights) {
    // The count must be 1 to 256. Parts beyond it are dropped, and added parts start with empty
    // text.
    if (count <= 0 || count > kMaxParts || !rights) return FALSE;
    parts_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) parts_[static_cast<size_t>(i)].right = rights[i];
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }

  LRESULT SetText(int index, std::u16string text, UINT type) {
    Part* part = Find(index);
    if (!part) return FALSE;
    part->text = std::move(text);
    part->type = type;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }

  // The grip is a square as wide as a vertical scroll bar, in the bottom-right corner.
  RECT Grip() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    const int side = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{r.right - side, r.bottom - side, r.right, r.bottom};
  }

  // Part i's rectangle; -1 is the simple mode's one part.
  RECT PartRect(int i) const {
    RECT client;
    GetClientRect(hwnd_, &client);
    // A right edge of -1 stops short of the grip.
    const int edge = client.right - (HasGrip() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    if (i < 0) return RECT{kBorderX, kBorderY, client.right, client.bottom};
    // Each part starts kBetween past the previous right edge. With rights {100, -1}, a 300-pixel
    // client and a 17-pixel grip, part 0 is 0..100 and part 1 is 102..283.
    const int left = i == 0 ? kBorderX : PartRight(i - 1, edge) + kBetween;
    // A right edge left of the start gives zero width, which Paint skips.
    return RECT{left, kBorderY, std::max(left, PartRight(i, edge)), client.bottom};
  }
  int PartRight(int i, int edge) const {
    const int right = parts_[static_cast<size_t>(i)].right;
    return right < 0 ? edge : right;
  }

  void PaintPart(HDC dc, const Part& part, RECT r, int index) {
    if (!(part.type & SBT_NOBORDERS)) {
      RECT edge = r;
      // SBT_POPOUT draws a raised edge, and any other type draws a sunken one. The inset that
      // follows keeps the contents inside the edge.
      DrawEdge(dc, &edge, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    InflateRect(&r, -1, -1);
    if (part.type & SBT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd_));
      dis.itemID = static_cast<UINT>(index);
      dis.hwndItem = hwnd_;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = static_cast<ULONG_PTR>(part.ownerData);
      // The parent draws the part. Its itemID is the part index, or SB_SIMPLEID in simple mode.
      SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    int left = r.left + 2;
    if (part.icon) {
      // The icon is at most 16 pixels square and centred vertically. The text starts after it.
      const int side = std::min(16, static_cast<int>(r.bottom - r.top));
      DrawIconEx(dc, left, r.top + (r.bottom - r.top - side) / 2, part.icon, side, side, 0, nullptr, DI_NORMAL);
      left += side + 2;
    }
    // Up to three pieces: left, then centred after a tab, then right after another.
    const UINT aligns[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    size_t start = 0;
    // Each piece is drawn across the whole rectangle, and only the alignment differs.
    for (int piece = 0; piece < 3 && start <= part.text.size(); ++piece) {
      // With SBT_NOTABPARSING the whole text is one left-aligned piece.
      size_t end = (part.type & SBT_NOTABPARSING) ? std::u16string::npos : part.text.find(u'\t', start);
      // The third piece takes the rest, tabs included. For example, "a\tb\tc\td" draws a on the
      // left, b in the centre and c\td on the right.
      if (piece == 2) end = std::u16string::npos;
      const std::u16string text = part.text.substr(start, end == std::u16string::npos ? end : end - start);
      RECT t{left, r.top, r.right - 2, r.bottom};
      if (!text.empty())
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t,
                  aligns[piece] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  }

  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    if (background_ == CLR_DEFAULT)
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    else
      FillSolid(dc, client, background_);
    // The font and background mode selected here are put back at the end of Paint.
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (simple_) {
      PaintPart(dc, simplePart_, PartRect(-1), SB_SIMPLEID);
    } else {
      for (size_t i = 0; i < parts_.size(); ++i) {
        const RECT r = PartRect(static_cast<int>(i));
        if (r.right > r.left) PaintPart(dc, parts_[i], r, static_cast<int>(i));
      }
    }
    // The grip is drawn last, over any part that reaches it.
    if (HasGrip()) {
      RECT grip = Grip();
      DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  std::vector<Part> parts_;
  Part simplePart_;
  bool simple_ = false;
  HFONT font_ = nullptr;
  int minHeight_ = 0;
  int height_ = 0;
  bool aligning_ = false;
  COLORREF background_ = CLR_DEFAULT;
};

}  // namespace

void RegisterStatusBarClass() { RegisterControl<StatusBar>(STATUSCLASSNAMEW); }

}  // namespace comctl
