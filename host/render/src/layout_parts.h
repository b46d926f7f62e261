// What the parts of the render layout share: box arithmetic, the tree with its summaries by
// parent, and the placing of subtrees that floating topics reuse.
#pragma once

#include <vector>

#include <vantorel/render_layout.h>

namespace vantorel::cli::layout {

MapBox Union(const MapBox& a, const MapBox& b);
MapBox Grown(const MapBox& b, int32_t by);
MapBox Shifted(const MapBox& b, int32_t dx, int32_t dy);
bool Overlaps(const MapBox& a, const MapBox& b);

// The scene being laid out, with each topic's summaries (indexes into scene.summaries).
struct Tree {
  explicit Tree(MapScene& s);
  MapScene& scene;
  std::vector<std::vector<int>> summariesOf;
  MapTopic& Topic(int i) const { return scene.topics[static_cast<size_t>(i)]; }
};

// Children that hang on a branch from their parent (the others are placed apart).
std::vector<int> AttachedChildren(const Tree& tree, int index);
// Children that belong to the parent's subtree where it is drawn: attached and summary topics.
bool InSubtree(const MapTopic& t);

// A topic's box with its fold mark, when it shows one, beyond its outer edge.
MapBox WithFoldMark(const MapTopic& t);
// A visible subtree as drawn: its topics, fold marks, summaries and the margins of the
// boundaries inside it.
MapBox BoundedBox(const Tree& tree, int index);

// Heights of every visible subtree, leaves up; then the places of a subtree's topics below
// a topic already placed, its children on `side`.
int64_t MeasureSubtree(Tree& tree, int index);
void PlaceSubtree(Tree& tree, int index, int side);
void ShiftSubtree(Tree& tree, int index, int32_t dx, int32_t dy);

// Boxes the drawn subtree of `index` covers: topics with their fold marks, the branches'
// boxes, summaries and boundary margins; floating topics below it are left out.
void CollectCovered(const Tree& tree, int index, std::vector<MapBox>* out);

// Floating topics and callouts at their stored offsets, one scale for the map, each moved
// further out along its offset while it would cover something already placed.
void PlaceFloating(Tree& tree);
// Each relationship's curve between its ends' boxes and its title at the curve's middle.
void PlaceRelationships(MapScene& scene);

}  // namespace vantorel::cli::layout
