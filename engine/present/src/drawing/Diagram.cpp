// The life of a drawing node: made for a host object, rebuilt when its geometry changes, freed with its map.
#include <plastrum/present/drawing/Diagram.h>

#include <cmath>
#include <new>

#include <plastrum/present/drawing/NodePainter.h>
#include <plastrum/present/drawing/Presets.h>

namespace Present::Drawing {
namespace {

// Only SetKeepNodes and KeepNodes read or write this flag.
bool g_keepNodes = false;
// The epoch starts at 1 and only grows. A reader that saved an earlier value can tell that some
// geometry or style binding changed since then.
uint64_t g_geometryEpoch = 1;

// A missing fill, or a fill of type 0 or 5, counts as not visible.
bool TypeVisible(const Style::FillRecord* fill) { return fill != nullptr && fill->type != 0 && fill->type != 5; }

}  // namespace

void SetKeepNodes(bool keep) { g_keepNodes = keep; }
uint64_t GeometryEpoch() { return g_geometryEpoch; }
void GeometryChanged() { ++g_geometryEpoch; }
bool KeepNodes() { return g_keepNodes; }

Diagram::~Diagram() = default;

// The shape is built from the cache on every call. With no cache or an id of 0 the result is
// nullptr, and Paintable then fails.
Style::ShapeRecord* Diagram::Style() const {
  if (!styleCache || shapeId == 0) return nullptr;
  return styleCache->BuildShape(shapeId);
}

void Diagram::BindStyle(StyleCache* cache, uint32_t id) {
  styleCache = cache;
  shapeId = id;
  // Must come after cache and id are set, because VisibleLineWidth reads them through Style().
  boundLineWidth = VisibleLineWidth(*this);
  GeometryChanged();
}

bool Diagram::Paintable() const { return !deleted && geometry && !geometry->segments.Empty() && Style() != nullptr; }

// The current context effector (BlindEffector, for example) changes the colours while the record
// is filled.
int32_t Diagram::PaintBody(PaintContext& context, const PaintPosition& position) {
  FigurePaint record;
  FillFigurePaint(record, *this, context.palette, context.effector);
  return Painters().PaintBody(context, *this, position, record);
}

int32_t Diagram::PaintFirst(PaintContext& context, const PaintPosition& position) {
  if (!Paintable()) return kNothing;
  const int32_t code = PaintBody(context, position);
  // The text frame is drawn whatever code the body returned. Decorations follow only when the body
  // returned 0, and their code replaces it.
  if (geometry->textMode == 2) Painters().PaintTextFrame(context, *this, position);
  if (code == 0 && PaintsDecorations()) return Painters().PaintDecorations(context, *this, position);
  return code;
}

int32_t Diagram::PaintSecond(PaintContext& context, const PaintPosition& position) {
  if (!Paintable()) return kNothing;
  NodePainter& painters = Painters();
  // The branches below take precedence in order: the 0x800 flag over the selection frame, and the
  // selection frame over the highlight.
  if (geometry->textMode == 1 && (position.state & 0x03) != 0) painters.PaintTextFrame(context, *this, position);
  if (flags & 0x800) return painters.PaintFrameAndKnobs(context, *this, position);
  if (position.state & 0x02) return painters.PaintSelectionFrame(context, *this, position, position.state > 15);
  if (position.state & 0x01) return painters.PaintHighlight(context, *this, position);
  return 0;
}

float Diagram::HitTolerance(float zoom) const {
  // For example, a zoom of 2 gives 1.5 kEmuPerPixel plus half the visible line width.
  const float z = zoom == 0.0f ? 1.0f : zoom;  // a zoom of 0 counts as 1
  return 3 * kEmuPerPixel / z + VisibleLineWidth(*this) / 2;
}

int32_t Relation::PaintBody(PaintContext& context, const PaintPosition& position) {
  if (context.pass == 3) return 0;  // the relations' second visit draws nothing
  return Diagram::PaintBody(context, position);
}

int32_t Relation::PaintSecond(PaintContext& context, const PaintPosition& position) {
  if (!Paintable()) return kNothing;
  // Handles are drawn only when the low byte of flags is nonzero. Relations never get a text
  // frame, selection frame or highlight.
  if ((flags & 0xFF) == 0) return 0;
  return Painters().PaintRelationHandles(context, *this, position);
}

float Outline::HitTolerance(float zoom) const {
  const float z = zoom == 0.0f ? 1.0f : zoom;
  // Uses twice the pixel margin of Diagram::HitTolerance.
  return 6 * kEmuPerPixel / z + VisibleLineWidth(*this) / 2;
}

// Any kind outside these ranges maps to 0. NewNode turns 0 into nullptr, and RekindNode refuses
// it.
uint16_t CategoryOfKind(uint32_t kind) {
  if (kind >= 100 && kind <= 107) return kCategoryTwig;
  if (kind >= 200 && kind <= 203) return kCategoryRelation;
  if (kind >= 300 && kind <= 308) return kCategoryOutline;
  if (kind == 400) return kCategoryUnderline;
  if (kind == 401) return kCategoryPicFrame;
  if (kind >= 402 && kind <= 411) return kCategoryFigure;
  return 0;
}

// With nothrow, a failed allocation returns nullptr just like an unknown category. The caller owns
// the new node.
Diagram* NewNode(uint16_t category) {
  switch (category) {
    case kCategoryFigure:
      return new (std::nothrow) Figure();
    case kCategoryPicFrame:
      return new (std::nothrow) PicFrame();
    case kCategoryUnderline:
      return new (std::nothrow) Underline();
    case kCategoryTwig:
      return new (std::nothrow) Twig();
    case kCategoryRelation:
      return new (std::nothrow) Relation();
    case kCategoryOutline:
      return new (std::nothrow) Outline();
    default:
      return nullptr;
  }
}

Diagram* MakeNode(uint32_t kind) {
  Diagram* node = NewNode(CategoryOfKind(kind));
  if (!node) return nullptr;
  // When the kind differs from the one the new node starts with, its geometry is dropped so that
  // it is rebuilt for the requested kind.
  if (node->kind != kind) {
    node->kind = kind;
    node->geometry.reset();
  }
  return node;
}

// The possible results are: the same node unchanged (also when refused), the same node with a new
// kind and no geometry, a new node of another category in the same family, or nullptr when
// allocation fails. The old node is never freed here.
Diagram* RekindNode(uint32_t kind, Diagram* node, bool* refused) {
  if (refused) *refused = false;
  if (!node || node->kind == kind) return node;
  const uint16_t category = CategoryOfKind(kind);
  if (category == 0 || FamilyOf(category) != FamilyOf(node->category)) {
    if (refused) *refused = true;
    return node;
  }
  if (category == node->category) {
    node->kind = kind;
    node->geometry.reset();
    return node;
  }
  Diagram* fresh = NewNode(category);
  if (!fresh) return nullptr;
  fresh->kind = kind;
  fresh->frame = node->frame;
  // BindStyle is used rather than plain copies, so boundLineWidth is recomputed and the epoch
  // grows.
  fresh->BindStyle(node->styleCache, node->shapeId);
  fresh->flags = node->flags;
  fresh->first = node->first;
  fresh->second.id = node->second.id;
  fresh->second.x = node->second.x;
  fresh->second.y = node->second.y;
  for (int i = 0; i < 3; ++i) fresh->second.lengths[i] = node->second.lengths[i];
  // The colour is copied into a new object. If that allocation fails, the new node's colour stays
  // empty.
  if (node->second.color) fresh->second.color.reset(new (std::nothrow) Type::Color(*node->second.color));
  fresh->hostA = node->hostA;
  fresh->hostB = node->hostB;
  return fresh;
}

bool RebuildGeometry(Diagram& node) {
  // The epoch grows even when the build fails. The old geometry is freed before the new one is
  // built. On failure the node has no geometry and is not Paintable.
  GeometryChanged();
  node.geometry.reset();
  node.geometry.reset(BuildGeometry(node.frame, node.Kind()));
  return node.geometry != nullptr;
}

bool LineVisible(const Style::ShapeRecord* style) { return style && style->line && TypeVisible(style->line->fill); }

bool FillVisible(const Style::ShapeRecord* style) { return style && TypeVisible(style->fill); }

float VisibleLineWidth(const Diagram& node) {
  const Style::ShapeRecord* style = node.Style();
  if (!LineVisible(style)) return 0;
  const float w = style->line->width;
  // A NaN, infinite, zero or negative width counts as 0.
  return std::isfinite(w) && w > 0 ? w : 0;
}

RectF NodeBounds(const Diagram& node) {
  if (!node.geometry || node.geometry->segments.Empty()) return RectF{};
  RectF box = node.geometry->segments.Box();
  const float half = VisibleLineWidth(node) / 2;
  // The box grows by half the line width on each side; for example, a width of 4 adds 2 per side.
  return RectF{box.x - half, box.y - half, box.width + 2 * half, box.height + 2 * half};
}

RectF NodePaintBounds(const Diagram& node) {
  if (!node.geometry || node.geometry->segments.Empty()) return RectF{};
  RectF box = node.geometry->segments.Box();
  const float line = VisibleLineWidth(node);
  // The box grows by the full line width on each side, twice what NodeBounds adds.
  box = {box.x - line, box.y - line, box.width + 2 * line, box.height + 2 * line};
  const Style::ShapeRecord* style = node.Style();
  const Style::ShadowRecord* shadow = style ? style->shadow : nullptr;
  if (!shadow || shadow->type == 0) return box;
  const float radians = shadow->angle * ::Present::Geometry::kRadiansPerDegree;
  const float dx = shadow->distance * std::cos(radians), dy = shadow->distance * std::sin(radians);
  // Types 10 to 18 grow the box by twice the shadow distance on each side before the offset is
  // applied.
  if (shadow->type >= 10 && shadow->type <= 18) {
    const float d = 2 * shadow->distance;
    box = {box.x - d, box.y - d, box.width + 2 * d, box.height + 2 * d};
  } else if (shadow->type >= 1 && shadow->type <= 9) {
    // Anchor factors read a three-entry table: types past 9 never reach it.
    static constexpr float kAnchor[3] = {0.0f, -0.5f, -1.0f};
    const float size = shadow->size == 0 ? 1.0f : shadow->size;
    // t%3 picks the horizontal anchor and t/3 the vertical one. For type 5, t=4 and both anchors
    // are -0.5, so the box scales about its centre. With size 1.2 and width 100, x moves by -10
    // and width becomes 120.
    const int t = shadow->type - 1;
    const float w = box.width * size, h = box.height * size;
    box.x += kAnchor[t % 3] * box.width * (size - 1);
    box.y += kAnchor[t / 3] * box.height * (size - 1);
    box.width = w;
    box.height = h;
    const float blur = shadow->blur / 2;
    box = {box.x - blur, box.y - blur, box.width + 2 * blur, box.height + 2 * blur};
  } else {
    // Any other shadow type keeps the line-grown box, with no offset.
    return box;
  }
  box.x += dx;
  box.y += dy;
  return box;
}

}  // namespace Present::Drawing
