// Item caches: the documented cases, then long random sequences against a plain model.
#include "basalt/base_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <vector>

namespace cache_test {

namespace {

using namespace Basalt::Base;

// The fixed-size record the cache holds, and Info passes sizeof(Item) as the item size. Only key
// is hashed and compared, and kCacheSize reports size. Serial lets each release be traced back to
// the put that made that copy.
struct Item {
  uint32_t key;
  uint32_t serial;  // which put stored this copy
  int32_t size;
  uint32_t unused;
};

// Key spreads keys over the buckets, Constant sends every key to one bucket, and KeyMod3 sends
// them to at most three. This lets the random sequences build chains long enough to reach the
// model's 128-entry chain cap.
enum class HashKind { Key, Constant, KeyMod3 };

// The callback's side: records releases and answers by simple rules on the key.
struct Harness {
  // Picks the rule kCacheHash answers with. The model hashes through this same callback, so both
  // agree on buckets.
  HashKind hash = HashKind::Key;
  bool varyCopy = false;  // some keys copied by the callback, some refused
  // Serials in the order the cache released them. The random sequences compare this list entry for
  // entry with the model's, where a refused copy shows as serial 0.
  std::vector<uint32_t> released;
  // Counts kCachePrepare calls. The random sequences expect one call for every release, refused
  // copies included.
  int prepared = 0;

  // Keys 3, 10, 17 and so on are copied by the callback itself, and keys 5, 16, 27 and so on are
  // refused. Key 38 fits both rules, and kCacheCopy checks refusal first, so key 38 is refused.
  static bool CallbackCopies(uint32_t key) { return key % 7 == 3; }
  static bool CallbackRefuses(uint32_t key) { return key % 11 == 5; }

  // user carries the Harness pointer that Info stored. item is the entry being worked on, and
  // other, where used, is the item compared against or copied from. Every answer depends on the
  // key alone, so the model can predict each one.
  static int Callback(int command, void* item, void* other, LONG_PTR user) {
    auto* h = reinterpret_cast<Harness*>(user);
    auto* it = static_cast<Item*>(item);
    auto* ot = static_cast<const Item*>(other);
    switch (command) {
      case kCacheHash:
        // The Key rule multiplies by 2654435761 modulo 2^32 and may give a negative int. The model
        // reduces the value as unsigned modulo the bucket count.
        return h->hash == HashKind::Constant  ? 12345
               : h->hash == HashKind::KeyMod3 ? int(it->key % 3)
                                              : int(it->key * 2654435761u);
      case kCacheCompare:
        // Two items match exactly when their keys are equal. Serial and size play no part, which
        // is why a second put of key 1 finds the first.
        return it->key == ot->key;
      case kCachePrepare:
        ++h->prepared;
        return 0;
      case kCacheRelease:
        h->released.push_back(it->serial);
        return 0;
      case kCacheSize:
        return it->size;
      // Answers 2 for a refused key, 1 after copying the whole source item itself, and 0
      // otherwise. With varyCopy off it always answers 0.
      case kCacheCopy:
        if (h->varyCopy && CallbackRefuses(ot->key)) return 2;
        if (h->varyCopy && CallbackCopies(ot->key)) {
          *it = *ot;
          return 1;
        }
        return 0;
    }
    // Any other command is answered with 0.
    return 0;
  }
};

// The fields in order are record size, item size, maxCount, maxSize, minCount, bucket count, user
// value and callback. The model reads a zero maxCount or maxSize as no limit of that kind.
KX2CACHEINFO Info(Harness& h, int32_t maxCount, int32_t maxSize, int32_t minCount, uint32_t buckets) {
  return KX2CACHEINFO{sizeof(KX2CACHEINFO),           sizeof(Item),      maxCount, maxSize, minCount, buckets,
                      reinterpret_cast<LONG_PTR>(&h), &Harness::Callback};
}

// _CacheEnum gives a cursor at the head (1) or tail (0), or null on an empty cache. _CacheNext or
// _CachePrev returns the item at the cursor and moves the cursor on, until it becomes null.
std::vector<uint32_t> RingKeys(void* cache, bool fromHead) {
  std::vector<uint32_t> keys;
  void* cursor = BaseCache::_CacheEnum(cache, fromHead ? 1 : 0);
  while (cursor) {
    auto* it =
        static_cast<Item*>(fromHead ? BaseCache::_CacheNext(cache, &cursor) : BaseCache::_CachePrev(cache, &cursor));
    keys.push_back(it->key);
  }
  return keys;
}

// Creation checks the record. A record with a null callback and zero user value is refused, and so
// are zero buckets and 65531 buckets, while 65530 buckets is accepted.
TEST(Cache, CreationChecksItsRecord) {
  Harness h;
  KX2CACHEINFO info = Info(h, 0, 0, 0, 7);
  void* c = BaseCache::_CacheCreate(&info);
  ASSERT_NE(c, nullptr);
  BaseCache::_CacheDelete(c);
  for (auto bad : {KX2CACHEINFO{32, 16, 0, 0, 0, 7, 0, nullptr}, Info(h, 0, 0, 0, 0), Info(h, 0, 0, 0, 65531)})
    EXPECT_EQ(BaseCache::_CacheCreate(&bad), nullptr);
  info = Info(h, 0, 0, 0, 65530);
  c = BaseCache::_CacheCreate(&info);
  EXPECT_NE(c, nullptr);
  // The stat record's first field is its own size. A size of 28 is refused with 0, and the full
  // size answers 1.
  KX2CACHESTAT stat{28};
  EXPECT_EQ(BaseCache::_CacheGetStat(c, &stat), 0);
  stat.size = sizeof(KX2CACHESTAT);
  ASSERT_EQ(BaseCache::_CacheGetStat(c, &stat), 1);
  // A fresh cache reports every bucket empty and names itself in the stat record.
  EXPECT_EQ(stat.emptyBuckets, 65530);
  EXPECT_EQ(stat.cache, c);
  BaseCache::_CacheDelete(c);
}

// a2 matches a by key, so the put is refused and a keeps serial 1. Put places each new item at the
// ring head, so reading from the head gives 2 then 1. Deleting the cache releases only the two
// stored items.
TEST(Cache, SecondPutOfAMatchingItemIsRefused) {
  Harness h;
  KX2CACHEINFO info = Info(h, 0, 0, 0, 7);
  void* c = BaseCache::_CacheCreate(&info);
  Item a{1, 1, 0, 0}, b{2, 2, 0, 0}, a2{1, 3, 0, 0};
  BaseCache::_CachePut(c, &a);
  BaseCache::_CachePut(c, &b);
  EXPECT_EQ(BaseCache::_CachePut(c, &a2), nullptr);
  EXPECT_EQ(static_cast<Item*>(BaseCache::_CacheFind(c, &a2))->serial, 1u);
  EXPECT_EQ(RingKeys(c, true), (std::vector<uint32_t>{2, 1}));
  BaseCache::_CacheDelete(c);
  EXPECT_EQ(h.released.size(), 2u);
}

// With maxCount 2, storing 1, 2 and 3 evicts 1 in both modes. Put stores at the head and evicts
// the tail: getting 2 moves it to the head, so storing 4 evicts 3. Add stores at the tail and
// evicts the head: getting 3 also moves it to the head, so it becomes the next victim and storing
// 4 evicts it.
TEST(Cache, PutEvictsLeastRecentAddEvictsOldest) {
  struct Case {
    bool put;
    std::vector<uint32_t> evicted;  // after A B C, then get, then D
    uint32_t got;
  } cases[] = {{true, {1, 3}, 2}, {false, {1, 3}, 3}};
  for (const Case& k : cases) {
    Harness h;
    KX2CACHEINFO info = Info(h, 2, 0, 0, 7);
    void* c = BaseCache::_CacheCreate(&info);
    auto store = [&](uint32_t key) {
      Item it{key, key, 0, 0};
      return k.put ? BaseCache::_CachePut(c, &it) : BaseCache::_CacheAdd(c, &it);
    };
    store(1), store(2), store(3);
    Item key{k.got, 0, 0, 0};
    EXPECT_NE(BaseCache::_CacheGet(c, &key), nullptr);
    store(4);
    EXPECT_EQ(h.released, k.evicted) << (k.put ? "put" : "add");
    BaseCache::_CacheDelete(c);
  }
}

// With maxSize 100 and no minimum, an item of size 100 is refused outright. Storing a (60) and
// then b (60) makes the total 120, so the tail, a, is evicted while b, the new head, is kept.
TEST(Cache, SizeLimitAndMinimumCount) {
  Harness h;
  KX2CACHEINFO info = Info(h, 0, 100, 0, 3);
  void* c = BaseCache::_CacheCreate(&info);
  Item big{1, 1, 100, 0};
  EXPECT_EQ(BaseCache::_CachePut(c, &big), nullptr);  // reaches the limit on its own
  Item a{2, 2, 60, 0}, b{3, 3, 60, 0};
  EXPECT_NE(BaseCache::_CachePut(c, &a), nullptr);
  EXPECT_NE(BaseCache::_CachePut(c, &b), nullptr);  // evicts a, never itself
  EXPECT_EQ(h.released, std::vector<uint32_t>{2});
  BaseCache::_CacheDelete(c);

  // Under the minimum count the size limit neither refuses nor evicts.
  Harness h2;
  // With minCount 2, big (100) is accepted because one item does not exceed the minimum. Adding a
  // makes two items totalling 160, still with no eviction. Adding b makes three items totalling
  // 220, so the tail, big, goes. The two items left total 120, which is over the size limit but no
  // longer above the minimum.
  info = Info(h2, 0, 100, 2, 3);
  c = BaseCache::_CacheCreate(&info);
  EXPECT_NE(BaseCache::_CachePut(c, &big), nullptr);
  EXPECT_NE(BaseCache::_CachePut(c, &a), nullptr);
  EXPECT_TRUE(h2.released.empty());
  EXPECT_NE(BaseCache::_CachePut(c, &b), nullptr);
  EXPECT_EQ(h2.released, std::vector<uint32_t>{1});
  KX2CACHESTAT stat{sizeof(KX2CACHESTAT)};
  BaseCache::_CacheGetStat(c, &stat);
  EXPECT_EQ(stat.count, 2);
  EXPECT_EQ(stat.totalSize, 120);
  BaseCache::_CacheDelete(c);
}

// Add appends at the tail, so reading from the head gives insertion order and reading from the
// tail gives its reverse. Removing by key answers 1, then 0 once the key is gone. A null key
// empties the cache and releases every item, and the cache still takes puts afterwards.
TEST(Cache, EnumerationAndRemoval) {
  Harness h;
  KX2CACHEINFO info = Info(h, 0, 0, 0, 7);
  void* c = BaseCache::_CacheCreate(&info);
  EXPECT_EQ(BaseCache::_CacheEnum(c, 1), nullptr);
  EXPECT_EQ(BaseCache::_CacheEnum(c, 0), nullptr);
  Item a{1, 1, 0, 0};
  BaseCache::_CacheAdd(c, &a);
  EXPECT_EQ(RingKeys(c, true), std::vector<uint32_t>{1});
  EXPECT_EQ(RingKeys(c, false), std::vector<uint32_t>{1});
  for (uint32_t k = 2; k <= 5; ++k) {
    Item it{k, k, 0, 0};
    BaseCache::_CacheAdd(c, &it);
  }
  EXPECT_EQ(RingKeys(c, true), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(RingKeys(c, false), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
  Item k3{3, 0, 0, 0};
  EXPECT_EQ(BaseCache::_CacheRemove(c, &k3), 1);
  EXPECT_EQ(BaseCache::_CacheRemove(c, &k3), 0);
  EXPECT_EQ(BaseCache::_CacheRemove(c, nullptr), 1);
  std::sort(h.released.begin(), h.released.end());
  EXPECT_EQ(h.released, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // -1 asks for the count over all buckets. A bucket index asks for that chain's length, as the
  // random sequences use it.
  EXPECT_EQ(BaseCache::_CacheGetCount(c, -1), 0);
  EXPECT_NE(BaseCache::_CachePut(c, &a), nullptr);  // still usable
  EXPECT_EQ(BaseCache::_CacheGetCount(c, -1), 1);
  BaseCache::_CacheDelete(c);
}

// ASCII letters are folded to upper case before hashing, but é and É hash differently. The "ab"
// case fits h = h * 33 + c starting from 0: 'A' is 65, and 65 * 33 + 'B' (66) gives 2211. An empty
// string hashes to 0.
TEST(Cache, TextHashFoldsAsciiLettersOnly) {
  EXPECT_EQ(BaseCache::_CacheGetHashStr(u"Arial Black"), BaseCache::_CacheGetHashStr(u"ARIAL bLACK"));
  EXPECT_NE(BaseCache::_CacheGetHashStr(u"\u00e9"), BaseCache::_CacheGetHashStr(u"\u00c9"));
  EXPECT_EQ(BaseCache::_CacheGetHashStr(u"ab"), int(('A' * 33) + 'B'));
  EXPECT_EQ(BaseCache::_CacheGetHashStr(u""), 0);
}

// ---- the model ----

struct Model {
  // The model mirrors the cache with plain containers: a deque of serials per bucket, a deque for
  // the ring and a map of live items. It keeps its own copy of the creation record for the limits
  // and the bucket count.
  KX2CACHEINFO info;
  Harness* h;
  std::vector<std::deque<uint32_t>> chains;  // serials, chain order
  std::deque<uint32_t> ring;                 // serials, head first
  // Live items keyed by serial. Serials are never reused, so keys stay unique.
  std::map<uint32_t, Item> items;
  // Sum of live sizes, kept only when a size limit is set and otherwise left at 0. It is compared
  // with the cache's reported total.
  int32_t total = 0;
  // Serials the cache should have released, in order. A refused copy adds 0.
  std::vector<uint32_t> released;

  // Hashes a probe with the harness rule and takes the result as unsigned modulo the bucket count.
  // With KeyMod3 and 3 buckets, key 7 lands in bucket 1.
  uint32_t BucketOf(uint32_t key) const {
    Item it{key, 0, 0, 0};
    return static_cast<uint32_t>(Harness::Callback(kCacheHash, &it, nullptr, reinterpret_cast<LONG_PTR>(h))) %
           info.bucketCount;
  }
  // Searches only the key's chain, in chain order, and returns the matching serial or -1.
  int Find(uint32_t key) const {
    for (uint32_t s : chains[BucketOf(key)])
      if (items.at(s).key == key) return static_cast<int>(s);
    return -1;
  }
  // Removes the entry from every structure. The key and size are read before items.erase, and the
  // release is recorded last.
  void Delete(uint32_t serial) {
    auto& chain = chains[BucketOf(items.at(serial).key)];
    chain.erase(std::find(chain.begin(), chain.end(), serial));
    ring.erase(std::find(ring.begin(), ring.end(), serial));
    total -= info.maxSize ? items.at(serial).size : 0;
    items.erase(serial);
    released.push_back(serial);
  }
  // Returns the stored serial, or -1 on refusal. Put mode stores at the front of chain and ring
  // and evicts from the back. Add mode stores at the back and evicts from the front.
  int Put(const Item& it, bool putMode) {
    if (Find(it.key) >= 0) return -1;
    // An item that reaches the size limit by itself is refused only if the count after storing it
    // would exceed minCount. With minCount 2 and an empty cache, 1 > 2 is false, so it is stored.
    if (info.maxSize && it.size >= info.maxSize && int(items.size()) + 1 > info.minCount) return -1;
    if (h->varyCopy && Harness::CallbackRefuses(it.key)) {
      // A copy the callback refuses is not stored, but it still counts as one release of serial 0.
      released.push_back(0);
      return -1;
    }
    const uint32_t b = BucketOf(it.key);
    items[it.serial] = it;
    total += info.maxSize ? it.size : 0;
    if (putMode) {
      chains[b].push_front(it.serial);
      ring.push_front(it.serial);
    } else {
      chains[b].push_back(it.serial);
      ring.push_back(it.serial);
    }
    // When any limit is set, a chain longer than 128 entries loses the entry at the end opposite
    // the insertion, but only while the count is above minCount.
    if ((info.maxCount || info.maxSize) && chains[b].size() > 128 && int(items.size()) > info.minCount)
      Delete(putMode ? chains[b].back() : chains[b].front());
    // The size limit applies only above minCount. The count limit applies regardless of it.
    while ((info.maxSize && total > info.maxSize && int(items.size()) > info.minCount) ||
           (info.maxCount && int(items.size()) > info.maxCount)) {
      const uint32_t victim = putMode ? ring.back() : ring.front();
      // The item just stored is never its own victim. When it is the last candidate the loop
      // stops, even if a limit is still exceeded.
      if (victim == it.serial) break;
      Delete(victim);
    }
    return static_cast<int>(it.serial);
  }
  // A hit moves to the front of both its chain and the ring, unless it already heads the ring.
  // Returns the serial, or -1 on a miss.
  int Get(uint32_t key) {
    const int s = Find(key);
    if (s >= 0 && ring.front() != uint32_t(s)) {
      auto& chain = chains[BucketOf(key)];
      chain.erase(std::find(chain.begin(), chain.end(), uint32_t(s)));
      chain.push_front(s);
      ring.erase(std::find(ring.begin(), ring.end(), uint32_t(s)));
      ring.push_front(s);
    }
    return s;
  }
};

// Maps a null result to -1, so a refusal or a miss compares equal to the model's -1.
int SerialOf(void* item) { return item ? static_cast<int>(static_cast<Item*>(item)->serial) : -1; }

// Each configuration runs twice, once without and once with callback copying and refusal. Each run
// does 3000 random operations, checked against the model after every one.
TEST(Cache, RandomSequencesAgreeWithModel) {
  struct Config {
    int32_t maxCount, maxSize, minCount;
    uint32_t buckets;
    HashKind hash;
    uint32_t keys;
  };
  const Config configs[] = {
      {2, 0, 0, 7, HashKind::Key, 10},          {50, 0, 0, 1009, HashKind::Key, 120},
      {0, 500, 0, 7, HashKind::Key, 60},        {0, 500, 3, 3, HashKind::KeyMod3, 60},
      {20, 300, 5, 1, HashKind::Constant, 40},  {300, 0, 0, 1, HashKind::Constant, 400},
      {0, 5000, 10, 2, HashKind::KeyMod3, 600}, {200, 0, 150, 1, HashKind::Constant, 500},
      {0, 0, 0, 7, HashKind::Key, 50},          {1, 40, 0, 5, HashKind::Key, 8},
  };
  // A fixed seed makes every failure reproducible.
  std::mt19937 rng(99);
  // Serials start at 1 and continue across configurations, so 0 only ever marks a refused copy.
  uint32_t serial = 1;
  for (size_t ci = 0; ci < std::size(configs); ++ci) {
    const Config& cf = configs[ci];
    for (bool varyCopy : {false, true}) {
      Harness h;
      h.hash = cf.hash;
      h.varyCopy = varyCopy;
      KX2CACHEINFO info = Info(h, cf.maxCount, cf.maxSize, cf.minCount, cf.buckets);
      void* c = BaseCache::_CacheCreate(&info);
      ASSERT_NE(c, nullptr);
      // Starts with one empty chain per bucket.
      Model m{info, &h, std::vector<std::deque<uint32_t>>(cf.buckets)};
      for (int op = 0; op < 3000; ++op) {
        const uint32_t key = rng() % cf.keys;
        Item probe{key, 0, 0, 0};
        // Out of 100: 0 to 44 store, 45 to 69 get, 70 to 84 find, 85 to 98 remove one key, and 99
        // empties the cache.
        const unsigned kind = rng() % 100;
        int expect = -1, got = -1;
        const bool removeAll = kind == 99;
        if (kind < 45) {
          // Sizes run from 1 to 120.
          Item it{key, serial++, static_cast<int32_t>(1 + rng() % 120), 0};
          // Put or Add, chosen at random.
          const bool put = rng() % 2;
          expect = m.Put(it, put);
          got = SerialOf(put ? BaseCache::_CachePut(c, &it) : BaseCache::_CacheAdd(c, &it));
        } else if (kind < 70) {
          expect = m.Get(key);
          got = SerialOf(BaseCache::_CacheGet(c, &probe));
        } else if (kind < 85) {
          expect = m.Find(key);
          got = SerialOf(BaseCache::_CacheFind(c, &probe));
        } else if (!removeAll) {
          const int s = m.Find(key);
          if (s >= 0) m.Delete(s);
          expect = s >= 0;
          got = BaseCache::_CacheRemove(c, &probe);
        } else {
          while (!m.ring.empty()) m.Delete(m.ring.front());
          expect = 1;
          got = BaseCache::_CacheRemove(c, nullptr);
          // The order in which a full removal releases items is not compared. Both lists are
          // sorted here, so only the same serials are required.
          std::sort(m.released.begin(), m.released.end());
          std::sort(h.released.begin(), h.released.end());
        }
        ASSERT_EQ(got, expect) << "config " << ci << " op " << op << " kind " << kind;
        ASSERT_EQ(h.released, m.released) << "config " << ci << " op " << op;
        // The total count is checked after every operation.
        ASSERT_EQ(BaseCache::_CacheGetCount(c, -1), int(m.items.size()));
        // Every 50th operation and after each full removal, the ring order, the total size and the
        // lengths of the first 16 chains are also checked.
        if (op % 50 == 0 || removeAll) {
          std::vector<uint32_t> ring;
          for (uint32_t s : m.ring) ring.push_back(m.items.at(s).key);
          ASSERT_EQ(RingKeys(c, true), ring) << "config " << ci << " op " << op;
          KX2CACHESTAT stat{sizeof(KX2CACHESTAT)};
          BaseCache::_CacheGetStat(c, &stat);
          ASSERT_EQ(stat.totalSize, m.total);
          for (uint32_t b = 0; b < cf.buckets && b < 16; ++b)
            ASSERT_EQ(BaseCache::_CacheGetCount(c, int(b)), int(m.chains[b].size()));
        }
      }
      // Every stored item is released exactly once, the refused copies included.
      const size_t live = m.items.size();
      BaseCache::_CacheDelete(c);
      // Deleting the cache releases each item still live.
      EXPECT_EQ(h.released.size(), m.released.size() + live);
      std::vector<uint32_t> all = h.released;
      std::sort(all.begin(), all.end());
      // Zeros are refused copies and sort first. Every other serial must occur exactly once.
      const auto zeros = std::count(all.begin(), all.end(), 0u);
      EXPECT_EQ(std::adjacent_find(all.begin() + zeros, all.end()), all.end());
      // Prepare is called once for every release.
      EXPECT_EQ(h.prepared, int(all.size()));
    }
  }
}

}  // namespace

}  // namespace cache_test
