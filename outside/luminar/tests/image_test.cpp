/*
 * Tests image loading, saving and conversion. Each format is written from known pixels and read
 * back, then cross-checked with Pillow and with metafile converters. The code is also fed
 * truncated and oversized files, and pictures are built from a GDI bitmap, an icon, a recorded
 * metafile and hand-made EMF and WMF bytes. Pixels are always compared after compositing over a
 * background, through Composite for loaded images and Over for expected values, so formats that
 * drop alpha share one comparison. Format sets per format whether alpha survives and how much
 * difference is allowed, and Difference and Compare apply that rule.
 */
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "Canvas.h"
#include "Files.h"
#include "kx2/ImageCodec.h"
#include "win/userres.h"

namespace image_test {

namespace {

// A 40x30 picture of four colour blocks, the top-right one half transparent when
// `alpha`, the bottom-left one fully transparent.
std::vector<uint32_t> TestPixels(bool alpha) {
  std::vector<uint32_t> px(40 * 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // x below 20 and y below 15 pick one of four opaque block colours.
      uint32_t c = x < 20 ? (y < 15 ? 0xFFCC2010 : 0xFF1040E0) : (y < 15 ? 0xFF20B040 : 0xFFF0E0D0);
      // With alpha, the top-right block gets alpha 0x80 and the bottom-left block becomes fully
      // transparent black.
      if (alpha && x >= 20 && y < 15) c = 0x8020B040;
      if (alpha && x < 20 && y >= 15) c = 0x00000000;
      px[size_t(y * 40 + x)] = c;
    }
  return px;
}

// Straight ARGB of every pixel, through the bitmap composited over a background.
std::vector<uint32_t> Composite(NativeImage image, DWORD background) {
  std::vector<uint32_t> out;
  HBITMAP bitmap = NativeBitmapGetHPBITMAP(image, background);
  // An empty vector is returned when no bitmap is produced.
  if (!bitmap) return out;
  DIBSECTION section;
  GetObjectW(bitmap, sizeof section, &section);
  const uint32_t* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
  // 32-bit rows need no padding, so width times height values cover the whole picture.
  out.assign(bits, bits + section.dsBm.bmWidth * section.dsBm.bmHeight);
  for (uint32_t& v : out) v &= 0xFFFFFF;
  DeleteObject(bitmap);
  return out;
}

// Blends one straight ARGB colour over an opaque background channel by channel, rounding to
// nearest. For 0x8020B040 over 0x808080, green is (176 × 128 + 128 × 127 + 127) / 255 = 152, which
// is 0x98.
uint32_t Over(uint32_t argb, uint32_t background) {
  const uint32_t a = argb >> 24;
  uint32_t out = 0;
  for (int s : {0, 8, 16}) {
    const uint32_t c = ((argb >> s) & 0xFF) * a + ((background >> s) & 0xFF) * (255 - a);
    out |= ((c + 127) / 255) << s;
  }
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// JPEG is lossy: its tolerance is on the mean difference, the others' on every pixel.
// Metafile raster records are opaque.
struct Format {
  const char* name;
  const char* extension;
  // Whether the format is written from the transparent variant of the test picture.
  bool keepsAlpha;
  // Zero means every channel must be within 1; any other value is the limit on the mean
  // difference.
  int tolerance;
  // The value NativeImageGetType must report after loading.
  LONG type;
};

struct Difference {
  int worst = 0;
  double mean = 0;
  // A zero tolerance checks the worst channel, and any other value checks only the mean.
  bool Within(const Format& f) const { return f.tolerance ? mean <= f.tolerance : worst <= 1; }
};

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Difference d;
  double sum = 0;
  // Walks a's pixels and reads b at the same indices.
  for (size_t i = 0; i < a.size(); ++i)
    for (int s : {0, 8, 16}) {
      const int e = std::abs(Channel(a[i], s) - Channel(b[i], s));
      d.worst = std::max(d.worst, e);
      sum += e;
    }
  // The mean is taken over three channels per pixel, and is 0 for an empty picture.
  d.mean = a.empty() ? 0 : sum / double(a.size() * 3);
  return d;
}

// Metafiles report type 2. gif and jpeg are written from the opaque picture, and jpeg alone is
// judged on its mean.
const Format kFormats[] = {
    {"image/png", "png", true, 0, 1},  {"image/bmp", "bmp", true, 0, 1},   {"image/gif", "gif", false, 0, 1},
    {"image/tiff", "tif", true, 0, 1}, {"image/jpeg", "jpg", false, 3, 1}, {"emf", "emf", false, 0, 2},
    {"wmf", "wmf", false, 0, 2},
};

}  // namespace

TEST(LuminarImage, EveryFormatRoundTrips) {
  TempFolder folder;
  for (const Format& f : kFormats) {
    const bool alpha = f.keepsAlpha;
    std::vector<uint32_t> px = TestPixels(alpha);
    ImageHolder source;
    // 40 pixels of 4 bytes give the stride 160.
    ASSERT_TRUE(NativeBitmapCreateFromScan0(source.h, 40, 30, 160, alpha, px.data()));
    const std::string path = folder.File(std::string("round.") + f.extension);
    ASSERT_TRUE(NativeImageSaveToFile(source.h, WinPath(path).c_str(), f.name)) << f.name;
    ImageHolder loaded;
    ASSERT_TRUE(NativeImageLoadFromFile(loaded.h, WinPath(path).c_str(), 0)) << f.name;
    EXPECT_EQ(NativeImageGetType(loaded.h), f.type) << f.name;
    ASSERT_EQ(NativeImageGetWidth(loaded.h), 40u) << f.name;
    ASSERT_EQ(NativeImageGetHeight(loaded.h), 30u) << f.name;
    EXPECT_NEAR(NativeImageGetHorizontalResolution(loaded.h), 96, 0.5) << f.name;
    // The grey background turns transparency into visible grey, so lost or invented alpha shows up
    // as a colour difference.
    const std::vector<uint32_t> got = Composite(loaded.h, 0xFF808080);
    ASSERT_EQ(got.size(), px.size());
    std::vector<uint32_t> expected;
    // Expected values come from the same pixels blended the same way, so the comparison holds
    // whether or not the file keeps alpha.
    for (uint32_t p : px) expected.push_back(Over(p, 0x808080));
    const Difference d = Compare(got, expected);
    EXPECT_TRUE(d.Within(f)) << f.name << ": worst " << d.worst << ", mean " << d.mean;
  }
}

TEST(LuminarImage, UnknownFormatNameFailsToSave) {
  TempFolder folder;
  ImageHolder image;
  ASSERT_TRUE(NativeBitmapCreateFromScan0(image.h, 4, 4, 0, 1, nullptr));
  EXPECT_FALSE(NativeImageSaveToFile(image.h, WinPath(folder.File("x.xyz")).c_str(), "image/xyz"));
  ImageHolder empty;
  EXPECT_FALSE(NativeImageSaveToFile(empty.h, WinPath(folder.File("y.png")).c_str(), "image/png"));
}

TEST(LuminarImage, PillowReadsOurFilesWithTheSamePixels) {
  // Without Pillow the test is skipped instead of failing.
  if (!HaveProgram("/usr/bin/python3") || RunCommand("/usr/bin/python3 -c 'import PIL'") != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  for (const Format& f : kFormats) {
    // Only raster formats other than png are checked against Pillow.
    if (f.type != 1 || !strcmp(f.extension, "png")) continue;
    std::vector<uint32_t> px = TestPixels(f.keepsAlpha);
    ImageHolder image;
    ASSERT_TRUE(NativeBitmapCreateFromScan0(image.h, 40, 30, 160, f.keepsAlpha, px.data()));
    const std::string path = folder.File(std::string("pil.") + f.extension);
    ASSERT_TRUE(NativeImageSaveToFile(image.h, WinPath(path).c_str(), f.name));
    std::string out;
    // Pillow converts the file to RGBA and prints the width, the height and the pixels as hex, two
    // digits per byte.
    ASSERT_EQ(
        RunCommand("/usr/bin/python3 -c \"import sys;from PIL import Image;im=Image.open(sys.argv[1]).convert('RGBA');"
                   "print(im.size[0],im.size[1],im.tobytes().hex())\" " +
                       path,
                   &out),
        0)
        << f.name;
    int w = 0, h = 0;
    // 40 × 30 pixels × 8 hex digits is 9600 characters, the same limit that %9600s keeps, plus
    // room for the terminator.
    char hex[40 * 30 * 8 + 2] = {};
    ASSERT_EQ(sscanf(out.c_str(), "%d %d %9600s", &w, &h, hex), 3) << f.name;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // Pillow's pixels against ours, as we read the same file.
    ImageHolder ours;
    ASSERT_TRUE(NativeImageLoadFromFile(ours.h, WinPath(path).c_str(), 0));
    const std::vector<uint32_t> mine = Composite(ours.h, 0xFF808080);
    std::vector<uint32_t> theirs;
    for (size_t i = 0; i < px.size(); ++i) {
      unsigned r, g, b, a;
      // Each pixel is 8 hex digits in Pillow's R, G, B, A order; it is rebuilt as ARGB and blended
      // over the same grey.
      ASSERT_EQ(sscanf(hex + i * 8, "%2x%2x%2x%2x", &r, &g, &b, &a), 4);
      theirs.push_back(Over((a << 24) | (r << 16) | (g << 8) | b, 0x808080));
    }
    const Difference d = Compare(mine, theirs);
    EXPECT_TRUE(d.Within(f)) << f.name << ": worst " << d.worst << ", mean " << d.mean;
  }
}

TEST(LuminarImage, MetafilePeersConvertOurEmfAndWmf) {
  TempFolder folder;
  std::vector<uint32_t> px = TestPixels(false);
  ImageHolder image;
  ASSERT_TRUE(NativeBitmapCreateFromScan0(image.h, 40, 30, 160, 0, px.data()));
  struct Peer {
    const char* format;
    const char* program;
    std::string command;
  };
  const std::string emf = folder.File("peer.emf"), wmf = folder.File("peer.wmf");
  const Peer peers[] = {
      {"emf", "/usr/bin/emf2svg-conv", "/usr/bin/emf2svg-conv -i " + emf + " -o " + folder.File("emf.svg")},
      {"wmf", "/usr/bin/wmf2svg", "/usr/bin/wmf2svg -o " + folder.File("wmf.svg") + " " + wmf},
  };
  for (const Peer& p : peers) {
    if (!HaveProgram(p.program)) {
      // A missing converter counts as a failure, not a skip.
      ADD_FAILURE() << p.program << " is not installed (scripts/setup installs it)";
      continue;
    }
    // The first letter of the format picks which of the two paths the converter reads.
    ASSERT_TRUE(NativeImageSaveToFile(image.h, WinPath(p.format[0] == 'e' ? emf : wmf).c_str(), p.format));
    EXPECT_EQ(RunCommand(p.command), 0) << p.command;
    const std::vector<uint8_t> svg = ReadBytes(folder.File(std::string(p.format) + ".svg"));
    const std::string text(svg.begin(), svg.end());
    // The picture's size, 40 by 30. emf2svg measures the header's bounds without counting
    // their inclusive right and bottom edges, so it may say one less.
    const size_t svg_at = text.find("<svg");
    ASSERT_NE(svg_at, std::string::npos) << p.format;
    double w = 0, h = 0;
    const size_t wa = text.find("width=\"", svg_at), ha = text.find("height=\"", svg_at);
    ASSERT_NE(wa, std::string::npos);
    ASSERT_NE(ha, std::string::npos);
    // 7 and 8 are the lengths of width=" and height=", so atof starts at the number.
    w = atof(text.c_str() + wa + 7), h = atof(text.c_str() + ha + 8);
    // The tolerance of 1 admits emf2svg's one-less size noted above.
    EXPECT_NEAR(w, 40, 1) << p.format;
    EXPECT_NEAR(h, 30, 1) << p.format;
  }
}

TEST(LuminarImage, TruncatedOrDamagedFilesFailToLoad) {
  TempFolder folder;
  std::vector<uint32_t> px = TestPixels(true);
  ImageHolder image;
  ASSERT_TRUE(NativeBitmapCreateFromScan0(image.h, 40, 30, 160, 1, px.data()));
  for (const Format& f : kFormats) {
    const std::string path = folder.File(std::string("whole.") + f.extension);
    ASSERT_TRUE(NativeImageSaveToFile(image.h, WinPath(path).c_str(), f.name));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Each file is cut to half its length, to 30 bytes short of its end and to 10 bytes, and every
    // cut is written to the same file.
    for (size_t cut : {bytes.size() / 2, bytes.size() - 30, size_t(10)}) {
      const std::string partial = folder.File(std::string("cut.") + f.extension);
      WriteBytes(partial, std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(cut)));
      ImageHolder loaded;
      EXPECT_FALSE(NativeImageLoadFromFile(loaded.h, WinPath(partial).c_str(), 0)) << f.name << " cut at " << cut;
      // A failed load leaves the holder with no type and no width.
      EXPECT_EQ(NativeImageGetType(loaded.h), 0) << f.name;
      EXPECT_EQ(NativeImageGetWidth(loaded.h), 0u) << f.name;
    }
  }
  ImageHolder missing;
  // A file that does not exist fails the same way.
  EXPECT_FALSE(NativeImageLoadFromFile(missing.h, WinPath(folder.File("none.png")).c_str(), 0));
}

TEST(LuminarImage, PicturesAboveTheSizeRuleAreRefused) {
  TempFolder folder;
  // A BMP header claiming 40000 x 1 pixels (with the bits present) and a GIF screen of
  // 40000 x 1.
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0,    0,    0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                              0,   0,   0, 0x40, 0x9C, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
  // 40000 pixels of 3 bytes make the 120000 bytes of bits after the 54-byte header.
  bmp.resize(54 + 120000, 0);
  const std::string path = folder.File("wide.bmp");
  WriteBytes(path, bmp);
  ImageHolder image;
  EXPECT_FALSE(NativeImageLoadFromFile(image.h, WinPath(path).c_str(), 0));
  int w = 0, h = 0;
  // The kx2 size probe refuses the same bytes.
  EXPECT_FALSE(Kx2ProbeImageSize(bmp.data(), bmp.size(), &w, &h));
  ImageHolder big;
  EXPECT_FALSE(NativeBitmapCreateFromScan0(big.h, 32768, 1, 0, 1, nullptr));
  // 32767 is the widest size accepted, and one more is refused.
  EXPECT_TRUE(NativeBitmapCreateFromScan0(big.h, 32767, 1, 0, 1, nullptr));
}

TEST(LuminarImage, BitmapFromGdiIsOpaqueAndSavesAsBmp) {
  Canvas canvas(12, 10);
  RECT r{0, 0, 6, 10};
  HBRUSH b = CreateSolidBrush(0x0000FF);
  // COLORREF 0x0000FF paints the left six columns red.
  FillRect(canvas.dc, &r, b);
  DeleteObject(b);
  ImageHolder image;
  ASSERT_TRUE(NativeBitmapCreateFromHBITMAP(image.h, canvas.bitmap, nullptr));
  EXPECT_EQ(NativeImageGetWidth(image.h), 12u);
  const std::vector<uint32_t> px = Composite(image.h, 0xFF00FF00);
  EXPECT_EQ(px[0], 0xFF0000u);
  EXPECT_EQ(px[11], 0xFFFFFFu);  // opaque white, not the green background
  TempFolder folder;
  const std::string path = folder.File("ddb.bmp");
  // The GDI bitmap is also written as a BMP file and then loaded back.
  ASSERT_TRUE(SaveDDBtoDIB(canvas.bitmap, nullptr, WinPath(path).c_str()));
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(bytes[28], 32);  // bits per pixel
  ImageHolder loaded;
  ASSERT_TRUE(NativeImageLoadFromFile(loaded.h, WinPath(path).c_str(), 0));
  EXPECT_EQ(Composite(loaded.h, 0xFF00FF00)[0], 0xFF0000u);
  // A null bitmap cannot be saved.
  EXPECT_FALSE(SaveDDBtoDIB(nullptr, nullptr, WinPath(path).c_str()));
}

TEST(LuminarImage, MetafileRecordingReplaysScaledIntoTheTarget) {
  Canvas canvas(80, 80);
  ImageHolder meta;
  const NativeRectF bounds{10, 10, 20, 20};
  ASSERT_TRUE(NativeMetafileRecordMetafile(meta.h, canvas.dc, &bounds));
  EXPECT_EQ(NativeImageGetType(meta.h), 2);
  NativeRender recorder = GetNativeRender();
  ASSERT_TRUE(NativeCreateRenderImage(recorder, meta.h));
  BrushHolder red;
  ASSERT_TRUE(NativeCreateSolidColorBrush(red.h, 0xFFFF0000));
  // The fill covers x 10..20 of the 10..30 bounds.
  ASSERT_EQ(NativeRenderFillRectangle(recorder, red.h, 10, 10, 10, 20), kNativeOk);  // the left half
  // The recording render is destroyed and released before the metafile is drawn.
  ASSERT_TRUE(NativeDestroyRender(recorder));
  ReleaseNativeRender(recorder);
  // Drawn into 0..80, the 20-wide bounds scale by 4, so the red half covers x 0..40: (20,40) is
  // red and (60,40) clear.
  ASSERT_EQ(NativeRenderDrawImageRect(canvas.render, meta.h, 0, 0, 80, 80), kNativeOk);
  EXPECT_EQ(canvas.At(20, 40), 0xFF0000u);
  EXPECT_FALSE(canvas.Inked(60, 40));
}

TEST(LuminarDevice, DpiAndCaret) {
  // A null DC reports 0.
  EXPECT_EQ(GetDeviceDpiX(nullptr), 0);
  Canvas canvas(4, 4);
  EXPECT_EQ(GetDeviceDpiX(canvas.dc), 96);
  EXPECT_EQ(GetDeviceDpiY(canvas.dc), 96);
  // The caret position set on a DC is read back through LuminarCaretOf for the same DC.
  DisplayCaret(canvas.dc, 12, 34);
  LONG x = 0, y = 0;
  ASSERT_TRUE(LuminarCaretOf(canvas.dc, &x, &y));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
}

TEST(LuminarImage, BitmapFromIconKeepsItsTransparency) {
  // A 2x2 24-bit icon: colour rows then the AND mask (bottom-up); the mask makes the
  // bottom-left pixel transparent.
  std::vector<uint8_t> bits = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0};
  bits.resize(40, 0);
  // Each row is two 3-byte pixels, 6 bytes, padded to 8.
  const uint8_t colour[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};  // rows padded to 8
  for (const auto& row : colour) bits.insert(bits.end(), row, row + 8);
  const uint8_t mask[2][4] = {{0x80, 0, 0, 0}, {0, 0, 0, 0}};  // bottom row first
  for (const auto& row : mask) bits.insert(bits.end(), row, row + 4);
  HICON icon = CreateIconFromResourceEx(bits.data(), DWORD(bits.size()), TRUE, 0x00030000, 0, 0, 0);
  ASSERT_NE(icon, nullptr);
  ImageHolder image;
  ASSERT_TRUE(NativeBitmapCreateFromHICON(image.h, icon));
  EXPECT_EQ(NativeImageGetWidth(image.h), 2u);
  EXPECT_EQ(NativeImageGetHeight(image.h), 2u);
  const std::vector<uint32_t> px = Composite(image.h, 0xFF00FF00);
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[0], 0x0000FFu);  // top-left: blue
  EXPECT_EQ(px[1], 0xFFFFFFu);
  EXPECT_EQ(px[2], 0x00FF00u);  // bottom-left: masked out, the background shows
  EXPECT_EQ(px[3], 0x00FF00u);  // bottom-right: green itself
  DestroyIcon(icon);
  ImageHolder none;
  // A null icon is refused.
  EXPECT_FALSE(NativeBitmapCreateFromHICON(none.h, nullptr));
}

namespace {

// Little-endian writers for the hand-made metafiles below.
void Put16(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)), o.push_back(uint8_t(v >> 8)); }
// Put32 writes its low half first, and Put16 its low byte first, so both are little-endian.
void Put32(std::vector<uint8_t>& o, uint32_t v) { Put16(o, v & 0xFFFF), Put16(o, v >> 16); }
void Put32s(std::vector<uint8_t>& o, std::initializer_list<int32_t> values) {
  for (int32_t v : values) Put32(o, uint32_t(v));
}
void Put16s(std::vector<uint8_t>& o, std::initializer_list<int> values) {
  // Values are cut to 16 bits, so negative ints are written in two's complement.
  for (int v : values) Put16(o, uint32_t(v) & 0xFFFF);
}

// A COLORREF holds red in its low byte and blue in its high one, so red is 0x0000FF.
constexpr DWORD kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;  // as COLORREF

// A 40x48 enhanced metafile: a red square, a blue ellipse, a thick black line and a green
// triangle, each with its own pen and brush records.
std::vector<uint8_t> ShapesEmf() {
  std::vector<uint8_t> d;
  Put32s(d, {1, 88, 0, 0, 39, 47, 0, 0, 0, 0, 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Each record is its type, its length in bytes (8 for these two fields plus 4 per value) and the
  // values.
  auto record = [&](uint32_t type, std::initializer_list<int32_t> values) {
    Put32(d, type), Put32(d, uint32_t(8 + 4 * values.size())), Put32s(d, values);
  };
  record(37, {int32_t(0x80000008)});     // the stock null pen
  record(39, {1, 0, int32_t(kRed), 0});  // brush 1: solid red
  record(37, {1});
  record(43, {2, 2, 12, 12});             // rectangle
  record(39, {2, 0, int32_t(kBlue), 0});  // brush 2: solid blue
  record(37, {2});
  record(42, {20, 2, 38, 20});  // ellipse
  record(38, {3, 0, 3, 0, 0});  // pen 3: solid black, 3 wide
  record(37, {3});
  record(27, {2, 30});   // move to
  record(54, {38, 30});  // line to
  record(37, {int32_t(0x80000008)});
  record(39, {4, 0, int32_t(kGreen), 0});  // brush 4: solid green
  record(37, {4});
  // This record mixes 32-bit and 16-bit fields, so it is written by hand. It takes 8 bytes of type
  // and size, then 20 bytes of four 32-bit values and the count of 3, then 12 bytes of the three
  // points (4,36), (36,36) and (4,46).
  Put32(d, 86), Put32(d, 8 + 20 + 12), Put32s(d, {0, 0, 0, 0, 3});  // polygon of 16-bit points
  Put16s(d, {4, 36, 36, 36, 4, 46});
  record(14, {0, 0, 20});  // end
  return d;
}

// The same picture as a standard metafile sized by its window extent.
std::vector<uint8_t> ShapesWmf() {
  std::vector<uint8_t> d;
  Put16s(d, {1, 9, 0x300, 0, 0, 4, 0, 0, 0});
  auto record = [&](uint16_t function, std::initializer_list<int> values) {
    // Lengths count 16-bit words: two for the length, one for the function and one per value.
    Put32(d, uint32_t(3 + values.size())), Put16(d, function), Put16s(d, values);
  };
  record(0x020B, {0, 0});           // window origin y, x
  record(0x020C, {48, 40});         // window extent height, width
  record(0x02FA, {5, 0, 0, 0, 0});  // pen 0: null
  record(0x012D, {0});
  // A COLORREF takes two 16-bit values, low half first.
  record(0x02FC, {0, int(kRed & 0xFFFF), int(kRed >> 16), 0});  // brush 1: solid red
  record(0x012D, {1});
  record(0x041B, {12, 12, 2, 2});                                 // rectangle: bottom, right, top, left
  record(0x02FC, {0, int(kBlue & 0xFFFF), int(kBlue >> 16), 0});  // brush 2: solid blue
  record(0x012D, {2});
  record(0x0418, {20, 38, 2, 20});  // ellipse
  record(0x02FA, {0, 3, 0, 0, 0});  // pen 3: solid black, 3 wide
  record(0x012D, {3});
  record(0x0214, {30, 2});   // move to y, x
  record(0x0213, {30, 38});  // line to y, x
  record(0x012D, {0});
  record(0x02FC, {0, int(kGreen & 0xFFFF), int(kGreen >> 16), 0});  // brush 4: solid green
  record(0x012D, {4});
  // The count 3 comes before the three points, x before y, matching the EMF triangle.
  record(0x0324, {3, 4, 36, 36, 36, 4, 46});  // polygon
  record(0, {});                              // end
  return d;
}

}  // namespace

TEST(LuminarImage, HandMadeMetafilesDrawTheirShapes) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Both byte images must give the same picture, so one set of checks serves both.
  const Case cases[] = {{"shapes.emf", ShapesEmf()}, {"shapes.wmf", ShapesWmf()}};
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    WriteBytes(path, c.bytes);
    ImageHolder image;
    ASSERT_TRUE(NativeImageLoadFromFile(image.h, WinPath(path).c_str(), 0)) << c.name;
    ASSERT_EQ(NativeImageGetWidth(image.h), 40u) << c.name;
    ASSERT_EQ(NativeImageGetHeight(image.h), 48u) << c.name;
    const std::vector<uint32_t> px = Composite(image.h, 0xFFFFFFFF);
    ASSERT_EQ(px.size(), 40u * 48u) << c.name;
    // Samples come from the composite over white, so pixels outside every shape read 0xFFFFFF.
    auto at = [&](int x, int y) { return px[size_t(y * 40 + x)]; };
    EXPECT_EQ(at(7, 7), 0xFF0000u) << c.name << ": inside the square";
    EXPECT_EQ(at(14, 7), 0xFFFFFFu) << c.name << ": right of the square";
    // (29,11) is the centre of the ellipse's box, which runs from 20,2 to 38,20.
    EXPECT_EQ(at(29, 11), 0x0000FFu) << c.name << ": the ellipse's centre";
    EXPECT_EQ(at(21, 3), 0xFFFFFFu) << c.name << ": the ellipse's corner stays clear";
    // The 3-wide line at y 30 covers about rows 29..31, so row 33 below it stays clear.
    EXPECT_EQ(at(20, 30), 0x000000u) << c.name << ": on the line";
    EXPECT_EQ(at(20, 33), 0xFFFFFFu) << c.name << ": below the line";
    // (10,40) lies inside the triangle (4,36), (36,36), (4,46).
    EXPECT_EQ(at(10, 40), 0x00FF00u) << c.name << ": inside the triangle";
    EXPECT_EQ(at(30, 44), 0xFFFFFFu) << c.name << ": beside the triangle";
  }
}

}  // namespace image_test
