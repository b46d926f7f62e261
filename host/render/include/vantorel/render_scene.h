// The engine road of `vantorel render`: a laid-out scene handed to the presentation engine
// the way the host does (engine, designer, canvas, palette, objects and sketches, a context
// on a memory DC, view, paint, detach, free) and the picture written as PNG.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <vantorel/render_layout.h>

namespace vantorel::cli {

inline constexpr double kEmuPerHost = 127.0;  // 12,700 EMU a point, hundredths of a point
inline constexpr int kMarginPixels = 16;

// Where model coordinates (hundredths of a point) land on the picture.
struct PixelMap {
  double minX = 0, minY = 0;  // EMU: the engine's extents
  double scale = 1;           // pixels per EMU
  double X(double host) const { return (host * kEmuPerHost - minX) * scale + kMarginPixels; }
  double Y(double host) const { return (host * kEmuPerHost - minY) * scale + kMarginPixels; }
};

struct SyncCounts {
  int topics = 0, branches = 0, relationships = 0, boundaries = 0, summaries = 0;
};

struct PaintRequest {
  int dpi = 96;
  std::string png;      // empty: painted, not written
  std::string svg;      // empty: no SVG
  int maxSide = 32767;  // larger pictures are refused before anything is allocated
};

struct Painted {
  int width = 0, height = 0;
  SyncCounts counts;
  std::vector<int> relationshipsDrawn, boundariesDrawn;  // indexes into the scene's lists
  PixelMap map;
  bool leaks = false;       // GDI objects or Luminar handles left alive
  double paintSeconds = 0;  // the PaintView call alone
};

// At most this many pixels a picture: 1 GiB of them at four bytes each (a picture 32,767
// pixels a side would take 4.3 GB).
inline constexpr double kMaxPicturePixels = double(1 << 28);

// Why a picture of the map's `extent` (hundredths of a point) is refused at the request's
// resolution, larger than it allows on a side or in area, with what to do instead; empty when
// it fits. `least`: the extent is the least the map can take, so a resolution that fits it
// may still be too high.
std::string PictureSizeRefusal(const MapExtent& extent, const PaintRequest& request, bool least = false);

// Measures every topic's text in its style and lays the scene out.
void MeasureAndLayOut(MapScene* scene);

// What came of making a described map's scene for a picture.
enum class SceneOutcome { kLaidOut, kNoTopic, kTooLarge };

// The scene of a described map (DescribeDocuments's answer, described with `indexPaths`: its
// first document) laid out with `layOut` for a picture at the request's resolution. A picture
// too large is refused, `refusal` saying why, as soon as that is known: from the described
// tree alone when it shows it, before the scene is made or a text measured; else once laid
// out. The description is let go before the layout.
SceneOutcome SceneForPicture(Value described, BranchOwner owner, const PaintRequest& request, MapScene* scene,
                             std::string* refusal, const std::function<void(MapScene*)>& layOut = MeasureAndLayOut);
// 0 painted (and written); 1 the engine failed or the picture is too large; 2 the PNG or the
// SVG cannot be written. `error` says why (or names what leaked, with `leaks` set).
int PaintScene(const MapScene& scene, const PaintRequest& request, Painted* out, std::string* error);

}  // namespace vantorel::cli
