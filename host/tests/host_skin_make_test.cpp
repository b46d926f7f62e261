// vantorel skin-make run as a program: the demo skin it writes loads through LoadSkin in
// folder and in module form alike, and a window made under either shows it (caption and
// edge colours, a transparent rounded corner, the close button's colour by state).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <kx2/Compositor.h>
#include <kx2test/TempFiles.h>
#include <kx2test/VantorelRun.h>
#include <ornatex/core/caption_button.h>
#include <ornatex/core/frame_object.h>
#include <ornatex/core/skin_manager.h>
#include <ornatex/schema/demo_skin.h>
#include <ornatex/schema/schema.h>
#include <win/user.h>

namespace host_skin_make_test {

namespace {

// Owns a cairo surface captured from the window and reads single pixels from it. The destructor
// destroys the surface only when the capture produced one, so a failed capture leaving it null can
// still go out of scope.
struct Capture {
  explicit Capture(HWND window) : surface(Kx2CaptureWindow(window)) {}
  ~Capture() {
    if (surface) cairo_surface_destroy(surface);
  }
  // Finds pixel (x, y) by stepping y whole rows of the surface's stride, which can be wider than
  // width * 4, then 4 bytes per pixel. Flushing first makes pending drawing show in the data.
  // Callers must keep x in [0, width) and y in [0, height).
  uint32_t Argb(int x, int y) const {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
  }
  // Drops the alpha byte and moves the red, green and blue bytes into a COLORREF; e.g. a pixel
  // 0xFF123456 becomes RGB(0x12, 0x34, 0x56).
  COLORREF At(int x, int y) const {
    const uint32_t p = Argb(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  cairo_surface_t* surface;
};

// The run must print "exit 0" and leave both demo-skin/demo.ini and the module file before either
// form is tried. Each form is then loaded, shown on a new window and removed before the next form.
TEST(VantorelSkinMake, BothFormsLoadAndShowTheDemoSkin) {
  kx2test::TempFolder folder("vantorel-skin-make");
  const std::string skin = folder.File("demo-skin"), module = folder.File("demo.skin");
  const std::string out = kx2test::RunVantorelIn(folder.path.string(), "skin-make demo-skin --module demo.skin");
  ASSERT_NE(out.find("exit 0"), std::string::npos) << out;
  ASSERT_TRUE(std::filesystem::is_regular_file(folder.File("demo-skin/demo.ini"))) << out;
  ASSERT_TRUE(std::filesystem::is_regular_file(module)) << out;

  CKtkSkinManager* manager = KtkSkinManager();
  ASSERT_NE(manager, nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;  // system code: the skin object subclasses it
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = u"VtlSkinMakeTest";
  RegisterClassW(&wc);
  // The folder form passes the demo ini name with its package; the module form passes an empty ini
  // name.
  const struct {
    const char* form;
    std::u16string package;
    const char16_t* ini;
  } forms[] = {{"folder", kx2test::WinPath(skin), kKtkDemoSkinIni}, {"module", kx2test::WinPath(module), u""}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    ASSERT_TRUE(manager->LoadSkin(form.package.c_str(), form.ini));
    // The schema's COLOR_WINDOW must already be the demo skin's before any window exists.
    EXPECT_EQ(manager->GetSchema()->GetMetricsColor(COLOR_WINDOW), KtkDemoSkinSysColor(COLOR_WINDOW));
    HWND window = CreateWindowExW(0, u"VtlSkinMakeTest", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 320, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Making the window foreground lets the checks below expect the active colours (TRUE).
    SetForegroundWindow(window);
    // Forces a synchronous repaint, frame included, so the capture shows the skinned frame rather
    // than an unpainted window.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    // The cast yields null unless the object attached to the window is a frame object, which stops
    // this form.
    auto* frame = dynamic_cast<CKtkSkinObjectFrame*>(manager->Lookup(window));
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->m_captionButtons.empty());
    const CCaptionButton& close = *frame->m_captionButtons.front();
    // The first caption button must be part 18, the number the close-colour check passes to
    // KtkDemoSkinPartColor.
    EXPECT_EQ(close.m_nPart, 18);
    RECT box{};
    GetWindowRect(window, &box);
    // width and height come from the window rectangle, so capture coordinates run from 0 to width
    // - 1. The top border's height puts top / 2 in the middle of the caption band.
    const int width = box.right - box.left, height = box.bottom - box.top, top = frame->m_rcBorders.top;
    {
      Capture capture(window);
      ASSERT_NE(capture.surface, nullptr);
      // When KX2_TEST_OUTPUT names a folder, each capture is also saved there, e.g. as
      // skin_make_module.png.
      if (const char* output = std::getenv("KX2_TEST_OUTPUT"))
        Kx2WriteCapturePng(capture.surface,
                           kx2test::WinPath(std::string(output) + "/skin_make_" + form.form + ".png").c_str());
      EXPECT_EQ(capture.Argb(0, 0) >> 24, 0u);                      // the rounded corner is cut away
      EXPECT_EQ(capture.Argb(width - 1, 0) >> 24, 0u);              // on both sides
      EXPECT_EQ(capture.Argb(width - 1, height - 1) >> 24, 0xFFu);  // the bottom is square
      EXPECT_EQ(capture.At(width / 3, top / 2), KtkDemoSkinCaptionColor(TRUE));
      EXPECT_EQ(capture.At(1, height / 2), KtkDemoSkinEdgeColor(TRUE));
      // Samples 4 pixels inside the close button's left edge, halfway down, against part 18 in
      // state 1.
      EXPECT_EQ(capture.At(close.m_rect.left + 4, (close.m_rect.top + close.m_rect.bottom) / 2),
                KtkDemoSkinPartColor(u"WINDOW", 18, 1));
    }
    DestroyWindow(window);
    // The window is destroyed before the skin is removed, and the skin is removed so the next
    // form's LoadSkin starts with none.
    manager->RemoveSkin();
  }
}

// Exit 2 cases are mistakes in the words. The exit 1 cases ask for paths under "plain", a regular
// file, so nothing can be made there and the output must name the path.
TEST(VantorelSkinMake, FailuresAreReportedAndNothingCounts) {
  kx2test::TempFolder folder("vantorel-skin-make-fail");
  std::ofstream(folder.File("plain")) << "a file, not a folder";
  const struct {
    std::string args;
    const char* exit;
  } cases[] = {
      {"skin-make", "exit 2"},                                // no folder
      {"skin-make a b", "exit 2"},                            // two folders
      {"skin-make demo --module", "exit 2"},                  // no module file
      {"skin-make plain/skin", "exit 1"},                     // the folder cannot be made
      {"skin-make demo --module plain/demo.skin", "exit 1"},  // nor the module
  };
  for (const auto& c : cases) {
    const std::string out = kx2test::RunVantorelIn(folder.path.string(), c.args);
    EXPECT_NE(out.find(c.exit), std::string::npos) << c.args << ": " << out;
    if (std::string(c.exit) == "exit 1") {
      EXPECT_NE(out.find("plain/"), std::string::npos) << out;  // the file it could not write
    }
  }
}

}  // namespace

}  // namespace host_skin_make_test
