/*
 * Checks the Base64 helpers and the chunk codec that carries packets as text. EncodePacketText
 * turns a packet's bytes into Base64 text. MakeChunks cuts that text into pieces of at most 512
 * characters, each prefixed with "{sequence}[index_count]". ChunkReassembler::Add keeps one entry
 * per sender and sequence, placing each piece by its index. It returns kPending until the entry is
 * whole, kComplete once the packet is filled, and kDropped for anything refused. DropSender and
 * DropStale let the owner remove entries, and per-sender and per-entry bounds limit what an entry
 * may hold.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <tendril/base64.h>
#include <tendril/chunk_codec.h>
#include <tendril/packet.h>
#include <tendril/packet_types.h>

namespace chunk_codec_test {

namespace {

using TDRL::ChunkReassembler;
using Result = ChunkReassembler::Result;

// Decodes in two stages and reports which one refused: "<length>" when the length check fails,
// "<refused>" when decoding itself does. This lets the strict-decoding test accept either stage.
std::string Decoded(std::string_view text) {
  size_t size = 0;
  if (!TDRL::Base64DecodedLength(text, size)) return "<length>";
  std::string out(size, '\0');
  if (!TDRL::Base64Decode(text, reinterpret_cast<unsigned char*>(out.data()))) return "<refused>";
  return out;
}

// Each pair is checked in both directions. The last plain text is built with an explicit length of
// 3 so that its trailing NUL byte stays in the string.
TEST(Base64, RfcVectorsBothWays) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(TDRL::Base64Encode(plain.data(), plain.size()), text);
    EXPECT_EQ(Decoded(text), plain);
  }
}

// Each text fails at one stage or the other. The causes are a length that is not a multiple of
// four, whitespace, a stray or misplaced '=', leftover nonzero bits before padding ("Zh==",
// "Zm9="), a character outside the alphabet, and padding followed by more text.
TEST(Base64, StrictDecodingRefuses) {
  for (const char* text :
       {"Zm9", "Zm9v\n", "Zm 9v", "Zg=", "Z===", "Zm=v", "Zh==", "Zm9=", "Zm-v", "=Zm9", "Zg==Zg=="}) {
    SCOPED_TRACE(text);
    const std::string result = Decoded(text);
    EXPECT_TRUE(result == "<length>" || result == "<refused>") << result;
  }
  unsigned char out[3];
  EXPECT_FALSE(TDRL::Base64Decode("Zg==", out, false));  // no padding inside a longer text
}

// The seeded mt19937 makes each body reproducible. Each byte keeps the low 8 bits of one 32-bit
// draw. The packet is created with no data, and the body is appended after its header.
TDRL::Packet MakePacket(int32_t type, size_t bodySize, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> body(bodySize);
  for (auto& b : body) b = static_cast<unsigned char>(random());
  TDRL::Packet packet;
  TDRL::CreatePacket(type, 0, nullptr, 0, packet);
  packet.AppendBytes(body.size(), body.data());
  return packet;
}

// Copies header and body together, so comparisons cover the type and length fields as well as the
// payload.
std::vector<unsigned char> Bytes(const TDRL::Packet& packet) {
  return std::vector<unsigned char>(packet.Data(), packet.Data() + packet.DataSize());
}

// The 12-byte header alone encodes to 16 characters, which fit in one chunk numbered 1 of 1.
TEST(ChunkCodec, EmptyBodyIsSixteenCharactersInOneChunk) {
  TDRL::Packet packet = MakePacket(TDRL::kPacketMasterChanged, 0, 1);
  const std::string text = TDRL::EncodePacketText(packet);
  EXPECT_EQ(text.size(), 16u);
  const auto chunks = TDRL::MakeChunks(1, text);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0], "{1}[1_1]" + text);

  ChunkReassembler reassembler;
  TDRL::Packet back;
  EXPECT_EQ(reassembler.Add("ann", chunks[0], 0, back), Result::kComplete);
  EXPECT_EQ(Bytes(back), Bytes(packet));
}

// 513 characters split into 512 and 1. The largest uint32 sequence is printed in decimal. Empty
// text gives no chunks at all. The last line works 12 + 372 = 384 bytes, which is 128 Base64
// groups of 4, giving 512 characters.
TEST(ChunkCodec, ChunkBoundaryAt512Characters) {
  const std::string exact(512, 'A'), over(513, 'A');
  const auto one = TDRL::MakeChunks(7, exact);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], "{7}[1_1]" + exact);
  const auto two = TDRL::MakeChunks(4294967295u, over);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], "{4294967295}[1_2]" + exact);
  EXPECT_EQ(two[1], "{4294967295}[2_2]A");
  EXPECT_TRUE(TDRL::MakeChunks(1, "").empty());
  // A packet whose text is 512 characters: 384 bytes.
  EXPECT_EQ(TDRL::EncodePacketText(MakePacket(24, 372, 2)).size(), 512u);
}

TEST(ChunkCodec, ChunksInAnyOrderGiveTheOriginalPacket) {
  // 1352 characters split into pieces of 512, 512 and 328. ReadPosition 12 shows the rebuilt
  // packet is positioned just past its header, and completion removes the entry.
  TDRL::Packet packet = MakePacket(TDRL::kPacketEditMessage, 1000, 3);  // 1012 bytes, 1352 characters
  const auto chunks = TDRL::MakeChunks(9, TDRL::EncodePacketText(packet));
  ASSERT_EQ(chunks.size(), 3u);
  ChunkReassembler reassembler;
  TDRL::Packet back;
  EXPECT_EQ(reassembler.Add("ann", chunks[1], 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", chunks[0], 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", chunks[2], 0, back), Result::kComplete);
  EXPECT_EQ(Bytes(back), Bytes(packet));
  EXPECT_EQ(back.ReadPosition(), 12u);
  EXPECT_EQ(reassembler.PendingEntries(), 0u);
}

// Both senders use sequence 1, so entries are told apart by sender name. 912 and 1112 bytes give
// 1216 and 1484 characters, three chunks each.
TEST(ChunkCodec, TwoSendersWithEqualCountersInterleaved) {
  TDRL::Packet fromAnn = MakePacket(24, 900, 4), fromBob = MakePacket(28, 1100, 5);
  const auto annChunks = TDRL::MakeChunks(1, TDRL::EncodePacketText(fromAnn));
  const auto bobChunks = TDRL::MakeChunks(1, TDRL::EncodePacketText(fromBob));
  ASSERT_EQ(annChunks.size(), 3u);
  ASSERT_EQ(bobChunks.size(), 3u);
  ChunkReassembler reassembler;
  TDRL::Packet annBack, bobBack;
  for (size_t i = 0; i < 3; ++i) {
    const Result expected = i == 2 ? Result::kComplete : Result::kPending;
    EXPECT_EQ(reassembler.Add("bob", bobChunks[i], 0, bobBack), expected);
    EXPECT_EQ(reassembler.Add("ann", annChunks[i], 0, annBack), expected);
  }
  EXPECT_EQ(Bytes(annBack), Bytes(fromAnn));
  EXPECT_EQ(Bytes(bobBack), Bytes(fromBob));
}

// A repeat is dropped without harming the entry, and the output packet stays untouched until
// completion.
TEST(ChunkCodec, MissingChunkGivesNothingAndRepeatsChangeNothing) {
  TDRL::Packet packet = MakePacket(24, 1000, 6);
  const auto chunks = TDRL::MakeChunks(2, TDRL::EncodePacketText(packet));
  ChunkReassembler reassembler;
  TDRL::Packet back;
  EXPECT_EQ(reassembler.Add("ann", chunks[0], 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", chunks[2], 0, back), Result::kPending);  // the last, with 2 missing
  EXPECT_EQ(reassembler.Add("ann", chunks[0], 0, back), Result::kDropped);  // a repeat
  EXPECT_EQ(reassembler.Add("ann", chunks[2], 0, back), Result::kDropped);
  EXPECT_EQ(back.Block(), nullptr);
  EXPECT_EQ(reassembler.PendingEntries(), 1u);
  EXPECT_EQ(reassembler.Add("ann", chunks[1], 0, back), Result::kComplete);
  EXPECT_EQ(Bytes(back), Bytes(packet));
}

// Every case is refused before an entry is created, so none remain afterwards.
TEST(ChunkCodec, ChunksThatDoNotFitAreRefused) {
  const std::string piece(512, 'A');
  const std::string refused[] = {
      "{1}[0_2]" + piece,  // index below 1
      "{1}[3_2]AAAA",      // index above count
      "{1}[1_1400833]A",   // more chunks than the largest packet has characters
      "[1_2]" + piece,     // no sequence number
      "{x}[1_2]" + piece, "{1}[1-2]" + piece, "{1}[+1_2]" + piece, "{1} [1_2]" + piece,
  };
  ChunkReassembler reassembler;
  TDRL::Packet back;
  for (const std::string& body : refused) {
    SCOPED_TRACE(body.substr(0, 20));
    EXPECT_EQ(reassembler.Add("ann", body, 0, back), Result::kDropped);
  }
  EXPECT_EQ(reassembler.PendingEntries(), 0u);
  // A count that differs from the entry's.
  EXPECT_EQ(reassembler.Add("ann", "{0x10}[1_2]" + piece, 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", "{16}[2_3]" + piece, 0, back), Result::kDropped);
}

TEST(ChunkCodec, ChunksOfAnyLengthArePlacedByIndexUpToTheLargestPacketsText) {
  // A peer that splits at 300 characters, and one whose pieces end inside a Base64 group.
  TDRL::Packet packet = MakePacket(24, 2000, 9);
  const std::string text = TDRL::EncodePacketText(packet);
  for (size_t width : {300u, 301u, 1u << 12}) {
    SCOPED_TRACE(width);
    std::vector<std::string> chunks;
    // Ceiling division: 2684 characters give 9 chunks at width 300 or 301, and one chunk at 4096.
    // Width 301 ends pieces inside a 4-character Base64 group.
    const size_t count = (text.size() + width - 1) / width;
    for (size_t i = 0; i < count; ++i) {
      chunks.push_back("{5}[" + std::to_string(i + 1) + "_" + std::to_string(count) + "]" +
                       text.substr(i * width, width));
    }
    ChunkReassembler reassembler;
    TDRL::Packet back;
    // Last chunk first: placed by index, the packet completes with the last one to arrive.
    for (size_t i = count; i-- > 0;) {
      EXPECT_EQ(reassembler.Add("ann", chunks[i], 0, back), i == 0 ? Result::kComplete : Result::kPending);
    }
    EXPECT_EQ(Bytes(back), Bytes(packet));
  }
  // An entry whose text passes the largest packet's is dropped as soon as it does.
  ChunkReassembler reassembler;
  TDRL::Packet back;
  // Two halves together exactly reach kMaxPacketText and stay pending. One more character passes
  // the bound, and the whole entry is discarded.
  const std::string half(TDRL::kMaxPacketText / 2, 'A');
  EXPECT_EQ(reassembler.Add("ann", "{7}[1_3]" + half, 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", "{7}[2_3]" + half, 0, back), Result::kPending);
  EXPECT_EQ(reassembler.Add("ann", "{7}[3_3]A", 0, back), Result::kDropped);
  EXPECT_EQ(reassembler.PendingEntries(), 0u);
  // A single chunk already longer than the largest text is refused on arrival and opens no entry.
  EXPECT_EQ(reassembler.Add("ann", "{8}[1_2]" + std::string(TDRL::kMaxPacketText + 1, 'A'), 0, back), Result::kDropped);
  EXPECT_EQ(reassembler.PendingEntries(), 0u);
}

TEST(ChunkCodec, DecodingDropsWhatIsNotOnePacket) {
  auto text = [](std::vector<unsigned char> bytes) { return TDRL::Base64Encode(bytes.data(), bytes.size()); };
  // A hand-built header: the type 24 in byte 0 and a body length of 2 in bytes 8 to 11, matching
  // BodyLength 2 below.
  std::vector<unsigned char> header = {24, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  std::vector<unsigned char> good = header;
  good.insert(good.end(), {'a', 'b'});
  std::vector<unsigned char> shortBody = header;
  shortBody.push_back('a');
  std::vector<unsigned char> longBody = good;
  longBody.push_back('c');
  std::vector<unsigned char> badType = good;
  badType[0] = 48;
  ChunkReassembler reassembler;
  TDRL::Packet back;
  EXPECT_EQ(reassembler.Add("ann", text(good), 0, back), Result::kComplete);  // no chunk header: one whole packet
  EXPECT_EQ(back.BodyLength(), 2);
  // The refused cases are a body one byte short, a body one byte long, type 48, an 11-byte header,
  // a trailing newline, non-Base64 text, and empty text.
  for (const std::string& body :
       {text(shortBody), text(longBody), text(badType), text({24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), text(good) + "\n",
        std::string("not base64 at all"), std::string()}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(reassembler.Add("ann", body, 0, back), Result::kDropped);
  }
  // A valid 1-of-1 chunk header does not rescue a packet whose body is longer than its header
  // declares.
  EXPECT_EQ(reassembler.Add("ann", "{3}[1_1]" + text(longBody), 0, back), Result::kDropped);
}

// DropSender matches names exactly, so "annie" survives "ann". DropStale(6000, 2000) then removes
// annie's entry, which is 5900 old, and keeps bob's, which is 1000 old.
TEST(ChunkCodec, OwnerDropsASendersEntriesAndStaleOnes) {
  const std::string piece(512, 'A');
  ChunkReassembler reassembler;
  TDRL::Packet back;
  reassembler.Add("ann", "{1}[1_2]" + piece, 100, back);
  reassembler.Add("ann", "{2}[1_2]" + piece, 100, back);
  reassembler.Add("bob", "{1}[1_2]" + piece, 5000, back);
  reassembler.Add("annie", "{1}[1_2]" + piece, 100, back);
  EXPECT_EQ(reassembler.PendingEntries(), 4u);
  reassembler.DropSender("ann");
  EXPECT_EQ(reassembler.PendingEntries(), 2u);
  reassembler.DropStale(6000, 2000);
  EXPECT_EQ(reassembler.PendingEntries(), 1u);
  // Ages count across the tick's wrap-around: carl's chunk is 356 ms old at tick 100.
  reassembler.Add("carl", "{1}[1_2]" + piece, 0xFFFFFF00u, back);
  // Bob's entry at 5000 is now about 2^32 - 4900 old and goes. Carl's entry is 100 - 0xFFFFFF00
  // mod 2^32 = 356 old and stays.
  reassembler.DropStale(100, 2000);
  EXPECT_EQ(reassembler.PendingEntries(), 1u);
  EXPECT_EQ(reassembler.Add("carl", "{1}[1_2]" + piece, 100, back), Result::kDropped);  // still there: a repeat
}

// Builds the header by hand, so tests can choose any index and count, unlike MakeChunks.
std::string Chunk(uint32_t sequence, size_t index, size_t count, std::string_view payload) {
  return "{" + std::to_string(sequence) + "}[" + std::to_string(index) + "_" + std::to_string(count) + "]" +
         std::string(payload);
}

TEST(ChunkCodec, TinyChunksAreRefusedOnceTheirBookkeepingPassesTheEntrysBound) {
  // Each chunk costs 96 characters besides its text, against twice the largest packet's text.
  const struct {
    size_t width;
    // The number of chunks accepted before the entry's bound is passed. 29184 × 96, 28883 × 97 and
    // 14668 × 191 all stay within 2,801,664, and one more chunk of each passes it.
    size_t taken;
  } cases[] = {{0, 29184}, {1, 28883}, {95, 14668}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ChunkReassembler reassembler;
    TDRL::Packet back;
    const std::string piece(c.width, 'A');
    for (size_t i = 1; i <= c.taken; ++i) {
      // The count is kMaxPacketText, so the count check never refuses these small indexes and only
      // the bookkeeping bound can.
      ASSERT_EQ(reassembler.Add("ann", Chunk(1, i, TDRL::kMaxPacketText, piece), 0, back), Result::kPending) << i;
    }
    EXPECT_EQ(reassembler.Add("ann", Chunk(1, c.taken + 1, TDRL::kMaxPacketText, piece), 0, back), Result::kDropped);
    EXPECT_EQ(reassembler.PendingEntries(), 0u);
  }
  // The largest packet cut as finely as the bound allows still comes through.
  TDRL::Packet packet = MakePacket(24, TDRL::kMaxPacketBody, 10);
  const std::string text = TDRL::EncodePacketText(packet);
  // The text must divide evenly into pieces of kChunkPieceCost, or the chunk count computed here
  // would miss a tail.
  const size_t count = text.size() / TDRL::kChunkPieceCost;
  ASSERT_EQ(text.size() % TDRL::kChunkPieceCost, 0u);
  ChunkReassembler reassembler;
  TDRL::Packet back;
  for (size_t i = count; i-- > 0;) {
    ASSERT_EQ(
        reassembler.Add("ann", Chunk(2, i + 1, count, text.substr(i * TDRL::kChunkPieceCost, TDRL::kChunkPieceCost)), 0,
                        back),
        i == 0 ? Result::kComplete : Result::kPending);
  }
  EXPECT_TRUE(Bytes(back) == Bytes(packet));
}

TEST(ChunkCodec, ASenderKeepsOnlyItsNewestEntriesWithinItsCaps) {
  const struct {
    const char* name;
    uint32_t entries;
    size_t chunks;  // taken in each entry, one more than that its count
    size_t width;
    // Case one keeps the four newest of six entries. In case two, each entry holds a largest
    // packet's text in two halves, so the fourth entry pushes ann past the cap and the oldest
    // goes.
    uint32_t kept;
  } cases[] = {
      {"four entries at most", 6, 1, 512, 4},
      {"four largest packets' worth of chunks at most", 4, 2, TDRL::kMaxPacketText / 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkReassembler reassembler;
    TDRL::Packet back;
    const std::string piece(c.width, 'A');
    // bob's entry is the oldest of all, and another sender's: ann's entries never push it out.
    ASSERT_EQ(reassembler.Add("bob", Chunk(1, 1, 2, "AAAA"), 0, back), Result::kPending);
    for (uint32_t sequence = 1; sequence <= c.entries; ++sequence) {
      for (size_t index = 1; index <= c.chunks; ++index) {
        ASSERT_EQ(reassembler.Add("ann", Chunk(sequence, index, c.chunks + 1, piece), 0, back), Result::kPending);
      }
    }
    EXPECT_EQ(reassembler.PendingEntries(), c.kept + 1u);
    EXPECT_EQ(reassembler.Add("bob", Chunk(1, 1, 2, "AAAA"), 0, back), Result::kDropped);  // still there: a repeat
    // Newest first: a kept entry takes its first chunk as a repeat, a dropped one opens again.
    for (uint32_t sequence = c.entries; sequence >= 1; --sequence) {
      SCOPED_TRACE(sequence);
      // In case one, 6 - 4 = 2, so sequences 3 to 6 are still held.
      const bool kept = sequence > c.entries - c.kept;
      EXPECT_EQ(reassembler.Add("ann", Chunk(sequence, 1, c.chunks + 1, piece), 0, back),
                kept ? Result::kDropped : Result::kPending);
    }
  }
}

// Bytes are compared with EXPECT_TRUE so that gtest does not print the large vectors on failure.
TEST(ChunkCodec, LargestPacketGoesAndComesBack) {
  TDRL::Packet packet = MakePacket(24, TDRL::kMaxPacketBody, 8);
  const std::string text = TDRL::EncodePacketText(packet);
  EXPECT_EQ(text.size(), TDRL::kMaxPacketText);
  const auto chunks = TDRL::MakeChunks(77, text);
  ASSERT_EQ(chunks.size(), static_cast<size_t>(TDRL::kMaxChunkCount));
  ChunkReassembler reassembler;
  TDRL::Packet back;
  // Adds every chunk from the last down to index 1, leaving the first chunk to complete the
  // packet.
  for (size_t i = chunks.size(); i-- > 1;) ASSERT_EQ(reassembler.Add("ann", chunks[i], 0, back), Result::kPending);
  ASSERT_EQ(reassembler.Add("ann", chunks[0], 0, back), Result::kComplete);
  EXPECT_TRUE(Bytes(back) == Bytes(packet));
}

}  // namespace

}  // namespace chunk_codec_test
