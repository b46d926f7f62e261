/*
 * Checks that FrameAssembler rebuilds packets from a byte stream of frames. Each frame is a
 * 12-byte header of three little-endian int32 values (type, argument, body length) followed by the
 * body. The helpers build frames, join them into one stream and feed it in pieces of chosen sizes,
 * collecting the bytes of each packet to compare with the frames sent. The tests cover whole,
 * byte-by-byte and random splits, the receive-buffer path that writes the body in place, empty
 * bodies, headers that are refused until Reset, and packets the callback moves away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <tendril/frame_assembler.h>
#include <tendril/packet.h>

namespace frame_assembler_test {

namespace {

using TDRL::FrameAssembler;
using Status = FrameAssembler::Status;

// Writes the 12-byte header and then the body, so Frame(14, 0, {}) is exactly 12 bytes long.
std::vector<unsigned char> Frame(int32_t type, int32_t argument, const std::vector<unsigned char>& body) {
  std::vector<unsigned char> frame(12 + body.size());
  TDRL::StoreInt32LE(frame.data(), type);
  TDRL::StoreInt32LE(frame.data() + 4, argument);
  TDRL::StoreInt32LE(frame.data() + 8, static_cast<int32_t>(body.size()));
  std::copy(body.begin(), body.end(), frame.begin() + 12);
  return frame;
}

// A stream of packets of every size class: empty bodies, small ones, one larger than any
// single read, and one of the largest size.
std::vector<std::vector<unsigned char>> SampleFrames() {
  // The fixed seed makes the stream the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::vector<std::vector<unsigned char>> frames;
  const size_t sizes[] = {0, 1, 5, 804, 0, 70000, 3, TDRL::kMaxPacketBody, 12};
  int32_t type = 2;
  for (size_t size : sizes) {
    std::vector<unsigned char> body(size);
    for (auto& b : body) b = static_cast<unsigned char>(random());
    // The argument is the size mod 9 (804 gives 3); the type starts at 2 and steps through 1..47
    // via type % 47 + 1, so 47 is followed by 1.
    frames.push_back(Frame(type, static_cast<int32_t>(size % 9), body));
    type = type % 47 + 1;
  }
  return frames;
}

std::vector<unsigned char> Join(const std::vector<std::vector<unsigned char>>& frames) {
  std::vector<unsigned char> stream;
  for (const auto& f : frames) stream.insert(stream.end(), f.begin(), f.end());
  return stream;
}

// Feeds the stream in pieces whose sizes come from next(); collects each packet's bytes.
template <class NextSize>
std::vector<std::vector<unsigned char>> Assemble(const std::vector<unsigned char>& stream, NextSize next,
                                                 bool takePackets) {
  FrameAssembler assembler;
  std::vector<std::vector<unsigned char>> packets;
  size_t at = 0;
  while (at < stream.size()) {
    // The last piece is clipped to what remains, so next() may return more than is left, as the
    // whole-stream call does.
    const size_t piece = std::min(next(), stream.size() - at);
    const Status status = assembler.Feed(stream.data() + at, piece, [&](TDRL::Packet& packet) {
      packets.emplace_back(packet.Data(), packet.Data() + packet.DataSize());
      EXPECT_EQ(packet.DataSize(), packet.TotalSize());
      // When takePackets is set, the callback moves the packet out, so the assembler must cope
      // with its packet being taken. Every Feed must end in kNeedMore, because complete packets go
      // to the callback and only a partial frame may remain.
      if (takePackets) TDRL::Packet taken = std::move(packet);
    });
    EXPECT_EQ(status, Status::kNeedMore);
    at += piece;
  }
  // Once the whole stream is fed, no frame may be left half-built.
  EXPECT_FALSE(assembler.InProgress());
  return packets;
}

// Runs the stream as one piece, one byte at a time with packets taken, and in three rounds of
// random pieces of 1 to 40000 bytes, where only round 1 takes the packets.
TEST(FrameAssembler, SamePacketsWholeByteByByteAndInRandomSplits) {
  const auto frames = SampleFrames();
  const auto stream = Join(frames);
  EXPECT_TRUE(Assemble(
                  stream, [&] { return stream.size(); }, false) == frames);
  EXPECT_TRUE(Assemble(
                  stream, [] { return size_t{1}; }, true) == frames);
  std::mt19937 random(11);
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(Assemble(
                    stream, [&] { return size_t{1} + random() % 40000; }, round == 1) == frames);
  }
}

TEST(FrameAssembler, ReceiveBufferTakesTheBodyStraightIntoTheBlock) {
  const auto frame = Frame(24, 3, std::vector<unsigned char>(10000, 0x42));
  FrameAssembler assembler;
  // The assembler first asks for the 12 header bytes; giving them in pieces of 5 and 7 shows a
  // header may arrive split.
  ASSERT_EQ(assembler.ReceiveWanted(), 12u);
  std::memcpy(assembler.ReceiveBuffer(), frame.data(), 5);
  EXPECT_EQ(assembler.Commit(5), Status::kNeedMore);
  std::memcpy(assembler.ReceiveBuffer(), frame.data() + 5, 7);
  EXPECT_EQ(assembler.Commit(7), Status::kNeedMore);
  // Once the header is complete, it asks for exactly the 10000-byte body.
  ASSERT_EQ(assembler.ReceiveWanted(), 10000u);
  unsigned char* body = assembler.ReceiveBuffer();
  // The body is received straight into the packet's block, just after its 12-byte header, so the
  // packet's data is the whole frame, header included.
  EXPECT_EQ(body, assembler.Current().MutableData() + 12);
  size_t at = 12;
  for (size_t piece : {4000u, 4000u, 2000u}) {
    std::memcpy(assembler.ReceiveBuffer(), frame.data() + at, piece);
    at += piece;
    // Only the commit that brings the total to 10012 bytes, the whole frame, reports kPacket; the
    // 4000-byte pieces before it report kNeedMore.
    EXPECT_EQ(assembler.Commit(piece), at == frame.size() ? Status::kPacket : Status::kNeedMore);
  }
  TDRL::Packet& packet = assembler.Current();
  EXPECT_EQ(packet.Type(), 24);
  EXPECT_EQ(packet.EditKind(), 3);
  ASSERT_EQ(packet.DataSize(), frame.size());
  EXPECT_EQ(0, std::memcmp(packet.Data(), frame.data(), frame.size()));
}

TEST(FrameAssembler, EmptyBodyIsACompletePacket) {
  const auto frame = Frame(14, 0, {});
  FrameAssembler assembler;
  const unsigned char* p = frame.data();
  // A header announcing a zero-length body completes a packet by itself, with no further bytes.
  EXPECT_EQ(assembler.Next(p, p + frame.size()), Status::kPacket);
  EXPECT_EQ(assembler.Current().Type(), 14);
  EXPECT_EQ(assembler.Current().TotalSize(), 12u);
}

TEST(FrameAssembler, RefusesBadHeadersAndStaysRefused) {
  struct Case {
    int32_t type;
    int32_t length;
  } cases[] = {{24, -1}, {24, 2000000}, {24, TDRL::kMaxPacketBody + 1}, {0, 4}, {48, 4}, {-5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.length);
    std::vector<unsigned char> header(12);
    TDRL::StoreInt32LE(header.data(), c.type);
    TDRL::StoreInt32LE(header.data() + 8, c.length);
    const auto good = Frame(2, 0, {'r', 0});
    header.insert(header.end(), good.begin(), good.end());
    FrameAssembler assembler;
    int packets = 0;
    // The good frame fed right behind the bad header is not delivered: once refused, the assembler
    // drops the bytes that follow.
    EXPECT_EQ(assembler.Feed(header.data(), header.size(), [&](TDRL::Packet&) { ++packets; }), Status::kRefused);
    EXPECT_EQ(packets, 0);
    EXPECT_TRUE(assembler.Refused());
    // Refusal is kept across calls, so even a good frame is refused until Reset clears it; after
    // Reset the same frame gives exactly one packet.
    EXPECT_EQ(assembler.Feed(good.data(), good.size(), [&](TDRL::Packet&) { ++packets; }), Status::kRefused);
    assembler.Reset();
    EXPECT_EQ(assembler.Feed(good.data(), good.size(), [&](TDRL::Packet&) { ++packets; }), Status::kNeedMore);
    EXPECT_EQ(packets, 1);
  }
}

TEST(FrameAssembler, PacketKeptByItsTakerIsNotOverwritten) {
  const auto first = Frame(24, 0, std::vector<unsigned char>(100, 1));
  const auto second = Frame(24, 0, std::vector<unsigned char>(50, 2));
  std::vector<unsigned char> stream = first;
  stream.insert(stream.end(), second.begin(), second.end());
  FrameAssembler assembler;
  std::vector<TDRL::Packet> kept;
  // Both packets complete in one Feed and each is moved out in the callback, so the second must be
  // built in a fresh block and must not overwrite the first's bytes.
  assembler.Feed(stream.data(), stream.size(), [&](TDRL::Packet& packet) { kept.push_back(std::move(packet)); });
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(0, std::memcmp(kept[0].Data(), first.data(), first.size()));
  EXPECT_EQ(0, std::memcmp(kept[1].Data(), second.data(), second.size()));
}

}  // namespace

}  // namespace frame_assembler_test
