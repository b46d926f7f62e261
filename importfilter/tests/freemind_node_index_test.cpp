// The FreeMind node index: every identifier entered finds the topic entered under it last,
// through the table's growth, for identifiers of any length (the empty one included), and
// the index lets its topics go when cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <hostapi/exports.h>
#include <kx2/Ref.h>
#include <vantorel/testing/leak_check.h>

#include "freemind/node_index.h"

namespace freemind_node_index_test {

namespace {

using foliant::freemind::NodeIndex;

class FreeMindNodeIndex : public vantorel::testing::HostLeakCheck {};

TEST_F(FreeMindNodeIndex, FindsTheTopicEnteredLastUnderEachIdentifier) {
  std::vector<kx2::Ref<IVtlObject>> topics;
  for (int i = 0; i < 5000; ++i) topics.emplace_back(VtlCreateObject(vantorel::kClassFormat));
  auto id = [](int i) -> std::u16string {
    if (i == 0) return u"";
    // Now and then longer than a block of the index's texts.
    if (i % 997 == 0) return std::u16string(20000 + static_cast<size_t>(i), u'x');
    const std::string digits = "ID_" + std::to_string(i);
    return std::u16string(digits.begin(), digits.end());
  };
  NodeIndex index;
  for (int i = 0; i < 4000; ++i) {
    const std::u16string text = id(i);
    const std::u16string_view kept = index.Enter(text, topics[static_cast<size_t>(i)].get());
    ASSERT_NE(kept.data(), nullptr);
    EXPECT_EQ(kept, text);
    EXPECT_NE(kept.data(), text.data());
  }
  // A later node of an identifier takes the earlier one's place.
  for (int i = 0; i < 1000; ++i) (void)index.Enter(id(i * 4), topics[4000 + static_cast<size_t>(i)].get());
  for (int i = 0; i < 4000; ++i) {
    const size_t expected = i % 4 == 0 ? 4000 + static_cast<size_t>(i / 4) : static_cast<size_t>(i);
    EXPECT_EQ(index.Find(id(i)), topics[expected].get()) << i;
  }
  EXPECT_EQ(index.Find(u"ID_4000"), nullptr);
  EXPECT_EQ(index.Find(u"ID_"), nullptr);
  // Cleared, the index holds no reference: only the test's own remain.
  index.Clear();
  EXPECT_EQ(index.Find(u"ID_1"), nullptr);
  for (const auto& topic : topics) {
    topic->AddRef();
    EXPECT_EQ(topic->Release(), 1u);
  }
  // Reserved, it takes entries as before.
  index.Reserve(100);
  EXPECT_EQ(index.Enter(u"again", topics[0].get()), u"again");
  EXPECT_EQ(index.Find(u"again"), topics[0].get());
}

}  // namespace

}  // namespace freemind_node_index_test
