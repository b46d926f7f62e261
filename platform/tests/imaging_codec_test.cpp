#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "kx2/ImageCodec.h"
#include "win/olectl.h"

namespace imaging_codec_test {

namespace {

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imaging-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::u16string Win(const std::string& name) const {
    std::u16string out = u"Z:";
    for (char c : (path / name).string()) out += c == '/' ? u'\\' : char16_t(c);
    return out;
  }
};

// 6x4 BGRA: left half opaque red, right half transparent.
std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> px(6 * 4 * 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = &px[size_t((y * 6 + x) * 4)];
      p[2] = 255, p[3] = 255;
    }
  return px;
}

}  // namespace

TEST(ImagingCodec, EveryEncoderRoundTripsThroughTheDecoder) {
  Folder folder;
  const std::vector<uint8_t> px = Pixels();
  for (int format : {KX2_IMAGE_PNG, KX2_IMAGE_GIF, KX2_IMAGE_TIFF, KX2_IMAGE_BMP}) {
    const std::u16string path = folder.Win("p" + std::to_string(format));
    ASSERT_TRUE(Kx2EncodeImageFile(path.c_str(), format, px.data(), 6, 4, 24, TRUE, 120, 120, 0)) << format;
    Kx2DecodedImage d;
    ASSERT_TRUE(Kx2DecodeImageFile(path.c_str(), &d)) << format;
    EXPECT_EQ(d.format, format);
    EXPECT_EQ(d.width, 6);
    EXPECT_EQ(d.height, 4);
    EXPECT_TRUE(d.hasAlpha) << format;
    EXPECT_EQ(d.pixels[2], 255) << format;        // red
    EXPECT_EQ(d.pixels[5 * 4 + 3], 0) << format;  // transparent
    if (format == KX2_IMAGE_TIFF || format == KX2_IMAGE_BMP) {
      EXPECT_NEAR(d.dpiX, 120, 0.5) << format;
    }
    Kx2FreeDecodedImage(&d);
  }
}

namespace {

// A PNG of 43 bytes: a 1 x 1 IHDR, then a text chunk whose header claims 2 GB.
const uint8_t kChunkBomb[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
                              0x15, 0xC4, 0x89, 0x7F, 0xFF, 0xFF, 0xF0, 0x74, 0x45, 0x58, 0x74, 0x61, 0x62};

// The process's peak resident size in MB.
long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

// A chunk longer than the bytes left is refused before libpng allocates what it claims.
TEST(ImagingCodec, APngChunkLongerThanTheDataIsRefusedWithoutAllocatingIt) {
  const long before = PeakMegabytes();
  Kx2DecodedImage d;
  EXPECT_FALSE(Kx2DecodeImage(kChunkBomb, sizeof kChunkBomb, &d));
  EXPECT_LT(PeakMegabytes() - before, 256) << "the decoder allocated what the chunk claims";
}

TEST(ImagingCodec, ProbeReadsHeadersAndRefusesDamage) {
  Folder folder;
  const std::vector<uint8_t> px = Pixels();
  const std::u16string path = folder.Win("j.jpg");
  ASSERT_TRUE(Kx2EncodeImageFile(path.c_str(), KX2_IMAGE_JPEG, px.data(), 6, 4, 24, FALSE, 96, 96, 80));
  FILE* f = fopen((folder.path / "j.jpg").c_str(), "rb");
  std::vector<uint8_t> bytes(4096);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
  fclose(f);
  int w = 0, h = 0;
  ASSERT_TRUE(Kx2ProbeImageSize(bytes.data(), bytes.size(), &w, &h));
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  Kx2DecodedImage d;
  EXPECT_FALSE(Kx2DecodeImage(bytes.data(), bytes.size() / 2, &d));
  EXPECT_FALSE(Kx2DecodeImage(bytes.data(), 3, &d));
  const uint8_t junk[] = "not a picture";
  EXPECT_EQ(Kx2SniffImage(junk, sizeof junk), KX2_IMAGE_UNKNOWN);
  EXPECT_FALSE(Kx2ProbeImageSize(junk, sizeof junk, &w, &h));
  // A PNG header claiming 40000 pixels a side.
  const uint8_t huge[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                            'I',  'H', 'D', 'R', 0,    0,    0x9C, 0x40, 0, 0, 0, 1};
  EXPECT_FALSE(Kx2ProbeImageSize(huge, sizeof huge, &w, &h));
  EXPECT_FALSE(Kx2EncodeImageFile(path.c_str(), KX2_IMAGE_BMP, px.data(), 40000, 1, 24, FALSE, 96, 96, 0));
}

TEST(ImagingPicture, OleLoadPicturePathRendersThePicture) {
  Folder folder;
  const std::vector<uint8_t> px = Pixels();
  const std::u16string path = folder.Win("p.gif");
  ASSERT_TRUE(Kx2EncodeImageFile(path.c_str(), KX2_IMAGE_GIF, px.data(), 6, 4, 24, TRUE, 96, 96, 0));
  IPicture* picture = nullptr;
  std::u16string mutablePath = path;
  ASSERT_EQ(OleLoadPicturePath(mutablePath.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(&picture)),
            S_OK);
  OLE_XSIZE_HIMETRIC hw = 0;
  OLE_YSIZE_HIMETRIC hh = 0;
  picture->get_Width(&hw);
  picture->get_Height(&hh);
  EXPECT_EQ(hw, 159);  // 6 px at 96 per inch
  EXPECT_EQ(hh, 106);
  // Rendered the usual way (source from the top, downwards) twice its size over white.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 12, info.bmiHeader.biHeight = -8, info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  PatBlt(dc, 0, 0, 12, 8, WHITENESS);
  EXPECT_EQ(picture->Render(dc, 0, 0, 12, 8, 0, hh, hw, -hh, nullptr), S_OK);
  GdiFlush();
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(p[2 * 12 + 2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p[2 * 12 + 9] & 0xFFFFFF, 0xFFFFFFu);  // transparent: the white shows
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  picture->Release();
  std::u16string missing = folder.Win("none.png");
  EXPECT_NE(OleLoadPicturePath(missing.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
}

TEST(ImagingCodec, ResolutionsOutsideTheHeaderFieldAreBounded) {
  struct Case {
    float dpi;
    uint32_t perMeter;
  } const cases[] = {{96, 3780}, {120, 4724}, {0, 0}, {-5, 0}, {NAN, 0}, {1e30f, 0x7FFFFFFF}, {INFINITY, 0x7FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(Kx2PelsPerMeter(c.dpi), c.perMeter) << c.dpi;
  // A decoded picture's resolution may be anything its file said: the BMP written from it
  // holds the field's largest value, and a bad one falls back to 96.
  Folder folder;
  const std::vector<uint8_t> px = Pixels();
  for (const float dpi : {1e30f, NAN}) {
    const std::u16string path = folder.Win("huge.bmp");
    ASSERT_TRUE(Kx2EncodeImageFile(path.c_str(), KX2_IMAGE_BMP, px.data(), 6, 4, 24, FALSE, dpi, dpi, 0)) << dpi;
    Kx2DecodedImage d;
    ASSERT_TRUE(Kx2DecodeImageFile(path.c_str(), &d));
    EXPECT_NEAR(d.dpiX, std::isnan(dpi) ? 96 : 0x7FFFFFFF * 0.0254, 1) << dpi;
    Kx2FreeDecodedImage(&d);
  }
}

namespace {

// Where the hand-made GIF's frame descriptor keeps its left offset: behind the header,
// the screen descriptor and the 8-colour table.
constexpr size_t kGifFrameLeft = 6 + 7 + 24 + 1;

// A GIF with an 8-colour global table (colour i has red i * 30), a screen of screenW x
// screenH and one frame of frameW x frameH whose code stream holds `indices` as plain
// codes: a clear code before every second pixel keeps the codes 4 bits wide.
std::vector<uint8_t> HandMadeGif(int screenW, int screenH, int frameW, int frameH, bool interlaced,
                                 const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&gif](int v) {
    gif.push_back(uint8_t(v & 0xFF));
    gif.push_back(uint8_t(v >> 8));
  };
  word(screenW), word(screenH);
  gif.insert(gif.end(), {0x82, 0, 0});  // a global table of 2^(2+1) colours
  for (int i = 0; i < 8; ++i) gif.insert(gif.end(), {uint8_t(i * 30), 0, 0});
  gif.push_back(0x2C);
  word(0), word(0), word(frameW), word(frameH);
  gif.push_back(interlaced ? 0x40 : 0);
  gif.push_back(3);  // the minimum code size: clear is 8, end 9
  std::vector<uint8_t> codes;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code) {
    bits |= code << count;
    count += 4;
    while (count >= 8) codes.push_back(uint8_t(bits)), bits >>= 8, count -= 8;
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) put(8);
    put(indices[i]);
  }
  if (indices.size() == size_t(frameW) * size_t(frameH)) put(9);
  if (count) codes.push_back(uint8_t(bits));
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    gif.push_back(uint8_t(n));
    gif.insert(gif.end(), codes.begin() + long(at), codes.begin() + long(at + n));
  }
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

// The process's peak virtual size in MB, which an allocation raises even when its pages
// are never touched.
long PeakVirtualMegabytes() {
  FILE* f = fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
  while (f && fgets(line, sizeof line, f))
    if (sscanf(line, "VmPeak: %ld kB", &kb) == 1) break;
  if (f) fclose(f);
  return kb / 1024;
}

}  // namespace

// An interlaced frame's lines come as rows 0, 4, 2, 6, 1, 3, 5, 7; the picture has them in place.
TEST(ImagingCodec, AnInterlacedGifFrameIsPutBackInRowOrder) {
  const std::vector<uint8_t> gif = HandMadeGif(1, 8, 1, 8, true, {0, 4, 2, 6, 1, 3, 5, 7});
  Kx2DecodedImage d;
  ASSERT_TRUE(Kx2DecodeImage(gif.data(), gif.size(), &d));
  ASSERT_EQ(d.height, 8);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(d.pixels[y * 4 + 2], y * 30) << "row " << y;
  Kx2FreeDecodedImage(&d);
}

// A frame may claim far more pixels than its screen and its bytes hold: the decoder reads
// it line by line onto the screen instead of holding the frame at its claimed size.
TEST(ImagingCodec, AGifFrameLargerThanItsScreenIsNeverHeldWhole) {
  const std::vector<uint8_t> part = {1, 2, 3, 4, 5, 6, 7, 0};
  const long before = PeakVirtualMegabytes();
  Kx2DecodedImage d;
  const std::vector<uint8_t> bomb = HandMadeGif(16, 16, 30000, 30000, false, part);
  EXPECT_FALSE(Kx2DecodeImage(bomb.data(), bomb.size(), &d)) << "the frame's bytes end early";
  EXPECT_LT(PeakVirtualMegabytes() - before, 256) << "the decoder allocated the frame's claimed size";
  // A frame wider than the screen, complete: what falls on the screen is drawn.
  std::vector<uint8_t> wide(40 * 2);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint8_t(i % 8);
  const std::vector<uint8_t> clipped = HandMadeGif(4, 2, 40, 2, false, wide);
  ASSERT_TRUE(Kx2DecodeImage(clipped.data(), clipped.size(), &d));
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(d.pixels[3 * 4 + 2], 3 * 30);
  EXPECT_EQ(d.pixels[(4 + 0) * 4 + 2], 0);  // row 1 starts at index 40 % 8 == 0
  Kx2FreeDecodedImage(&d);
}

// A screen side of 0 takes the first frame's extent, and the probe tells the size the
// decoder gives, so that a caller can refuse a picture before decoding it.
TEST(ImagingCodec, AGifWithoutAScreenIsAsLargeAsItsFirstFrameReaches) {
  std::vector<uint8_t> gif = HandMadeGif(0, 0, 3, 2, false, {1, 2, 3, 4, 5, 6});
  gif[kGifFrameLeft] = 2;  // the frame starts 2 pixels in
  int w = 0, h = 0;
  ASSERT_TRUE(Kx2ProbeImageSize(gif.data(), gif.size(), &w, &h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 2);
  Kx2DecodedImage d;
  ASSERT_TRUE(Kx2DecodeImage(gif.data(), gif.size(), &d));
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.pixels[2 * 4 + 2], 30);  // the frame's first pixel, colour 1
  Kx2FreeDecodedImage(&d);
}

}  // namespace imaging_codec_test
