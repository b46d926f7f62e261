// The scroll-bar control's skin object over a stand-in control that keeps its scroll
// information the way the system's answers SBM_ messages: the skin's parts in their normal,
// hot and disabled states, a drag that notifies the parent with the control's handle, the
// tracked position answered while dragging, and size grips.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <kx2/Compositor.h>
#include <kx2/IdleHandler.h>
#include <kx2/InputState.h>
#include <kx2/Utf.h>
#include <win/user.h>

#include "ornatex/controls/scroll_bar_object.h"
#include "ornatex/core/skin_manager.h"
#include "skin_folder.h"

namespace scrollbar_object_test {

namespace {

// The same part and state colours as the drawing tests, here for parts 1 to 10 and states 1 to 16.
COLORREF Color(int part, int state) { return RGB(part * 25, state * 12, 77); }

// The stand-in's procedure is treated as the system's control would be: subclassed, and
// every message seen before the control's own procedure.
class CTestScrollBarObject : public CKtkSkinObjectScrollBar {
  DECLARE_DYNCREATE(CTestScrollBarObject)

 public:
  // Always subclassing, with no message handed to the default procedure first, lets the skin
  // object see every message before StandIn does.
  CTestScrollBarObject() { m_bAlwaysSubclass = TRUE; }
  BOOL IsDefWindowProcMessage(UINT) override { return FALSE; }
};
// Lets the manager create the object from RUNTIME_CLASS when it meets a window of the class
// registered in SetUp.
IMPLEMENT_DYNCREATE(CTestScrollBarObject, CKtkSkinObjectScrollBar)

std::map<HWND, SCROLLINFO>& Infos() {
  // Shared by every bar and every test, and keyed by window handle. operator[] in StandIn makes a
  // zeroed entry on a window's first message, and WM_NCDESTROY erases it.
  static std::map<HWND, SCROLLINFO> infos;
  return infos;
}

LRESULT CALLBACK StandIn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  SCROLLINFO& kept = Infos()[hwnd];
  switch (message) {
    // Copies only the fields named in the mask and returns the kept position.
    case SBM_SETSCROLLINFO: {
      const auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (in->fMask & SIF_RANGE) kept.nMin = in->nMin, kept.nMax = in->nMax;
      if (in->fMask & SIF_PAGE) kept.nPage = in->nPage;
      if (in->fMask & SIF_POS) kept.nPos = in->nPos;
      return kept.nPos;
    }
    case SBM_GETSCROLLINFO: {
      auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
      if (out->fMask & SIF_RANGE) out->nMin = kept.nMin, out->nMax = kept.nMax;
      if (out->fMask & SIF_PAGE) out->nPage = kept.nPage;
      if (out->fMask & SIF_POS) out->nPos = kept.nPos;
      if (out->fMask & SIF_TRACKPOS) out->nTrackPos = kept.nPos;
      return TRUE;
    }
    // Returns the old position, as the system's control does.
    case SBM_SETPOS: {
      const int old = kept.nPos;
      kept.nPos = static_cast<int>(wParam);
      return old;
    }
    case WM_NCDESTROY:
      Infos().erase(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The notification code, the position from the high word read as a signed short, and the lParam,
// which the drag test expects to be the bar's handle.
struct Scroll {
  int code;
  int pos;
  LPARAM control;
};
std::vector<Scroll>& Scrolls() {
  static std::vector<Scroll> scrolls;
  return scrolls;
}

LRESULT CALLBACK Parent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) Scrolls().push_back({LOWORD(wParam), static_cast<short>(HIWORD(wParam)), lParam});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ScrollBarObject : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = KtkSkinManager();
    ASSERT_NE(manager_, nullptr);
    Kx2ResetInput();
    Scrolls().clear();
    // Registered before any window is made, so that every bar of the test class gets a
    // CTestScrollBarObject.
    manager_->RegisterObjectClass(u"KtkTestScrollBarControl", RUNTIME_CLASS(CTestScrollBarObject));
    WNDCLASSW control{};
    control.lpfnWndProc = &StandIn;
    control.lpszClassName = u"KtkTestScrollBarControl";
    RegisterClassW(&control);
    WNDCLASSW parent{};
    parent.lpfnWndProc = &Parent;
    parent.lpszClassName = u"KtkTestScrollBarParent";
    RegisterClassW(&parent);
    // Part 10 is included so that the size grip has a colour.
    std::vector<std::u16string> lines = {u"[Scrollbar]", u"BgType = 1", u"BorderSize = 0"};
    for (int part = 1; part <= 10; ++part)
      for (int state = 1; state <= 16; ++state) {
        const COLORREF c = Color(part, state);
        lines.push_back(u"[Scrollbar." + kx2::Utf8ToUtf16(std::to_string(part) + "(" + std::to_string(state) + ")]"));
        lines.push_back(u"FillColor = " +
                        kx2::Utf8ToUtf16(std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
                                         std::to_string(GetBValue(c))));
      }
    skin_.Write(lines);
    ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
    parent_ = CreateWindowExW(0, u"KtkTestScrollBarParent", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300, nullptr,
                              nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    Kx2SetIdleHandler(nullptr, nullptr);
    DestroyWindow(parent_);
    manager_->RemoveSkin();
    Kx2ResetInput();
  }
  HWND MakeBar(DWORD style, int x, int y, int w, int h) {
    HWND bar = CreateWindowExW(0, u"KtkTestScrollBarControl", u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                               nullptr, nullptr, nullptr);
    // Every bar starts at range 0..99, page 10 and position 0.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    return bar;
  }
  static void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  COLORREF At(HWND bar, int x, int y) {
    // Repaints the parent and its children at once, then reads the bar's point from a capture of
    // the parent. The capture is taken as 32 bits per pixel with red in bits 16 to 23; the alpha
    // byte is dropped.
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    POINT p{x, y};
    MapWindowPoints(bar, parent_, &p, 1);
    cairo_surface_t* capture = Kx2CaptureWindow(parent_);
    cairo_surface_flush(capture);
    const auto* row = cairo_image_surface_get_data(capture) + p.y * cairo_image_surface_get_stride(capture);
    const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[p.x];
    cairo_surface_destroy(capture);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  CKtkSkinObjectScrollBar* ObjectOf(HWND bar) { return dynamic_cast<CKtkSkinObjectScrollBar*>(manager_->Lookup(bar)); }

  CKtkSkinManager* manager_ = nullptr;
  ornatex_test::SkinFolder skin_{"scrollbarobjectskin"};
  HWND parent_ = nullptr;

 public:
  // Public so that the idle callback, which holds only a ScrollBarObject pointer, can walk the
  // steps.
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
};

TEST_F(ScrollBarObject, PartsInTheirStatesNormalHotAndDisabled) {
  HWND bar = MakeBar(SBS_VERT, 10, 10, 17, 200);
  ASSERT_NE(ObjectOf(bar), nullptr);
  // Normal state: the top arrow is state 1, the bottom arrow state 5 and the track part 7.
  EXPECT_EQ(At(bar, 8, 5), Color(1, 1));
  EXPECT_EQ(At(bar, 8, 195), Color(1, 5));
  EXPECT_EQ(At(bar, 8, 100), Color(7, 1));

  RECT box{};
  GetWindowRect(bar, &box);
  // The pointer over the bottom arrow makes it hot in state 6, and WM_MOUSELEAVE returns it to
  // state 5.
  Kx2InjectMouseMove(box.left + 8, box.bottom - 5);
  Pump();
  EXPECT_EQ(ObjectOf(bar)->m_info.nHitCode, KTK_SBHT_SECONDARROW);
  EXPECT_EQ(At(bar, 8, 195), Color(1, 6));
  SendMessageW(bar, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(At(bar, 8, 195), Color(1, 5));

  // Disabled, the arrows take states 4 and 8 and the track state 4.
  EnableWindow(bar, FALSE);
  EXPECT_EQ(At(bar, 8, 5), Color(1, 4));
  EXPECT_EQ(At(bar, 8, 195), Color(1, 8));
  EXPECT_EQ(At(bar, 8, 100), Color(7, 4));
}

// The owner disables the whole bar through the scroll functions, not EnableWindow: the
// control window is disabled all the same, so the skin hears WM_ENABLE and draws it so.
TEST_F(ScrollBarObject, DisablingTheWholeBarThroughTheScrollFunctionsDrawsItDisabled) {
  HWND bar = MakeBar(SBS_VERT, 10, 10, 17, 200);
  ASSERT_NE(ObjectOf(bar), nullptr);
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  EXPECT_EQ(At(bar, 8, 5), Color(1, 4));
  EXPECT_EQ(At(bar, 8, 100), Color(7, 4));
  EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
  EXPECT_EQ(At(bar, 8, 5), Color(1, 1));

  // A page of 10 over 0..9 leaves nothing to scroll, so with SIF_DISABLENOSCROLL the bar draws
  // disabled.
  SCROLLINFO nothingToScroll{sizeof nothingToScroll, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &nothingToScroll, TRUE);
  EXPECT_EQ(At(bar, 8, 5), Color(1, 4));
  // SIF_PAGE is not in this mask, so the kept page stays 10 and only the range grows back to
  // 0..99.
  SCROLLINFO again{sizeof again, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 99, 0, 0, 0};
  SetScrollInfo(bar, SB_CTL, &again, TRUE);
  EXPECT_EQ(At(bar, 8, 5), Color(1, 1));
}

TEST_F(ScrollBarObject, DragNotifiesTheParentWithTheControlAndAnswersTheTrackedPosition) {
  HWND bar = MakeBar(SBS_VERT, 10, 10, 17, 200);
  CKtkSkinObjectScrollBar* object = ObjectOf(bar);
  ASSERT_NE(object, nullptr);
  // Painting once fills in m_info, so nThumbStart can be read on the next line.
  At(bar, 0, 0);  // painted once: laid out
  RECT box{};
  GetWindowRect(bar, &box);
  const int grab = object->m_info.nThumbStart + 3;
  int tracked = -1;
  // Each idle call runs the next step: drag 40 pixels down, read the track position mid-drag and
  // post a message to the parent, then let the button go.
  steps_ = {[&] { Kx2InjectMouseMove(box.left + 8, box.top + grab + 40); },
            [&] {
              SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
              GetScrollInfo(bar, SB_CTL, &si);
              tracked = si.nTrackPos;
              PostMessageW(parent_, WM_NULL, 0, 0);
            },
            [] { Kx2InjectMouseButton(VK_LBUTTON, FALSE); }};
  Kx2SetIdleHandler(
      [](void* context) -> BOOL {
        auto* self = static_cast<ScrollBarObject*>(context);
        if (self->next_ < self->steps_.size()) self->steps_[self->next_++]();
        return TRUE;
      },
      this);
  // The press starts the drag, and Pump runs until the queue is empty while the idle handler plays
  // the steps.
  Kx2InjectMouseMove(box.left + 8, box.top + grab);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  Pump();
  Kx2SetIdleHandler(nullptr, nullptr);
  // The second notification carries the dragged position, and the position read mid-drag must
  // equal it. The last two must be SB_THUMBPOSITION and SB_ENDSCROLL, and every one must carry the
  // bar's handle.
  ASSERT_GE(Scrolls().size(), 4u);
  const int moved = Scrolls()[1].pos;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(tracked, moved);
  EXPECT_EQ(Scrolls()[Scrolls().size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(Scrolls().back().code, SB_ENDSCROLL);
  for (const Scroll& s : Scrolls()) EXPECT_EQ(s.control, reinterpret_cast<LPARAM>(bar));
}

TEST_F(ScrollBarObject, PrintClientDrawsWhateverTheFlags) {
  HWND bar = MakeBar(SBS_VERT, 10, 10, 17, 200);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 17, 200);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // No PRF_ flag is given at all, yet the bar must draw and return 1.
  EXPECT_EQ(SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(GetPixel(dc, 8, 5), Color(1, 1));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(ScrollBarObject, SizeGripIsTheSkinsSizeBox) {
  HWND grip = MakeBar(0x10, 50, 50, 20, 20);  // SBS_SIZEGRIP
  ASSERT_NE(ObjectOf(grip), nullptr);
  // A grip draws as part 10 in state 1.
  EXPECT_EQ(At(grip, 10, 10), Color(10, 1));
}

}  // namespace

}  // namespace scrollbar_object_test
