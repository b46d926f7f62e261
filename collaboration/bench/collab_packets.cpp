// The frame assembler against a plain loop that parses each header and copies the body into
// one reused buffer; 10,000 packets of a 64-byte body built field by field, and their fields
// read back, against appending and reading the same fields with memcpy in a std::vector; and a packet's way through the
// chat (encoded, chunked, gathered and decoded) against GLib's g_base64_encode and g_base64_decode of the same bytes
// (and, for scale, the foundation's own Base64).
#include <benchmark/benchmark.h>

#include <basalt/text_encoding.h>

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <tendril/chunk_codec.h>
#include <tendril/frame_assembler.h>
#include <tendril/packet.h>

namespace {

constexpr size_t kPackets = 100000;

// Enough distinct frames to make 100,000 by repeating the stream, within 64 MiB.
struct Stream {
  std::vector<unsigned char> bytes;
  size_t repeats = 1;
};

Stream MakeStream(size_t bodySize) {
  const size_t frameSize = 12 + bodySize;
  // For a 64-byte body a frame is 76 bytes and 64 MiB / 76 = 883,011, so the stream holds 100,000
  // frames and is used once. For a 65,536-byte body a frame is 65,548 bytes, giving 1,023 frames
  // (about 64 MiB) repeated 98 times, which is 100,254 packets.
  const size_t frames = std::min(kPackets, std::max<size_t>(1, (64u << 20) / frameSize));
  Stream stream;
  // Rounds the division up, so at least kPackets frames go through per iteration.
  stream.repeats = (kPackets + frames - 1) / frames;
  stream.bytes.resize(frames * frameSize);
  std::mt19937 random(1);
  for (size_t i = 0; i < frames; ++i) {
    unsigned char* frame = stream.bytes.data() + i * frameSize;
    TDRL::StoreInt32LE(frame, 24);
    // The type is always 24; the second header field cycles through 0 to 5.
    TDRL::StoreInt32LE(frame + 4, static_cast<int32_t>(i % 6));
    TDRL::StoreInt32LE(frame + 8, static_cast<int32_t>(bodySize));
    // Only every fourth body byte gets a random value and the rest stay zero from resize. The
    // fixed seed makes every run build the same stream.
    for (size_t b = 0; b < bodySize; b += 4) frame[12 + b] = static_cast<unsigned char>(random());
  }
  return stream;
}

void PlainLoop(benchmark::State& state) {
  const Stream stream = MakeStream(static_cast<size_t>(state.range(0)));
  std::vector<unsigned char> body(TDRL::kMaxPacketBody);
  for (auto _ : state) {
    int64_t types = 0;
    for (size_t r = 0; r < stream.repeats; ++r) {
      const unsigned char* p = stream.bytes.data();
      const unsigned char* end = p + stream.bytes.size();
      while (end - p >= 12) {
        const int32_t type = TDRL::LoadInt32LE(p);
        const int32_t length = TDRL::LoadInt32LE(p + 8);
        // Parsing stops at the first header whose type is outside 1 to 47, whose length is
        // negative or too large, or whose body would run past the end of the stream.
        if (type < 1 || type > 47 || length < 0 || length > TDRL::kMaxPacketBody || end - p - 12 < length) break;
        std::memcpy(body.data(), p + 12, static_cast<size_t>(length));
        // DoNotOptimize on the body keeps the copy of each body from being optimised away.
        benchmark::DoNotOptimize(body.data());
        types += type;
        p += 12 + length;
      }
    }
    benchmark::DoNotOptimize(types);
  }
  // The byte count covers every repeat of the stream in every iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size() * stream.repeats));
}

void Assembler(benchmark::State& state) {
  const Stream stream = MakeStream(static_cast<size_t>(state.range(0)));
  // One assembler serves all the Feed calls. Each Feed passes a whole number of frames, so no
  // partial frame is carried from one pass to the next.
  TDRL::FrameAssembler assembler;
  for (auto _ : state) {
    int64_t types = 0;
    for (size_t r = 0; r < stream.repeats; ++r) {
      assembler.Feed(stream.bytes.data(), stream.bytes.size(), [&](TDRL::Packet& packet) {
        benchmark::DoNotOptimize(packet.Data());
        types += packet.Type();
      });
    }
    benchmark::DoNotOptimize(types);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size() * stream.repeats));
}

// The arguments are body sizes: small frames, where per-packet work dominates, and 64 KiB frames,
// where copying dominates.
BENCHMARK(PlainLoop)->Arg(64)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(Assembler)->Arg(64)->Arg(65536)->Unit(benchmark::kMillisecond);

TDRL::Packet MegabytePacket() {
  std::vector<unsigned char> body(1u << 20);
  std::mt19937 random(2);
  for (auto& b : body) b = static_cast<unsigned char>(random());
  TDRL::Packet packet;
  // Data() includes the 12-byte header (ReadVector below reads its fields from offset 12 of
  // Data()), so each Base64 run encodes the 1 MiB body plus the header.
  TDRL::CreatePacket(24, 3, body.data(), static_cast<int32_t>(body.size()), packet);
  return packet;
}

void FoundationBase64(benchmark::State& state) {
  const TDRL::Packet packet = MegabytePacket();
  for (auto _ : state) {
    char* text = nullptr;
    // Both buffers this pair hands back are released with std::free.
    _ExpAsciiToBase64(packet.Data(), static_cast<int>(packet.DataSize()), &text);
    char* bytes = nullptr;
    const int size = _ExpBase64ToAscii(text, &bytes);
    benchmark::DoNotOptimize(size);
    std::free(bytes);
    std::free(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.DataSize()));
}

void GlibBase64(benchmark::State& state) {
  const TDRL::Packet packet = MegabytePacket();
  for (auto _ : state) {
    // GLib's buffers are released with g_free.
    gchar* text = g_base64_encode(packet.Data(), packet.DataSize());
    gsize size = 0;
    guchar* bytes = g_base64_decode(text, &size);
    if (size != packet.DataSize()) state.SkipWithError("bytes did not come back");
    g_free(bytes);
    g_free(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.DataSize()));
}

void ChatChunks(benchmark::State& state) {
  const TDRL::Packet packet = MegabytePacket();
  // The reassembler outlives the iterations. Each iteration's chunks carry the next counter value
  // (1, 2, …), so no two iterations share a number.
  TDRL::ChunkReassembler reassembler;
  uint32_t counter = 0;
  for (auto _ : state) {
    const auto chunks = TDRL::MakeChunks(++counter, TDRL::EncodePacketText(packet));
    TDRL::Packet back;
    for (const auto& chunk : chunks) reassembler.Add("ann", chunk, 0, back);
    // The packet counts as returned only if its size matches the original's.
    if (back.DataSize() != packet.DataSize()) state.SkipWithError("packet did not come back");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.DataSize()));
}

// A 64-byte body of the kinds of field a record carries: four int32 fields, a wide name of
// 22 units with its terminator, and two bytes.
constexpr int kFieldPackets = 10000;
// 23 units are 46 bytes; with the four int32 fields that makes 62, which leaves 2 padding bytes to
// reach the 64-byte body.
const char16_t kName[] = u"ann.lee@collab.test/ed";  // 22 units and the terminator
constexpr size_t kNameUnits = sizeof kName / sizeof kName[0];
static_assert(16 + 2 * kNameUnits <= 64);

void EncodeFields(benchmark::State& state) {
  std::vector<TDRL::Packet> packets(kFieldPackets);
  for (auto _ : state) {
    for (int i = 0; i < kFieldPackets; ++i) {
      TDRL::Packet& packet = packets[static_cast<size_t>(i)];
      // Each iteration restarts the packet in place as an empty type 24, kind 1 packet, reusing
      // the same 10,000 Packet objects.
      TDRL::CreatePacket(24, 1, nullptr, 0, packet);
      packet.AppendInt32(i).AppendInt32(7).AppendInt32Pair(TDRL::Int32Pair{i, -i});
      // 64 − 16 − 46 = 2 zero bytes come from the start of the literal.
      packet.AppendWString(kName, kNameUnits).AppendBytes(64 - 16 - 2 * kNameUnits, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    }
    benchmark::DoNotOptimize(packets.data());
  }
  if (packets[0].BodyLength() != 64) state.SkipWithError("body is not 64 bytes");
  state.SetItemsProcessed(state.iterations() * kFieldPackets);
}

// Peer: the same header and fields appended with memcpy to a std::vector of its own per packet.
void AppendToVector(std::vector<unsigned char>& out, const void* bytes, size_t count) {
  // Grows the vector by `count` bytes, then copies into the new tail.
  const size_t at = out.size();
  out.resize(at + count);
  std::memcpy(out.data() + at, bytes, count);
}
void EncodeVector(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> packets(kFieldPackets);
  for (auto _ : state) {
    for (int i = 0; i < kFieldPackets; ++i) {
      // Each packet is a fresh vector grown by every append, so its allocations are counted in the
      // timing.
      std::vector<unsigned char> packet;
      const int32_t header[3] = {24, 1, 0};
      AppendToVector(packet, header, sizeof header);
      const int32_t fields[4] = {i, 7, i, -i};
      for (const int32_t& f : fields) AppendToVector(packet, &f, 4);
      AppendToVector(packet, kName, 2 * kNameUnits);
      AppendToVector(packet, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 64 - 16 - 2 * kNameUnits);
      const int32_t length = static_cast<int32_t>(packet.size() - 12);
      std::memcpy(packet.data() + 8, &length, 4);
      packets[static_cast<size_t>(i)] = std::move(packet);
    }
    benchmark::DoNotOptimize(packets.data());
  }
  if (packets[0].size() != 76) state.SkipWithError("body is not 64 bytes");
  state.SetItemsProcessed(state.iterations() * kFieldPackets);
}

void ReadFields(benchmark::State& state) {
  std::vector<TDRL::Packet> packets(kFieldPackets);
  for (int i = 0; i < kFieldPackets; ++i) {
    TDRL::Packet& packet = packets[static_cast<size_t>(i)];
    TDRL::CreatePacket(24, 1, nullptr, 0, packet);
    // These packets carry no padding, so each body is 62 bytes.
    packet.AppendInt32(i).AppendInt32(7).AppendInt32Pair(TDRL::Int32Pair{i, -i}).AppendWString(kName, kNameUnits);
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (TDRL::Packet& packet : packets) {
      // Rewinding lets every iteration read the same fields from the start of the body.
      packet.RewindRead();
      int32_t a = 0, b = 0;
      TDRL::Int32Pair pair;
      TDRL::WideText name;
      packet.ReadInt32(a);
      packet.ReadInt32(b);
      packet.ReadInt32Pair(pair);
      packet.ReadWideString(name);
      // ToString copies the name out, matching the copy ReadVector makes.
      const std::u16string text = name.ToString();
      sum += a + b + pair.first + pair.second + static_cast<int64_t>(text.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFieldPackets);
}

// Peer: the same fields read with memcpy from the same bytes in std::vectors, the name found
// by its terminator and copied out.
void ReadVector(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> packets(kFieldPackets);
  for (int i = 0; i < kFieldPackets; ++i) {
    TDRL::Packet packet;
    TDRL::CreatePacket(24, 1, nullptr, 0, packet);
    packet.AppendInt32(i).AppendInt32(7).AppendInt32Pair(TDRL::Int32Pair{i, -i}).AppendWString(kName, kNameUnits);
    // The whole packet is copied, header included, so field reading starts at offset 12.
    packets[static_cast<size_t>(i)].assign(packet.Data(), packet.Data() + packet.DataSize());
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (const std::vector<unsigned char>& packet : packets) {
      size_t at = 12;
      int32_t fields[4];
      for (int32_t& f : fields) {
        // Stops reading fields if fewer than four bytes remain.
        if (packet.size() - at < 4) break;
        std::memcpy(&f, packet.data() + at, 4);
        at += 4;
      }
      // Counts 16-bit units up to the first unit with both bytes zero. For kName this stops at 22,
      // whose terminator sits at bytes 72 and 73 of the 74-byte packet.
      size_t units = 0;
      while (at + 2 * units + 1 < packet.size() && (packet[at + 2 * units] | packet[at + 2 * units + 1])) ++units;
      std::u16string text(units, u'\0');
      std::memcpy(text.data(), packet.data() + at, 2 * units);
      sum += fields[0] + fields[1] + fields[2] + fields[3] + static_cast<int64_t>(text.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFieldPackets);
}

BENCHMARK(EncodeFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeVector)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadVector)->Unit(benchmark::kMicrosecond);

BENCHMARK(GlibBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(FoundationBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(ChatChunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
