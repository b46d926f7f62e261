/*
 * Tests the segmented array CKx2MArray and its untyped base, the contiguous CKx2DArray and the
 * simple word, byte and string arrays. Tracked items count their constructions and destructions.
 * This lets the segmented tests show that items sit in blocks that never move, and that a pointer
 * table, grown in groups of 64 entries, takes over from the second block on. They also show that
 * shrinking keeps items constructed until FreeExtra and that each item is destroyed once.
 * Kx2Heap::FailAfter forces allocations to fail, so tests can check that failed growth keeps the
 * items and sets an error.
 */
#include <plastrum/Kx2Array.h>
#include <plastrum/Kx2Heap.h>
#include <plastrum/Kx2SimpleArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <basalt/error.h>

namespace storage_array_test {

using Basalt::Error::BaseError;

namespace {

// A 96-byte item, like the shape-format records, that counts its lives.
struct Tracked {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  // The ids that are alive right now; destroying one twice, or destroying an unknown id, makes the
  // destructor's check fail.
  static inline std::multiset<int> alive;
  static void ResetCounts() {
    constructed = destroyed = 0;
    alive.clear();
  }

  // Ids start at 1 and follow the order of construction.
  Tracked() : id(++constructed) { alive.insert(id); }
  ~Tracked() {
    ++destroyed;
    auto it = alive.find(id);
    // Destroying an object that is not alive (twice, or a stale byte image) is the fault.
    EXPECT_NE(it, alive.end()) << "destroyed twice: " << id;
    if (it != alive.end()) alive.erase(it);
  }
  int id;
  int value = 0;
  // The padding brings the item to the 96 bytes that the static_assert checks.
  char padding[88] = {};
};
static_assert(sizeof(Tracked) == 96);

class StorageSegmentedArray : public ::testing::Test {
 protected:
  // The counts are static, so each test starts from zero.
  void SetUp() override { Tracked::ResetCounts(); }
};

TEST_F(StorageSegmentedArray, BlocksOf42ItemsAndTheTableThatFollows) {
  CKx2MArray<Tracked> array(3);
  // 42 of the 96-byte items fit in a block.
  EXPECT_EQ(array.ItemsPerBlock(), 42);
  ASSERT_EQ(array.SetSize(42), 1);
  // While there is one block there is no table, and RawData points straight at the block.
  EXPECT_EQ(array.TableGroups(), 0);
  const void* firstBlock = array.RawData();
  Tracked* first = array.GetAt(0);
  EXPECT_EQ(static_cast<const void*>(first), firstBlock);

  // Item 42 is the first of the second block: the single block becomes entry 0 of a table.
  ASSERT_EQ(array.SetSize(43), 1);
  EXPECT_EQ(array.TableGroups(), 1);
  // Entry 0 of the new table is the old block itself, so item 0 keeps its address.
  EXPECT_EQ(static_cast<void* const*>(array.RawData())[0], firstBlock);
  EXPECT_EQ(array.GetAt(0), first);  // items never move
  EXPECT_EQ(array.GetAt(42), static_cast<Tracked*>(static_cast<void* const*>(array.RawData())[1]));

  // The 65th block needs a second group of 64 table entries.
  ASSERT_EQ(array.SetSize(64 * 42), 1);
  EXPECT_EQ(array.TableGroups(), 1);
  ASSERT_EQ(array.SetSize(64 * 42 + 1), 1);
  EXPECT_EQ(array.TableGroups(), 2);
  EXPECT_EQ(array.GetAt(0), first);
  // Each of the 2689 items up to the count was constructed once, and shrinking or regrowing never
  // built one again.
  EXPECT_EQ(Tracked::constructed, 64 * 42 + 1);
}

TEST_F(StorageSegmentedArray, ShrinkingKeepsItemsConstructedUntilFreeExtra) {
  {
    CKx2MArray<Tracked> array(3);
    ASSERT_EQ(array.SetSize(100), 1);
    ASSERT_EQ(array.SetSize(10), 1);
    ASSERT_EQ(array.SetSize(100), 1);  // reuses the 90 spare items
    EXPECT_EQ(Tracked::constructed, 100);
    // Shrinking destroyed nothing; the 90 items above the count stayed constructed.
    EXPECT_EQ(Tracked::destroyed, 0);

    ASSERT_EQ(array.SetSize(0), 1);
    array.FreeExtra();
    EXPECT_FALSE(array.HasStorage());
    EXPECT_EQ(array.TableGroups(), 0);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetConstructed(), 0);
    // Only FreeExtra destroyed the 100 items that were still constructed.
    EXPECT_EQ(Tracked::destroyed, 100);

    ASSERT_EQ(array.SetSize(50), 1);
    array.SetSize(30);
    array.FreeExtra();  // 30 items fit one block again
    EXPECT_EQ(array.TableGroups(), 0);
    // FreeExtra also destroyed the 20 spare items above a count of 30.
    EXPECT_EQ(array.GetConstructed(), 30);
  }
  // Once the array goes out of scope, every item ever built has been destroyed.
  EXPECT_EQ(Tracked::constructed, Tracked::destroyed);
  EXPECT_TRUE(Tracked::alive.empty());
}

TEST_F(StorageSegmentedArray, RemoveAtDestroysEachItemOnce) {
  {
    CKx2MArray<Tracked> array(3);
    ASSERT_EQ(array.SetSize(60), 1);
    array.SetSize(50);  // ten constructed spares above the count
    for (int i = 0; i < 50; ++i) array.GetAt(i)->value = i;
    // Removing 5 items at 10 shifts items 15 to 49 down, so index 10 now holds value 15.
    EXPECT_EQ(array.RemoveAt(10, 5), 5);
    EXPECT_EQ(array.GetCount(), 45);
    // The 5 removed items were destroyed: from 60 constructed, 55 remain, 10 of them spares above
    // the count of 45.
    EXPECT_EQ(array.GetConstructed(), 55);
    EXPECT_EQ(array.GetAt(10)->value, 15);
    EXPECT_EQ(array.GetAt(44)->value, 49);
    EXPECT_EQ(array.RemoveAt(40, 100), 5);  // cut at the end
    // A negative index, an index at the count, or a length of 0 removes nothing and returns 0.
    EXPECT_EQ(array.RemoveAt(-1, 1), 0);
    EXPECT_EQ(array.RemoveAt(40, 1), 0);
    EXPECT_EQ(array.RemoveAt(0, 0), 0);
    // The live Tracked objects are exactly the ones the array reports as constructed.
    EXPECT_EQ(static_cast<int>(Tracked::alive.size()), array.GetConstructed());
  }
  EXPECT_EQ(Tracked::constructed, Tracked::destroyed);
  EXPECT_TRUE(Tracked::alive.empty());
}

TEST_F(StorageSegmentedArray, InsertAddAppendAndCopy) {
  CKx2MArrayBase ints(4, 0);  // 256 ints a block
  // Add returns the index of the new item.
  for (int32_t v = 0; v < 600; ++v) ASSERT_EQ(ints.Add(&v), v);
  int32_t marker = -7;
  // Three copies of the marker go in at index 1, so the old item 1 moves to index 4.
  ASSERT_EQ(ints.InsertAt(1, &marker, 3), 1);
  EXPECT_EQ(ints.GetCount(), 603);
  EXPECT_EQ(*static_cast<int32_t*>(ints.GetAt(0)), 0);
  EXPECT_EQ(*static_cast<int32_t*>(ints.GetAt(3)), -7);
  EXPECT_EQ(*static_cast<int32_t*>(ints.GetAt(4)), 1);
  EXPECT_EQ(*static_cast<int32_t*>(ints.GetAt(602)), 599);
  // The source is an item of the array itself, which moves as the gap opens.
  ASSERT_EQ(ints.InsertAt(0, ints.GetAt(602), 1), 1);
  EXPECT_EQ(*static_cast<int32_t*>(ints.GetAt(0)), 599);

  CKx2MArrayBase other(4, 0);
  ASSERT_EQ(other.Copy(ints), 1);
  EXPECT_EQ(other.GetCount(), 604);
  // Appending the array to itself returns 604, the index where the copies begin.
  EXPECT_EQ(other.Append(other), 604);
  EXPECT_EQ(other.GetCount(), 1208);
  EXPECT_EQ(*static_cast<int32_t*>(other.GetAt(604 + 603)), 599);
  // Inserting the array into itself at 2 doubles it to 2416, and index 2 is the first item of the
  // copy.
  ASSERT_EQ(other.InsertAt(2, other), 1);
  EXPECT_EQ(other.GetCount(), 2416);
  EXPECT_EQ(*static_cast<int32_t*>(other.GetAt(2)), 599);
  int32_t far = 42;
  // SetAtGrow past the end raises the count to 3001.
  ASSERT_EQ(other.SetAtGrow(3000, &far), 1);
  EXPECT_EQ(other.GetCount(), 3001);
  // GetAt returns nullptr for any index outside 0 to count − 1.
  EXPECT_EQ(other.GetAt(3001), nullptr);
  EXPECT_EQ(other.GetAt(-1), nullptr);
}

TEST_F(StorageSegmentedArray, SortsWithTheItemComparison) {
  CKx2MArrayBase ints(4, 0);
  // An end of -1 reaches the last item; with no items, or with one, there is nothing to reorder.
  ints.Sort(0, -1, nullptr);  // nothing to sort
  int32_t one = 5;
  ints.Add(&one);
  ints.Sort(0, -1, nullptr);
  std::mt19937 random(7);
  std::vector<int32_t> values;
  for (int i = 0; i < 1000; ++i) values.push_back(static_cast<int32_t>(random() % 100));
  for (int32_t v : values) ints.Add(&v);
  values.insert(values.begin(), one);
  struct Ascending : CKx2MArrayBase {
    Ascending() : CKx2MArrayBase(4, 0) {}
    // Sort orders items through CompareItems, which is overridden here to sort ints in ascending
    // order.
    int CompareItems(const void* a, const void* b, void*) override {
      const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  } sorted;
  sorted.Copy(ints);
  sorted.Sort(0, -1, nullptr);
  std::sort(values.begin(), values.end());
  // All 1001 items, the early 5 among them, match std::sort on the same values.
  for (int32_t i = 0; i < sorted.GetCount(); ++i) ASSERT_EQ(*static_cast<int32_t*>(sorted.GetAt(i)), values[i]);
}

TEST_F(StorageSegmentedArray, FailedGrowthSetsError2AndKeepsTheItems) {
  CKx2MArray<Tracked> array(3);
  ASSERT_EQ(array.SetSize(42), 1);
  BaseError::_ClearError();
  // Between FailAfter(0) and FailAfter(-1), the allocation for a second block is refused.
  Kx2Heap::FailAfter(0);
  EXPECT_EQ(array.SetSize(43), 0);
  // A failed Add returns -1 rather than an index.
  EXPECT_EQ(array.Add(Tracked()), -1);
  Kx2Heap::FailAfter(-1);
  // Error 2 is set, and with the count still 42 and no table, the single block is left as it was.
  EXPECT_EQ(BaseError::_GetError(), 2u);
  EXPECT_EQ(array.GetCount(), 42);
  EXPECT_EQ(array.TableGroups(), 0);
}

TEST(StorageContiguousArray, GrowsInsertsAndRemoves) {
  CKx2DArray<int32_t> array;
  for (int32_t v = 0; v < 100; ++v) ASSERT_EQ(array.Add(v), v);
  EXPECT_GE(array.GetCapacity(), 100);
  // Two copies of -1 go in at 50, so the old 50 moves to 52.
  ASSERT_EQ(array.InsertAt(50, -1, 2), 1);
  EXPECT_EQ(array[49], 49);
  EXPECT_EQ(array[50], -1);
  EXPECT_EQ(array[52], 50);
  // An item of the array as the source, while the buffer is reallocated.
  const int32_t count = array.GetCount();
  for (int i = 0; i < 300; ++i) ASSERT_EQ(array.Add(array[0]), count + i);
  // The count was 100 + 2 + 300 = 402, and the length to remove is cut to those items.
  EXPECT_EQ(array.RemoveAt(0, 1000), 402);  // cut at the end
  EXPECT_EQ(array.GetCount(), 0);
  array.FreeExtra();
  // FreeExtra on an empty array frees the whole buffer.
  EXPECT_EQ(array.GetCapacity(), 0);
}

TEST(StorageSimpleArray, GrowByStepFollowsTheCount) {
  struct Case {
    int32_t count;
    int32_t step;
  } cases[] = {{40, 5}, {16, 4}, {10000, 1024}, {1, 4}};
  for (const Case& c : cases) {
    CKx2DWordArray array;
    ASSERT_EQ(array.SetSize(c.count), 1);
    // The first SetSize allocates exactly the count it is given.
    EXPECT_EQ(array.GetCapacity(), c.count);
    ASSERT_EQ(array.SetSize(c.count + 1), 1);
    EXPECT_EQ(array.GetCapacity(), c.count + c.step) << c.count;
    // The element added by growth is zeroed.
    EXPECT_EQ(array[c.count], 0u);
  }
  CKx2ByteArray fixed;
  // A grow-by of 100 given to SetSize replaces the step, so the capacity goes from 10 to 10 + 100.
  fixed.SetSize(10, 100);
  fixed.SetSize(11);
  EXPECT_EQ(fixed.GetCapacity(), 110);
}

TEST(StorageSimpleArray, ValuesAndStrings) {
  CKx2WordArray words;
  CKx2WordArray empty;
  // Inserting an empty array or a null pointer adds nothing and returns 0.
  EXPECT_EQ(words.InsertAt(0, &empty), 0);
  EXPECT_EQ(words.InsertAt(0, nullptr), 0);
  EXPECT_EQ(words.GetCount(), 0);
  // SetAtGrow zero-fills indexes 0 to 2 on its way to index 3.
  words.SetAtGrow(3, 7);
  EXPECT_EQ(words.GetCount(), 4);
  EXPECT_EQ(words[0], 0);
  words.InsertAt(1, 9, 2);
  EXPECT_EQ(words.GetCount(), 6);
  EXPECT_EQ(words[1], 9);
  EXPECT_EQ(words[5], 7);
  // Inserting the array into itself at 0 turns 0,9,9,0,0,7 into two copies of that run, 12 items
  // in all.
  words.InsertAt(0, &words);
  EXPECT_EQ(words.GetCount(), 12);
  EXPECT_EQ(words[5], 7);
  EXPECT_EQ(words[7], 9);

  CKx2StringArray strings;
  CKx2String shared(u"shared");
  strings.SetSize(3);
  EXPECT_TRUE(strings[2].IsEmpty());
  strings.SetAtGrow(1, shared);
  strings.InsertAt(0, shared, 2);
  EXPECT_EQ(shared.GetHeader()->refs, 4);
  strings.RemoveAt(0, 3);  // two copies and an empty string released
  EXPECT_EQ(shared.GetHeader()->refs, 2);
  strings.InsertAt(1, strings[0], 3);  // the value is an element of the array
  EXPECT_EQ(strings.GetCount(), 5);
  CKx2StringArray more;
  more.Copy(strings);
  // Appending the array to itself returns 5, the index where the copy starts.
  EXPECT_EQ(more.Append(more), 5);
  more.SetSize(1);
  more.FreeExtra();
  // FreeExtra trims the capacity down to the count.
  EXPECT_EQ(more.GetCapacity(), 1);

  Kx2Heap::FailAfter(0);
  // Growing to 5000 fails when the allocation is refused, and the 5 strings remain.
  EXPECT_EQ(strings.SetSize(5000), 0);
  Kx2Heap::FailAfter(-1);
  EXPECT_EQ(strings.GetCount(), 5);
}

}  // namespace

}  // namespace storage_array_test
