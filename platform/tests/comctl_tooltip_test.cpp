// Tooltips: tool records at this build's size (not the 32-bit 44 bytes), and a tip shown
// after the initial delay on the test clock and hidden when the pointer leaves its tool.
#include "comctl_test_support.h"
#include "user_test_support.h"

namespace comctl_tooltip_test {

namespace {

// The codes of every WM_NOTIFY the owner receives, in arrival order, cleared in SetUp.
std::vector<UINT> codes;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    codes.push_back(h->code);
    // A tool added with LPSTR_TEXTCALLBACKW is answered with "asked " plus its id as one digit, so
    // only ids 0..9 give a digit. The terminator is written after the copied text.
    if (h->code == TTN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      std::u16string text = u"asked " + std::u16string(1, static_cast<char16_t>(u'0' + h->idFrom));
      std::copy(text.begin(), text.end(), info->szText);
      info->szText[text.size()] = 0;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ComCtlTooltip : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"TipOwner";
    RegisterClassW(&wc);
    codes.clear();
    owner_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300}, 0, u"TipOwner");
    // TTS_ALWAYSTIP lets the tip show whether or not its owner window is active.
    tip_ = Make(WS_POPUP | TTS_ALWAYSTIP, owner_, RECT{0, 0, 0, 0}, 0, TOOLTIPS_CLASSW);
  }
  // Builds a tool record with the full structure size, keyed by the owner window and id. A zero
  // rect and a null text are the defaults.
  TTTOOLINFOW Info(UINT_PTR id, LPWSTR text = nullptr, RECT r = RECT{0, 0, 0, 0}) const {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner_;
    info.uId = id;
    info.rect = r;
    info.lpszText = text;
    return info;
  }
  // Relays a mouse move over the owner, in owner client coordinates, as if it came from the
  // owner's message loop.
  void Move(int x, int y) {
    MSG msg{owner_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {x, y}};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  HWND owner_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(ComCtlTooltip, ToolRecordsAtThisBuildsSize) {
  ASSERT_NE(tip_, nullptr);
  // The tool record is 72 bytes in this build.
  EXPECT_EQ(sizeof(TTTOOLINFOW), 72u);
  std::u16string first = u"First tip";
  TTTOOLINFOW info = Info(1, first.data(), RECT{10, 10, 50, 30});
  EXPECT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  info = Info(2, LPSTR_TEXTCALLBACKW, RECT{60, 10, 100, 30});
  // The older, shorter record size is still accepted, but the 44-byte size below is refused, and
  // the count stays at two.
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  EXPECT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  info.cbSize = 44;  // the 32-bit record: too short here
  EXPECT_FALSE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);

  // TTM_NEWTOOLRECTW finds tool 1 by window and id and replaces only its rect.
  TTTOOLINFOW moved = Info(1, nullptr, RECT{5, 5, 45, 25});
  SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&moved));
  TTTOOLINFOW got = Info(1);
  ASSERT_TRUE(SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.rect.left, 5);
  EXPECT_EQ(got.rect.bottom, 25);
  TTTOOLINFOW missing = Info(9);
  EXPECT_FALSE(SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&missing)));

  // The buffer is 6 units: five characters plus the terminator, so "First tip" is cut to "First".
  char16_t text[6];
  got.lpszText = text;
  SendMessageW(tip_, TTM_GETTEXTW, 6, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(std::u16string(text), u"First") << "within the stated size";
  TTTOOLINFOW asked = Info(2);
  char16_t more[80];
  asked.lpszText = more;
  // Tool 2 was added with the text callback, so the owner is asked, and idFrom 2 gives "asked 2".
  SendMessageW(tip_, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&asked));
  EXPECT_EQ(std::u16string(more), u"asked 2");
}

TEST_F(ComCtlTooltip, ShownOnHoverAfterTheDelay) {
  std::u16string text = u"Save the map";
  TTTOOLINFOW info = Info(1, text.data(), RECT{10, 10, 50, 30});
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 400);
  Move(20, 20);
  // 399 of the 400-unit initial delay passes without the tip showing.
  Kx2ClockAdvance(399);
  usertest::Pump();
  EXPECT_FALSE(IsWindowVisible(tip_));
  // The move stays inside tool 1, so the wait is not restarted; one more unit reaches 400.
  Move(22, 21);  // still over the same tool: the wait goes on
  Kx2ClockAdvance(1);
  usertest::Pump();
  EXPECT_TRUE(IsWindowVisible(tip_));
  EXPECT_EQ(codes, std::vector<UINT>{TTN_SHOW});
  // Leaving the tool hides the tip at once, without a pump, and the owner hears TTN_POP.
  Move(200, 200);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_EQ(codes, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
  // Inactive: nothing shows.
  SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
  Move(20, 20);
  Kx2ClockAdvance(1000);
  usertest::Pump();
  EXPECT_FALSE(IsWindowVisible(tip_));
}

}  // namespace

}  // namespace comctl_tooltip_test
