// The least size a map's picture can have, known from its tree before its scene is made or
// a text measured, so that a map far too large to paint is refused before that work.
#include <algorithm>
#include <vector>

#include <kx2/Assert.h>
#include <vantorel/render_layout.h>

namespace vantorel::cli {

// A topic's boxes lie within its slot among its siblings, the slots a sibling gap apart: a
// subtree on branches is at least as high as its children's least stack, or its own box. The
// topics come after their parents, so one pass from the last to the first sees every child
// before its parent.
MapExtent LeastExtent(const TreeShape& tree) {
  const size_t n = tree.nodes.size();
  if (n == 0) return {};
  // Shown on a branch from the root: the root, and a topic on a branch from one such that
  // is not folded.
  std::vector<bool> stacked(n, false);
  stacked[0] = true;
  for (size_t i = 1; i < n; ++i) {
    const int parent = tree.nodes[i].parent;
    KX2_ASSERT(parent >= 0 && static_cast<size_t>(parent) < i);
    const size_t p = static_cast<size_t>(parent);
    stacked[i] = tree.nodes[i].onBranch && stacked[p] && !tree.nodes[p].folded;
  }
  struct Stack {
    int64_t height = 0;  // the children's least heights, gaps left out
    int64_t children = 0;
    int levels = 0;  // below the topic
  };
  std::vector<Stack> below(n);
  int64_t tallest = 0;  // of the root's children
  for (size_t i = n - 1; i > 0; --i) {
    if (!stacked[i]) continue;
    const Stack& own = below[i];
    const int64_t gaps = own.children > 0 ? int64_t(kSiblingGap) * (own.children - 1) : 0;
    const int64_t height = std::max<int64_t>(kLeastTopicHeight, own.height + gaps);
    Stack& parent = below[static_cast<size_t>(tree.nodes[i].parent)];
    parent.height += height;
    parent.children += 1;
    parent.levels = std::max(parent.levels, own.levels + 1);
    if (tree.nodes[i].parent == 0) tallest = std::max(tallest, height);
  }
  // Both sides' stacks together hold every child of the root and all but one gap a side.
  const Stack& root = below[0];
  const int64_t both = root.height + (root.children > 2 ? int64_t(kSiblingGap) * (root.children - 2) : 0);
  MapExtent extent;
  extent.width = kLeastTopicWidth + int64_t(root.levels) * (kLevelGap + kLeastTopicWidth);
  extent.height = std::max({int64_t(kLeastTopicHeight), tallest, (both + 1) / 2});
  return extent;
}

}  // namespace vantorel::cli
