// Font linking over the test fonts: Japanese, Chinese and Korean in the Latin dialog faces
// are measured and drawn from WenQuanYi Micro Hei, the face the tests install that has
// them, while the calls that name glyphs answer for the selected face alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <win/gdi.h>
#include <win/kernel.h>

namespace gdi_font_link_test {

namespace {

const char16_t kCjkFace[] = u"WenQuanYi Micro Hei";

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
  }
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
  }
  int InkIn(int x0, int x1) const {
    int ink = 0;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1; ++x) ink += GetPixel(dc, x, y) != RGB(255, 255, 255);
    return ink;
  }
};

struct SelectedFont {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  SelectedFont(HDC d, const char16_t* face, int height, int weight = FW_NORMAL) : dc(d) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc, font);
  }
  ~SelectedFont() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

int Width(HDC dc, char16_t c) {
  int w = -1;
  EXPECT_TRUE(GetCharWidthW(dc, c, c, &w));
  return w;
}

// Japanese, Korean and Chinese among Latin letters, and a character no test face has.
const std::u16string kMixed = u"Ab\u65E5\u672C\u8A9E\u3092 \uD55C\uAD6D \u4E2D\u6587x\uE000";

TEST(GdiFontLink, LatinFacesMeasureWhatTheyLackWithTheLinkedFacesWidths) {
  Canvas c(4, 4);
  struct Row {
    const char16_t* face;
    int height, weight;
  } rows[] = {{u"MS Shell Dlg", -11, FW_NORMAL},
              {u"Tahoma", -16, FW_NORMAL},
              {u"Arial", -13, FW_BOLD},
              {u"DejaVu Sans", -24, FW_NORMAL},
              {u"DejaVu Sans", 20, FW_NORMAL}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::string(row.face, row.face + std::char_traits<char16_t>::length(row.face))
                                    << " " << row.height);
    SelectedFont latin(c.dc, row.face, row.height, row.weight);
    int sum = 0;
    std::vector<int> widths;
    for (char16_t ch : kMixed) widths.push_back(Width(c.dc, ch)), sum += widths.back();
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, kMixed.data(), static_cast<int>(kMixed.size()), &extent));
    EXPECT_EQ(extent.cx, sum) << "the extent is the sum of the character widths";
    RECT calc{0, 0, 0, 0};
    DrawTextW(c.dc, kMixed.data(), static_cast<int>(kMixed.size()), &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calc.right, sum);
    int dx[64] = {};
    INT fit = 0;
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, kMixed.data(), static_cast<int>(kMixed.size()), 0, &fit, dx, &extent));
    EXPECT_EQ(dx[2], widths[0] + widths[1] + widths[2]);
    // A CJK character is as wide as the linked face draws it (CJK faces draw them a full em
    // wide), its ABC widths add up to it.
    const int han = widths[2];
    EXPECT_GT(han, widths[0]);
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(c.dc, 0x65E5, 0x65E5, &abc));
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, han);
    EXPECT_GT(abc.abcB, 0u);
    if (row.height < 0) {
      SelectedFont cjk(c.dc, kCjkFace, row.height, row.weight);
      EXPECT_EQ(han, Width(c.dc, 0x65E5));
      EXPECT_EQ(widths[7], Width(c.dc, 0xD55C));
      EXPECT_EQ(widths[10], Width(c.dc, 0x4E2D));
    }
  }
}

TEST(GdiFontLink, GlyphCallsAnswerForTheSelectedFaceAlone) {
  Canvas c(4, 4);
  SelectedFont latin(c.dc, u"DejaVu Sans", -16);
  WORD glyphs[3] = {};
  ASSERT_EQ(GetGlyphIndicesW(c.dc, u"A\u65E5b", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 3u);
  EXPECT_NE(glyphs[0], 0xFFFF);
  EXPECT_EQ(glyphs[1], 0xFFFF) << "DejaVu Sans has no Han";
  EXPECT_NE(glyphs[2], 0xFFFF);
  // GetFontData reads the selected face's own file.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary | std::ios::ate);
  ASSERT_TRUE(in);
  EXPECT_EQ(GetFontData(c.dc, 0, 0, nullptr, 0), static_cast<DWORD>(in.tellg()));
  WCHAR name[LF_FACESIZE] = {};
  GetTextFaceW(c.dc, LF_FACESIZE, name);
  EXPECT_EQ(std::u16string(name), u"DejaVu Sans");
}

// The same string drawn in the Latin face and piece by piece in the face that has each
// character gives the same pixels: the linked glyphs stand on the same baseline at the
// advances the widths give.
TEST(GdiFontLink, LinkedGlyphsDrawAsTheirOwnFaceDrawsThem) {
  const std::u16string text = u"Ab\u65E5\u672C\u8A9E\u3092\uD55C\u4E2Dx";
  for (const char16_t* latinFace : {u"MS Shell Dlg", u"DejaVu Sans"}) {
    Canvas linked(260, 40), pieces(260, 40);
    {
      SelectedFont latin(linked.dc, latinFace, -16);
      ASSERT_TRUE(ExtTextOutW(linked.dc, 3, 28, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr));
    }
    int x = 3;
    for (char16_t ch : text) {
      const bool cjk = ch >= 0x3000;
      SelectedFont one(pieces.dc, cjk ? kCjkFace : u"DejaVu Sans", -16);
      ASSERT_TRUE(ExtTextOutW(pieces.dc, x, 28, 0, nullptr, &ch, 1, nullptr));
      x += Width(pieces.dc, ch);
    }
    EXPECT_TRUE(linked.Pixels() == pieces.Pixels()) << "the linked drawing differs from the faces' own";
    EXPECT_GT(linked.InkIn(3 + 20, x - 8), 200) << "the CJK characters left no ink";
  }
}

// Drawn through DrawTextW, with the advances given by the caller, or in a bold face, every
// CJK cell has ink; the string ends where its extent says.
TEST(GdiFontLink, DrawTextAndCallerAdvancesPlaceLinkedGlyphs) {
  const std::u16string text = u"\u65E5\u672C\u8A9E";
  Canvas c(200, 40);
  SelectedFont bold(c.dc, u"Tahoma", -16, FW_BOLD);
  SetTextAlign(c.dc, TA_TOP);
  SIZE extent{};
  GetTextExtentPoint32W(c.dc, text.data(), 3, &extent);
  RECT box{10, 5, 190, 35};
  ASSERT_GT(DrawTextW(c.dc, text.data(), 3, &box, DT_SINGLELINE | DT_NOPREFIX), 0);
  const int cell = Width(c.dc, 0x65E5);
  for (int i = 0; i < 3; ++i) EXPECT_GT(c.InkIn(10 + i * cell, 10 + (i + 1) * cell), 20) << "cell " << i;
  EXPECT_EQ(c.InkIn(10 + extent.cx + 2, 200), 0) << "ink beyond the extent";
  // Caller advances wider than the glyphs spread them out.
  Canvas spread(200, 40);
  SelectedFont latin(spread.dc, u"DejaVu Sans", -16);
  SetTextAlign(spread.dc, TA_TOP);
  const INT dx[3] = {40, 40, 40};
  ASSERT_TRUE(ExtTextOutW(spread.dc, 10, 5, 0, nullptr, text.data(), 3, dx));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(spread.InkIn(10 + i * 40, 10 + i * 40 + 20), 20) << "cell " << i;
    EXPECT_EQ(spread.InkIn(10 + i * 40 + 20, 10 + i * 40 + 38), 0) << "gap " << i;
  }
}

}  // namespace

}  // namespace gdi_font_link_test
