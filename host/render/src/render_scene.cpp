// Handing a laid-out map to the presentation engine to draw, for `vantorel render`.
#include <vantorel/render_scene.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include <cairo-svg.h>
#include <cairo.h>

#include <kx2/GdiCairo.h>
#include <kx2/OutputFile.h>
#include <kx2/PathMap.h>
#include <plastrum/format/PresentEngine.h>
#include <plastrum/format/PresentFill.h>
#include <plastrum/format/PresentLine.h>
#include <plastrum/format/PresentShape.h>
#include <plastrum/format/ShapeHandler.h>
#include <plastrum/present/canvas/PresentCanvas.h>
#include <plastrum/present/designer/Designer.h>
#include <plastrum/present/shell/present_context.h>
#include <plastrum/present/shell/present_exports.h>
#include <plastrum/present/text/Calligraphy.h>
#include <plastrum/present/text/Typography.h>
#include <hostapi/present_host.h>
#include <win/gdi.h>
#include <win/gdi_text.h>
#include <win/kernel.h>

namespace vantorel::cli {
namespace {

// The picture's box in EMU, grown point by point from the engine's drawn extents of the tree,
// the fold marks outside them and the relationships' curves as drawn (the engine's extents
// hold a curve's control points, which may lie far beyond it).
struct PictureExtents {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool set = false;

  void Include(float x, float y) {
    if (!set) {
      minX = maxX = x;
      minY = maxY = y;
      set = true;
      return;
    }
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // A box in host units, grown by `pad` on every side.
  void IncludeHost(const MapBox& b, int32_t pad) {
    Include(float((b.x - pad) * kEmuPerHost), float((b.y - pad) * kEmuPerHost));
    Include(float((b.Right() + pad) * kEmuPerHost), float((b.Bottom() + pad) * kEmuPerHost));
  }
  bool IsSet() const { return set; }
};

constexpr LONG kBranchKind = 102;    // cubic curve
constexpr LONG kRelationKind = 200;  // curved relationship
constexpr LONG kBoundaryKind = 304;  // rounded boundary
constexpr LONG kElbowKind = 103;     // polyline at right angles

// A GDI font for a topic's text style at a resolution, freed with the object.
class TopicFont {
 public:
  TopicFont(const TextStyle& t, int dpi) {
    const int height = -std::max(1, static_cast<int>(std::lround(t.size / 100.0 * dpi / 72.0)));
    font_ = CreateFontW(height, 0, 0, 0, t.bold ? 700 : 400, t.italic, 0, 0, 1, 0, 0, 0, 0, t.face.c_str());
  }
  ~TopicFont() {
    if (font_) DeleteObject(font_);
  }
  TopicFont(const TopicFont&) = delete;
  TopicFont& operator=(const TopicFont&) = delete;
  HFONT get() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

// A memory DC over a white 32-bit DIB section.
class PictureTarget {
 public:
  bool Create(int width, int height, int dpi) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_ || !bits) return false;
    // White, its unused fourth byte too: one memset over the rows.
    std::memset(bits, 0xFF, size_t(width) * size_t(height) * 4);
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return false;
    old_ = SelectObject(dc_, bitmap_);
    Kx2GdiSetResolution(dc_, dpi, dpi);
    return true;
  }
  ~PictureTarget() {
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HDC dc_ = nullptr;
};

// One font per face, size, weight, slant and decorations.
using FontKey = std::tuple<std::u16string, int32_t, bool, bool, bool, bool>;
FontKey KeyOf(const TextStyle& t) { return {t.face, t.size, t.bold, t.italic, t.underline, t.strike}; }

// A typography text object for a topic's face (in both slots), em size and weight.
Present::Text::TextObject* NewTopicTextObject(IPresentTypography* typography, const TextStyle& t) {
  if (!typography) return nullptr;
  Present::Text::TextFormat format{};
  format.weight = t.bold ? 700 : 400;
  if (t.italic) format.flags |= Present::Text::kFormatItalic;
  for (auto& slot : format.slots) {
    const size_t n = std::min<size_t>(t.face.size(), 31);
    std::copy_n(t.face.begin(), n, slot.faceName);
    slot.size = -t.size;  // negative: the em height
    slot.widthPercent = 100;
  }
  return typography->NewTextObject(&format);
}

// What the owner is asked to draw for a node: its host value B says which text of the item
// that host value A numbers.
enum TextOf : LONG { kTopicTitle = 0, kTopicLabels = 1, kRelationshipTitle = 2 };

// Lines of one text as measured, and how they look.
struct LinesView {
  const TextStyle& style;
  const std::vector<std::u16string>& lines;
  const std::vector<int32_t>& widths;
  int32_t lineHeight;
};

LinesView ViewOf(const MapCaption& c) { return LinesView{c, c.lines, c.lineWidths, c.lineHeight}; }

// The stand-in's canvas owner: no picture files; a topic's text (its title, its labels) or a
// relationship's title drawn on the picture's DC, line by line, in its colour, with its
// underline and strike-out.
class RenderOwner final : public IPresentCanvasOwner {
 public:
  RenderOwner(const MapScene& scene, HDC dc, int dpi, IPresentDesigner* designer, IPresentCanvas* canvas)
      : scene_(scene), dc_(dc), dpi_(dpi), designer_(designer), canvas_(canvas) {}
  ~RenderOwner() {
    if (IPresentTypography* typography = designer_->GetTypography())
      for (auto& [key, object] : textObjects_)
        if (object) typography->FreeTextObject(object);
  }
  RenderOwner(const RenderOwner&) = delete;
  RenderOwner& operator=(const RenderOwner&) = delete;
  PixelMap map;
  int textsDrawn = 0;
  void SetDc(HDC dc) { dc_ = dc; }

  BOOL GetBinaryDataFile(LONG, VtlPathBuffer* path) override {
    if (!path || !path->text || path->capacity == 0) return FALSE;
    path->text[0] = 0;
    return TRUE;
  }
  BOOL DrawText(const void* record, LONG hostA, LONG hostB, POINT anchor) override {
    if (!record || hostA < 0) return FALSE;
    const auto index = static_cast<size_t>(hostA);
    BOOL ok = FALSE;
    if (hostB == kRelationshipTitle) {
      if (index >= scene_.relationships.size()) return FALSE;
      ok = DrawLines(record, ViewOf(scene_.relationships[index].title), anchor);
    } else {
      if (index >= scene_.topics.size()) return FALSE;
      const MapTopic& t = scene_.topics[index];
      if (hostB == kTopicLabels) {
        ok = DrawLines(record, ViewOf(t.labels), anchor);
      } else {
        ok = DrawLines(record, LinesView{t, LinesOf(t), t.lineWidths, t.lineHeight}, anchor);
        if (ok) DrawDecorations(t, anchor);
      }
    }
    if (ok) ++textsDrawn;
    return ok;
  }

 private:
  const std::vector<std::u16string>& LinesOf(const MapTopic& t) {
    if (!t.lines.empty()) return t.lines;
    fallbackLines_ = SplitLines(t.text);
    return fallbackLines_;
  }
  // As the host does: a calligraphy over the paint's own render, for this text only, given
  // the canvas's palette (without one it draws every text black); GDI text when the engine
  // makes none.
  BOOL DrawLines(const void* record, const LinesView& text, POINT anchor) {
    const TextStyle& t = text.style;
    const std::vector<std::u16string>& lines = text.lines;
    auto* calligraphy = static_cast<IPresentCalligraphy*>(designer_->NewCalligraphy(const_cast<void*>(record)));
    const std::unique_ptr<IPresentCalligraphy, std::function<void(IPresentCalligraphy*)>> held(
        calligraphy, [this](IPresentCalligraphy* c) { designer_->FreeCalligraphy(c); });
    if (calligraphy) {
      if (Present::Text::TextObject* object = TextObjectFor(t)) {
        calligraphy->SetPalette(canvas_->GetPalette());
        const auto x = static_cast<int32_t>(std::lround(map.X(anchor.x) * 7200.0 / dpi_));
        const auto y = static_cast<int32_t>(std::lround(map.Y(anchor.y) * 7200.0 / dpi_));
        BOOL ok = TRUE;
        for (size_t i = 0; i < lines.size() && ok; ++i) {
          Present::Text::CalligraphyText line{
              object, x, y + static_cast<int32_t>(i) * text.lineHeight, 0, t.textColor, 0, 0, 0x10000000u};
          if (!lines[i].empty())
            ok = calligraphy->DrawText(&line, lines[i].c_str(), int(lines[i].size()), nullptr, nullptr);
        }
        return ok;
      }
    }
    const HFONT font = FontFor(t);
    if (!font) return FALSE;
    HGDIOBJ old = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB((t.textColor >> 16) & 0xFF, (t.textColor >> 8) & 0xFF, t.textColor & 0xFF));
    BOOL ok = TRUE;
    for (size_t i = 0; i < lines.size() && ok; ++i)
      ok = TextOutW(dc_, static_cast<int>(std::lround(map.X(anchor.x))),
                    static_cast<int>(std::lround(map.Y(anchor.y + static_cast<LONG>(i) * text.lineHeight))),
                    lines[i].c_str(), int(lines[i].size()));
    SelectObject(dc_, old);
    return ok;
  }
  // Underline and strike-out under and through each line, in the text's colour, a twelfth
  // of the em thick (at least a pixel).
  void DrawDecorations(const MapTopic& t, POINT anchor) {
    if ((!t.underline && !t.strike) || t.lineHeight <= 0 || t.lines.empty()) return;
    const double em = t.size / 100.0 * dpi_ / 72.0;
    const int thickness = std::max(1, static_cast<int>(std::lround(em / 12)));
    HPEN pen =
        CreatePen(PS_SOLID, thickness, RGB((t.textColor >> 16) & 0xFF, (t.textColor >> 8) & 0xFF, t.textColor & 0xFF));
    if (!pen) return;
    HGDIOBJ old = SelectObject(dc_, pen);
    for (size_t i = 0; i < t.lines.size() && i < t.lineWidths.size(); ++i) {
      const LONG top = anchor.y + static_cast<LONG>(i) * t.lineHeight;
      const int x0 = static_cast<int>(std::lround(map.X(anchor.x)));
      const int x1 = static_cast<int>(std::lround(map.X(anchor.x + t.lineWidths[i])));
      for (const double at : {t.underline ? 0.92 : -1.0, t.strike ? 0.55 : -1.0}) {
        if (at < 0) continue;
        const int y = static_cast<int>(std::lround(map.Y(top + at * t.lineHeight)));
        MoveToEx(dc_, x0, y, nullptr);
        LineTo(dc_, x1, y);
      }
    }
    SelectObject(dc_, old);
    DeleteObject(pen);
  }
  // One typography text object per face, size, weight and slant.
  Present::Text::TextObject* TextObjectFor(const TextStyle& t) {
    auto& object = textObjects_[KeyOf(t)];
    if (!object) object = NewTopicTextObject(designer_->GetTypography(), t);
    return object;
  }
  // One font per face, size, weight, slant and decorations for the whole paint.
  HFONT FontFor(const TextStyle& t) {
    auto& font = fonts_[KeyOf(t)];
    if (!font) font = std::make_unique<TopicFont>(t, dpi_);
    return font->get();
  }

  const MapScene& scene_;
  HDC dc_;
  int dpi_;
  IPresentDesigner* designer_;
  IPresentCanvas* canvas_;
  std::vector<std::u16string> fallbackLines_;
  std::map<FontKey, std::unique_ptr<TopicFont>> fonts_;
  std::map<FontKey, Present::Text::TextObject*> textObjects_;
};

// Measures texts in hundredths of a point with a calligraphy over a context of an engine of
// its own, on a memory DC at 96 DPI; GDI's extents when the engine gives no calligraphy.
class TextMeasurer {
 public:
  TextMeasurer() : dc_(CreateCompatibleDC(nullptr)) {
    engine_ = CreatePresentEngine();
    designer_ = engine_ ? engine_->GetDesigner() : nullptr;
    if (!designer_ || !dc_) return;
    context_ = designer_->NewContext();
    if (!context_) return;
    context_->SetDefaultDpi(96);
    context_->SetDevice(dc_);
    calligraphy_ = static_cast<IPresentCalligraphy*>(designer_->NewContextCalligraphy(context_));
  }
  ~TextMeasurer() {
    if (designer_) {
      if (calligraphy_) designer_->FreeCalligraphy(calligraphy_);
      if (IPresentTypography* typography = designer_->GetTypography())
        for (auto& [key, object] : objects_)
          if (object) typography->FreeTextObject(object);
      if (context_) {
        context_->DetachDevice();
        designer_->FreeContext(context_);
      }
    }
    if (engine_) DestroyPresentEngine();
    fonts_.clear();
    if (dc_) DeleteDC(dc_);
  }
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;
  // The designer's text rectangle of a topic kind: the shape whose text rectangle holds the
  // padded text, and where that text lies in it.
  bool ShapeAround(int32_t kind, int32_t width, int32_t height, MapBox* box, int32_t* x, int32_t* y) {
    if (!designer_) return false;
    const PresentTextSize text{width, height, 0};
    const PresentTextRectRequest request{kind, &text, &text};
    LONG out[6] = {};
    if (!designer_->GetTextRect(&request, out)) return false;
    box->width = out[0];
    box->height = out[1];
    *x = out[2];
    *y = out[3];
    return true;
  }
  // The title's lines (its own, wrapped at the map's width or 30 em), each line's width,
  // the line height and the size of the whole.
  void operator()(MapTopic& t) {
    Lines(t, t.text, t.wrapWidth > 0 ? t.wrapWidth : kWrapEms * t.size, &t.lines, &t.lineWidths, &t.lineHeight);
    t.textWidth = std::max(1, *std::max_element(t.lineWidths.begin(), t.lineWidths.end()));
    t.textHeight = t.lineHeight * static_cast<int32_t>(t.lines.size());
  }
  void operator()(MapCaption& c) {
    Lines(c, c.text, kWrapEms * c.size, &c.lines, &c.lineWidths, &c.lineHeight);
    c.textWidth = std::max(1, *std::max_element(c.lineWidths.begin(), c.lineWidths.end()));
    c.textHeight = c.lineHeight * static_cast<int32_t>(c.lines.size());
  }

 private:
  // A text's own lines, each wrapped at `maxWidth`, with their widths and the line height.
  void Lines(const TextStyle& style, const std::u16string& text, int32_t maxWidth, std::vector<std::u16string>* lines,
             std::vector<int32_t>* widths, int32_t* lineHeight) {
    lines->clear();
    widths->clear();
    *lineHeight = 0;
    auto add = [&](const std::u16string& line, SIZE extent) {
      lines->push_back(line);
      widths->push_back(static_cast<int32_t>(extent.cx));
      *lineHeight = std::max(*lineHeight, static_cast<int32_t>(extent.cy));
    };
    for (const std::u16string& own : SplitLines(text)) {
      std::vector<int32_t> advances;
      SIZE extent = Measure(style, own, &advances);
      if (extent.cx <= maxWidth || own.size() < 2) {
        add(own, extent);
        continue;
      }
      for (const std::u16string& piece : WrapLine(own, advances, maxWidth)) add(piece, Measure(style, piece, nullptr));
    }
  }
  // A line's extent in hundredths of a point and, when asked, the running advance after
  // each unit; an empty line is as high as a blank.
  SIZE Measure(const TextStyle& t, const std::u16string& line, std::vector<int32_t>* advances) {
    const std::u16string text = line.empty() ? u" " : line;
    std::vector<int32_t> running(text.size());
    SIZE extent{0, 0};
    if (calligraphy_) {
      auto& object = objects_[KeyOf(t)];
      if (!object) object = NewTopicTextObject(designer_->GetTypography(), t);
      Present::Text::CalligraphyText record{object, 0, 0, 0, 0xFF000000u, 0, 0, 0x10000000u};
      if (object && calligraphy_->MeasureText(&record, text.c_str(), int(text.size()), running.data(), &extent, 0) &&
          extent.cx > 0 && extent.cy > 0) {
        if (line.empty()) extent.cx = 0;
        if (advances) *advances = std::move(running);
        return extent;
      }
    }
    auto& font = fonts_[KeyOf(t)];
    if (!font) font = std::make_unique<TopicFont>(t, 96);
    SIZE size{0, 0};
    HGDIOBJ old = SelectObject(dc_, font->get());
    GetTextExtentPoint32W(dc_, text.c_str(), int(text.size()), &size);
    SelectObject(dc_, old);
    // 7,200 hundredths of a point an inch at 96 pixels; no advances: such a line is not wrapped.
    if (advances) advances->clear();
    return SIZE{line.empty() ? 0 : size.cx * 75, std::max<LONG>(size.cy, 1) * 75};
  }

  HDC dc_;
  IPresentEngine* engine_ = nullptr;
  IPresentDesigner* designer_ = nullptr;
  IPresentContext* context_ = nullptr;
  IPresentCalligraphy* calligraphy_ = nullptr;
  std::map<FontKey, Present::Text::TextObject*> objects_;
  std::map<FontKey, std::unique_ptr<TopicFont>> fonts_;
};

// Styles interned once per distinct set of colours, widths, arrows and dashes.
// Shape styles as the host makes them: a shape context of the engine's default shape gets
// the line and fill, is applied to a new shape (which interns the nested line and fills) and
// the shape is interned through the engine's shape handler. One identifier per look.
class StyleBook {
 public:
  explicit StyleBook(IPresentEngine* engine) : engine_(engine) {}
  LONG Shape(uint32_t fillArgb, uint32_t lineArgb, int32_t width, uint8_t beginArrow = 0, uint8_t endArrow = 0,
             uint8_t dash = 0) {
    const auto key = std::make_tuple(fillArgb, lineArgb, width, beginArrow, endArrow, dash);
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    IPresentShapeHandler* handler = engine_ ? engine_->GetShapeHandler() : nullptr;
    // A context expanded from the default shape: every field common, so Apply carries all.
    CPresentShape* shape = engine_ ? engine_->NewShape(nullptr) : nullptr;
    IPresentShapeCtx* held = shape ? engine_->NewShapeCtx(shape) : nullptr;
    LONG id = -1;
    if (handler && held && shape) {
      auto* context = static_cast<CPresentShapeCtx*>(held);
      CPresentLineCtx& line = context->line;
      line.fill.v.type = lineArgb ? 1 : 0;
      line.fill.v.solidColor = PresentColorRef(lineArgb, 0);
      line.v.width = width;
      line.v.beginArrowType = beginArrow;
      line.v.endArrowType = endArrow;
      line.v.dashType = dash;
      // Large arrowheads: a relationship's direction reads at a glance.
      line.v.beginArrowSize = 8;
      line.v.endArrowSize = 8;
      context->fill.v.type = fillArgb ? 1 : 0;
      context->fill.v.solidColor = PresentColorRef(fillArgb, 0);
      if (held->Apply(shape)) id = handler->InternShape(shape);
    }
    if (shape) engine_->FreeShape(shape);
    if (held) engine_->FreeShapeCtx(held);
    ids_.emplace(key, id);
    return id;
  }

 private:
  IPresentEngine* engine_;
  std::map<std::tuple<uint32_t, uint32_t, int32_t, uint8_t, uint8_t, uint8_t>, LONG> ids_;
};

// A line node (branch, relationship, boundary) placed at the origin with its own points.
bool SyncLine(IPresentCanvas* canvas, LONG kind, LONG shapeId, std::vector<POINT> points) {
  PresentGeometryInfo geometry{0, 0, 0, 0, points.data(), LONG(points.size())};
  PresentObjectInfo info{nullptr, kind, shapeId, 0, &geometry, -1, 0};
  if (!canvas->SyncObject(&info)) return false;
  PresentSketchInfo sketch{};
  sketch.node = info.node;
  sketch.geometry = &geometry;
  return canvas->SetSketch(&sketch) != FALSE;
}

// The engine centres the fold mark, 14 pixels across at 96 DPI, on its anchor. On the box's
// edge it covered the first letter of a left-hand topic whose text sits close to its border;
// it sits just outside the outer edge instead (kFoldMarkOffset, 8 pixels at 96 DPI).

// The fold mark's centre, in host units from the map's origin.
POINT FoldMarkCentre(const MapTopic& t) {
  return {t.side > 0 ? t.box.Right() + kFoldMarkOffset : t.box.x - kFoldMarkOffset, t.box.MidY()};
}
bool ShowsFoldMark(const MapTopic& t) { return t.visible && t.folded && !t.children.empty(); }

constexpr LONG kUnderlineKind = 400;
// Where branches meet a topic: the middle of its side, or the line under an underlined one.
LONG BranchY(const MapTopic& t) { return t.kind == kUnderlineKind ? t.box.Bottom() : t.box.MidY(); }

// The engine's branch kind drawing a host branch shape, and its four points from the
// parent's side `a` to the child's side `d` (the engine runs a branch from its last point).
LONG BranchKindOf(int32_t shape) {
  switch (shape) {
    case kBranchStraight:
      return 100;
    case kBranchArc:
      return 101;  // quadratic
    case kBranchElbow:
      return 103;  // polyline at right angles
    case kBranchRoundedElbow:
      return 104;
    case kBranchShearedElbow:
      return 105;
    case kBranchAngle:
      return 106;
    default:
      return kBranchKind;
  }
}

std::vector<POINT> BranchPoints(int32_t shape, POINT a, POINT d) {
  const LONG mid = (a.x + d.x) / 2;
  // The quadratic's one control point (either middle point) level with the child.
  if (shape == kBranchArc) return {a, {mid, d.y}, {mid, d.y}, d};
  return {a, {mid, a.y}, {mid, d.y}, d};
}

bool SyncBoundaries(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  for (size_t i = 0; i < scene.boundaries.size(); ++i) {
    const MapBoundary& b = scene.boundaries[i];
    if (!b.visible) continue;
    const LONG x0 = b.box.x, y0 = b.box.y, x1 = b.box.Right(), y1 = b.box.Bottom();
    if (!SyncLine(canvas, kBoundaryKind, styles.Shape(b.fillColor, b.lineColor, b.width, 0, 0, b.dash),
                  {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}))
      return false;
    ++out->counts.boundaries;
    out->boundariesDrawn.push_back(static_cast<int>(i));
  }
  return true;
}

// Each visible topic's branch from its parent in its shape, width and colour; none where
// its line shape says none.
bool SyncBranches(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  for (size_t i = 1; i < scene.topics.size(); ++i) {
    const MapTopic& t = scene.topics[i];
    if (!t.visible || !t.Attached() || t.branchShape == kBranchNone) continue;
    const MapTopic& parent = scene.topics[static_cast<size_t>(t.parent)];
    const MapBox& p = parent.box;
    const POINT a{t.side > 0 ? p.Right() : p.x, BranchY(parent)};
    const POINT d{t.side > 0 ? t.box.x : t.box.Right(), BranchY(t)};
    if (!SyncLine(canvas, BranchKindOf(t.branchShape), styles.Shape(0, t.branchColor, t.branchWidth),
                  BranchPoints(t.branchShape, a, d)))
      return false;
    ++out->counts.branches;
  }
  return true;
}

// A caption's box as a figure of `kind` at `at` (host units from the map's origin), its text
// drawn by the owner as host value B `which` of item `item`.
bool SyncCaption(IPresentCanvas* canvas, const MapCaption& c, MapPoint at, LONG kind, LONG shapeId, LONG item,
                 TextOf which) {
  PresentGeometryInfo geometry{c.box.width, c.box.height, 0, 0, nullptr, 0};
  PresentObjectInfo info{nullptr, kind, shapeId, 0, &geometry, item, which};
  if (!canvas->SyncObject(&info)) return false;
  PresentSecondAnchor text{1, c.textX, c.textY, {c.textWidth, c.textHeight, 0}, 0, 0};
  PresentSketchInfo sketch{};
  sketch.node = info.node;
  sketch.x = at.x;
  sketch.y = at.y;
  sketch.geometry = &geometry;
  sketch.second = &text;
  return canvas->SetSketch(&sketch) != FALSE;
}

constexpr LONG kRectangleKind = 402, kRoundedKind = 403;
// Labels in a light box with a fine border; a relationship's title on white without one, so
// that the curve under it does not run through the text.
constexpr uint32_t kLabelFill = 0xFFF2F2F2u, kLabelLine = 0xFFBFBFBFu;
constexpr int32_t kLabelLineWidth = 75;

bool SyncTopics(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  for (size_t i = 0; i < scene.topics.size(); ++i) {
    const MapTopic& t = scene.topics[i];
    if (!t.visible) continue;
    // An underline is the rectangle of its kind flattened onto the box's bottom edge.
    const bool underline = t.kind == kUnderlineKind;
    const LONG top = underline ? t.box.Bottom() : t.box.y;
    PresentGeometryInfo geometry{t.box.width, underline ? 0 : t.box.height, 0, 0, nullptr, 0};
    PresentObjectInfo info{
        nullptr, t.kind, styles.Shape(t.fillColor, t.lineColor, t.level == 0 ? 150 : 100), 0, &geometry, LONG(i), 0};
    if (!canvas->SyncObject(&info)) return false;
    const POINT mark = FoldMarkCentre(t);
    PresentFirstAnchor fold{2, mark.x - t.box.x, mark.y - top};
    PresentSecondAnchor text{1, t.textX, t.textY - (top - t.box.y), {t.textWidth, t.textHeight, 0}, 0, 0};
    PresentSketchInfo sketch{};
    sketch.node = info.node;
    sketch.x = t.box.x;
    sketch.y = top;
    sketch.geometry = &geometry;
    sketch.first = ShowsFoldMark(t) ? &fold : nullptr;
    sketch.second = &text;
    if (!canvas->SetSketch(&sketch)) return false;
    ++out->counts.topics;
    // The labels after their topic: drawn over its fill.
    if (!t.labels.Empty() &&
        !SyncCaption(canvas, t.labels, MapPoint{t.box.x + t.labels.box.x, t.box.y + t.labels.box.y}, kRoundedKind,
                     styles.Shape(kLabelFill, kLabelLine, kLabelLineWidth), LONG(i), kTopicLabels))
      return false;
  }
  return true;
}

bool SyncRelationships(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  for (size_t i = 0; i < scene.relationships.size(); ++i) {
    const MapRelationship& r = scene.relationships[i];
    const MapTopic& f = scene.topics[static_cast<size_t>(r.from)];
    const MapTopic& t = scene.topics[static_cast<size_t>(r.to)];
    if (!f.visible || !t.visible) continue;
    std::vector<POINT> curve;
    for (const MapPoint& p : r.curve) curve.push_back(POINT{p.x, p.y});
    if (!SyncLine(canvas, kRelationKind, styles.Shape(0, r.color, r.width, r.beginArrow, r.endArrow, r.dash), curve))
      return false;
    ++out->counts.relationships;
    out->relationshipsDrawn.push_back(static_cast<int>(i));
    if (!r.title.Empty() && !SyncCaption(canvas, r.title, MapPoint{r.title.box.x, r.title.box.y}, kRectangleKind,
                                         styles.Shape(0xFFFFFFFFu, 0, 0), LONG(i), kRelationshipTitle))
      return false;
  }
  return true;
}

// A summary's bracket: two elbows from its ends, along the far side of the members, meeting
// at its tip level with the summary topic.
bool SyncSummaries(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  for (const MapSummary& s : scene.summaries) {
    if (!s.visible) continue;
    const MapBox& b = s.bracket;
    const LONG near = s.side > 0 ? b.x : b.Right(), far = s.side > 0 ? b.Right() : b.x, mid = (near + far) / 2;
    const LONG tip =
        s.topic >= 0 ? std::clamp(scene.topics[static_cast<size_t>(s.topic)].box.MidY(), b.y, b.Bottom()) : b.MidY();
    const LONG shape = styles.Shape(0, s.lineColor, s.width);
    for (const LONG end : {LONG(b.y), LONG(b.Bottom())})
      if (!SyncLine(canvas, kElbowKind, shape, {{far, tip}, {mid, tip}, {mid, end}, {near, end}})) return false;
    ++out->counts.summaries;
  }
  return true;
}

// Boundaries first so that topics and branches lie over their fill; relationships come last,
// after the tree's extents are read.
bool SyncTree(IPresentCanvas* canvas, const MapScene& scene, StyleBook& styles, Painted* out) {
  return SyncBoundaries(canvas, scene, styles, out) && SyncBranches(canvas, scene, styles, out) &&
         SyncSummaries(canvas, scene, styles, out) && SyncTopics(canvas, scene, styles, out);
}

// Each drawn relationship's curve with its line and arrowheads (an arrowhead is a few line
// widths across), and its title.
void IncludeRelationships(const MapScene& scene, const Painted& painted, PictureExtents* ext) {
  constexpr int32_t kArrowWidths = 6;
  for (const int i : painted.relationshipsDrawn) {
    const MapRelationship& r = scene.relationships[static_cast<size_t>(i)];
    const int32_t widths = r.beginArrow || r.endArrow ? kArrowWidths : 1;
    ext->IncludeHost(CurveBounds(r.curve), std::max<int32_t>(r.width, 100) * widths);
    if (!r.title.Empty()) ext->IncludeHost(r.title.box, 0);
  }
}

// The classic palette the canvas reads its indexed colours from.
constexpr DWORD kPalette[12] = {0xFF000000, 0xFFFFFFFF, 0xFF1F497D, 0xFFEEECE1, 0xFF4F81BD, 0xFFC0504D,
                                0xFF9BBB59, 0xFF8064A2, 0xFF4BACC6, 0xFFF79646, 0xFF0000FF, 0xFF800080};

// Why an output could not be written, from the platform's last error.
std::string WhyNotWritten(const std::string& path) {
  const DWORD error = GetLastError();
  std::string why;
  switch (error) {
    case ERROR_DISK_FULL:
      why = "the disk or device is full";
      break;
    case ERROR_ACCESS_DENIED:
      why = "permission denied, or it is a folder";
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      why = "its folder does not exist";
      break;
    case ERROR_WRITE_FAULT:
      why = "writing it failed";
      break;
    default:
      why = "error " + std::to_string(error);
  }
  return path + ": cannot be written: " + why;
}

// Cairo's SVG bytes into the output, keeping why a write failed.
struct SvgSink {
  FILE* file;
  DWORD error = 0;
};

cairo_status_t WriteToOutput(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<SvgSink*>(closure);
  if (std::fwrite(data, 1, length, sink->file) == length) return CAIRO_STATUS_SUCCESS;
  if (!sink->error) sink->error = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
  return CAIRO_STATUS_WRITE_ERROR;
}

// The same paint again on a DC over a Cairo SVG surface of the picture's size, into `output`
// (opened, not committed: the caller commits it once every picture is painted).
int PaintSvg(IPresentCanvas* canvas, IPresentContext* context, RenderOwner& owner, PresentViewInfo view,
             const PaintRequest& request, const Painted& out, kx2::OutputFile& output, std::string* error) {
  if (!output.IsOpen()) {
    *error = WhyNotWritten(request.svg);
    return 2;
  }
  SvgSink sink{output.Stream()};
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(WriteToOutput, &sink, out.width, out.height);
  int code = 0;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    code = 2;
  } else {
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    HDC dc = Kx2GdiCreateDcForSurface(surface);
    if (!dc) {
      code = 1;
    } else {
      Kx2GdiSetResolution(dc, request.dpi, request.dpi);
      owner.SetDc(dc);
      context->DetachDevice();
      context->SetDevice(dc);
      if (!canvas->AttachContext(context) || !canvas->PaintView(&view)) {
        *error = "the engine did not paint the map as SVG";
        code = 1;
      }
      canvas->DetachRender();
      context->DetachDevice();
      DeleteDC(dc);
    }
    cairo_surface_finish(surface);
    if (code == 0 && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) code = 2;
  }
  cairo_surface_destroy(surface);
  if (code == 2) {
    SetLastError(sink.error ? sink.error : ERROR_WRITE_FAULT);
    *error = WhyNotWritten(request.svg);
  }
  return code;
}

}  // namespace

int PaintScene(const MapScene& scene, const PaintRequest& request, Painted* out, std::string* error) {
  *out = Painted{};
  const LONG gdiBefore = Kx2GdiLiveObjects(0);
  int code = 0;
  {
    IPresentEngine* engine = CreatePresentEngine();
    if (!engine) {
      *error = "the presentation engine did not start";
      return 1;
    }
    IPresentDesigner* designer = engine->GetDesigner();
    IPresentCanvas* canvas = designer ? designer->NewCanvas() : nullptr;
    IPresentContext* context = designer ? designer->NewContext() : nullptr;
    StyleBook styles(engine);
    double drawnMinX = 0, drawnMinY = 0;  // EMU
    PictureTarget target;
    std::unique_ptr<RenderOwner> owner;
    if (!canvas || !context) {
      *error = "the engine gave no canvas or context";
      code = 1;
    } else {
      for (BYTE i = 0; i < 12; ++i) canvas->SetPaletteColor(i, kPalette[i]);
      if (!SyncTree(canvas, scene, styles, out)) {
        *error = "the engine refused the map's objects";
        code = 1;
      }
    }
    PictureExtents ext;
    PresentDrawnExtents drawn{};
    if (code == 0) {
      // The tree's sketches' extents hold its boxes and lines.
      if (canvas->GetDrawnExtents(&drawn)) {
        ext.Include(drawn.minX, drawn.minY);
        ext.Include(drawn.maxX, drawn.maxY);
      }
      if (!SyncRelationships(canvas, scene, styles, out)) {
        *error = "the engine refused the map's objects";
        code = 1;
      }
    }
    if (code == 0) {
      // The engine places the corner of all its extents, the relationships' too, at the view's
      // origin; the fold marks and curves stand outside the tree's.
      if (canvas->GetDrawnExtents(&drawn)) {
        drawnMinX = drawn.minX;
        drawnMinY = drawn.minY;
      }
      IncludeRelationships(scene, *out, &ext);
      for (const MapTopic& t : scene.topics) {
        if (!ShowsFoldMark(t)) continue;
        const POINT c = FoldMarkCentre(t);
        for (const int corner : {-1, 1})
          ext.Include(float((c.x + corner * kFoldMarkRadius) * kEmuPerHost),
                      float((c.y + corner * kFoldMarkRadius) * kEmuPerHost));
      }
      out->map.scale = request.dpi / (72.0 * 12700.0);
      if (ext.IsSet()) {
        out->map.minX = ext.minX;
        out->map.minY = ext.minY;
      }
      const double w = ext.IsSet() ? (ext.maxX - ext.minX) * out->map.scale : 0;
      const double h = ext.IsSet() ? (ext.maxY - ext.minY) * out->map.scale : 0;
      if (!(w + 2 * kMarginPixels <= request.maxSide) || !(h + 2 * kMarginPixels <= request.maxSide)) {
        *error = "the map needs more than " + std::to_string(request.maxSide) + " pixels a side at " +
                 std::to_string(request.dpi) + " DPI";
        code = 1;
      } else {
        out->width = static_cast<int>(std::ceil(w)) + 2 * kMarginPixels;
        out->height = static_cast<int>(std::ceil(h)) + 2 * kMarginPixels;
        if (!target.Create(out->width, out->height, request.dpi)) {
          *error = "no memory for a picture of " + std::to_string(out->width) + "x" + std::to_string(out->height);
          code = 1;
        }
      }
    }
    if (code == 0) {
      owner = std::make_unique<RenderOwner>(scene, target.dc(), request.dpi, designer, canvas);
      owner->map = out->map;
      canvas->SetOwner(owner.get());
      context->SetDefaultDpi(static_cast<uint32_t>(request.dpi));
      context->SetDevice(target.dc());
      const LONG margin = static_cast<LONG>(std::lround(kMarginPixels * 7200.0 / request.dpi));
      PresentViewInfo view{};
      // The engine places its extents' corner at the view's origin; the picture's corner may
      // lie further out, at a fold mark.
      view.originX = margin + static_cast<LONG>(std::lround((drawnMinX - out->map.minX) / kEmuPerHost));
      view.originY = margin + static_cast<LONG>(std::lround((drawnMinY - out->map.minY) / kEmuPerHost));
      canvas->SetView(&view);
      const bool attached = canvas->AttachContext(context) != FALSE;
      const auto paintStart = std::chrono::steady_clock::now();
      const bool painted = attached && canvas->PaintView(&view);
      out->paintSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - paintStart).count();
      if (!painted) {
        *error = "the engine did not paint the map";
        code = 1;
      }
      canvas->DetachRender();
      // The SVG first, kept under its temporary name: when it fails no PNG is written, and
      // the PNG is written before the SVG takes its place.
      std::optional<kx2::OutputFile> svg;
      if (code == 0 && !request.svg.empty()) {
        svg.emplace(std::filesystem::absolute(request.svg).string());
        code = PaintSvg(canvas, context, *owner, view, request, *out, *svg, error);
      }
      if (code == 0 && !request.png.empty()) {
        GdiFlush();
        const std::u16string path = kx2::ToWindowsPath(std::filesystem::absolute(request.png).string());
        if (!Kx2GdiWriteDcPng(target.dc(), path.c_str())) {
          *error = WhyNotWritten(request.png);
          code = 2;
        }
      }
      if (code == 0 && svg && !svg->Commit()) {
        *error = WhyNotWritten(request.svg);
        code = 2;
      }
      canvas->SetOwner(nullptr);
    }
    owner.reset();  // its calligraphy and text objects go before the context and the engine
    if (context) {
      context->DetachDevice();
      designer->FreeContext(context);
    }
    if (canvas) designer->FreeCanvas(canvas);
    DestroyPresentEngine();
  }
  if (Kx2GdiLiveObjects(0) > gdiBefore) {
    *error = std::to_string(Kx2GdiLiveObjects(0) - gdiBefore) + " GDI objects were left alive";
    out->leaks = true;
  }
  return code;
}

void MeasureAndLayOut(MapScene* scene) {
  TextMeasurer measure;
  LayOutScene(
      scene, [&](MapTopic& t) { measure(t); },
      [&](int32_t kind, int32_t w, int32_t h, MapBox* box, int32_t* x, int32_t* y) {
        return measure.ShapeAround(kind, w, h, box, x, y);
      },
      [&](MapCaption& c) { measure(c); });
}

}  // namespace vantorel::cli
