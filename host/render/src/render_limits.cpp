// The limits of a rendered picture: a map too large to paint is refused with what to do
// instead, as early as its size is known.
#include <vantorel/render_scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <kx2/Assert.h>

namespace vantorel::cli {

std::string PictureSizeRefusal(const MapExtent& extent, const PaintRequest& request, bool least) {
  const double perHost = request.dpi / 7200.0;  // pixels per hundredth of a point
  const double width = double(extent.width) * perHost + 2 * kMarginPixels;
  const double height = double(extent.height) * perHost + 2 * kMarginPixels;
  const bool sideTooLong = width > request.maxSide || height > request.maxSide;
  if (!sideTooLong && width * height <= kMaxPicturePixels) return {};
  // The resolution at which both limits hold (the margins do not shrink with it).
  const double scale =
      std::min({std::sqrt(kMaxPicturePixels / (width * height)), request.maxSide / width, request.maxSide / height});
  const int lower = static_cast<int>(std::floor(request.dpi * scale * 0.95));
  char size[64];
  std::snprintf(size, sizeof size, "%.0fx%.0f", std::ceil(width), std::ceil(height));
  std::string refusal =
      "the map needs a picture of at least " + std::string(size) + " pixels at " + std::to_string(request.dpi) +
      " DPI, more than " +
      (sideTooLong ? std::to_string(request.maxSide) + " pixels a side"
                   : std::to_string(static_cast<long long>(kMaxPicturePixels) / 1000000) + " million pixels");
  if (lower < 24) return refusal + "; fold part of the map, or render a branch of it";
  return refusal + "; try --dpi " + std::to_string(lower) + (least ? " or lower" : "");
}

SceneOutcome SceneForPicture(Value described, BranchOwner owner, const PaintRequest& request, MapScene* scene,
                             std::string* refusal, const std::function<void(MapScene*)>& layOut) {
  *scene = MapScene{};
  refusal->clear();
  const Value* documents = described.Find("documents");
  if (!documents || documents->kind() != Value::Kind::Array || documents->items().empty())
    return SceneOutcome::kNoTopic;
  const Value& document = documents->items().front();
  TreeShape tree;
  if (!TreeShapeFromDescription(document, &tree)) return SceneOutcome::kNoTopic;
  // The scene's bounds hold every topic, boundary and summary, and what the engine draws
  // around them only adds to the picture: a map refused here would be refused after painting.
  const MapExtent least = LeastExtent(tree);
  *refusal = PictureSizeRefusal(least, request, true);
  if (!refusal->empty()) return SceneOutcome::kTooLarge;
  if (!SceneFromDescription(document, scene, owner)) return SceneOutcome::kNoTopic;
  described = Value();
  layOut(scene);
  KX2_ASSERT(scene->topics.empty() || (least.width <= scene->bounds.width && least.height <= scene->bounds.height));
  *refusal = PictureSizeRefusal(MapExtent{scene->bounds.width, scene->bounds.height}, request);
  return refusal->empty() ? SceneOutcome::kLaidOut : SceneOutcome::kTooLarge;
}

}  // namespace vantorel::cli
