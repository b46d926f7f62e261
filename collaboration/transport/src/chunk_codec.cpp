// Packets as group-chat messages: Base64 text cut into numbered chunks, and put together again.
#include <tendril/chunk_codec.h>

#include <cstdio>
#include <cstring>

#include <tendril/base64.h>
#include <tendril/packet_types.h>

namespace TDRL {

namespace {

// Digits only, no sign or space, at most max; the C library's atoi would take anything.
bool ReadDecimal(std::string_view text, int32_t max, int32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// An unsigned 32-bit number with the C library's automatic base: "0x" hexadecimal, a leading
// "0" octal, else decimal; the whole text must be the number.
bool ReadSequence(std::string_view text, uint32_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    if (digit >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (v > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

std::string EncodePacketText(const Packet& packet) { return Base64Encode(packet.Data(), packet.DataSize()); }

size_t FormatChunk(char (&buffer)[kChunkBufferSize], uint32_t counter, int32_t index, int32_t count,
                   std::string_view text) {
  const size_t start = static_cast<size_t>(index - 1) * kChunkChars;
  const size_t size = start < text.size() ? std::min(kChunkChars, text.size() - start) : 0;
  const int header = std::snprintf(buffer, sizeof buffer, "{%u}[%d_%d]", counter, index, count);
  std::memcpy(buffer + header, text.data() + start, size);
  return static_cast<size_t>(header) + size;
}

std::vector<std::string> MakeChunks(uint32_t counter, std::string_view text) {
  std::vector<std::string> chunks;
  const int32_t count = ChunkCount(text.size());
  chunks.reserve(static_cast<size_t>(count));
  char buffer[kChunkBufferSize];
  for (int32_t index = 1; index <= count; ++index) {
    chunks.emplace_back(buffer, FormatChunk(buffer, counter, index, count, text));
  }
  return chunks;
}

ChunkKind ParseChunk(std::string_view body, ChunkHeader& header, std::string_view& payload) {
  const size_t open = body.find('[');
  const size_t close = body.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos) {
    payload = body;
    return ChunkKind::kWhole;
  }
  const size_t braceOpen = body.find('{');
  const size_t braceClose = body.find('}');
  const size_t underscore = body.find('_');
  // The header is the message's start, its marks in their order.
  if (braceOpen != 0 || braceClose == std::string_view::npos || braceClose + 1 != open ||
      underscore == std::string_view::npos || underscore < open || underscore > close) {
    return ChunkKind::kMalformed;
  }
  if (!ReadSequence(body.substr(1, braceClose - 1), header.sequence) ||
      !ReadDecimal(body.substr(open + 1, underscore - open - 1), INT32_MAX, header.index) ||
      !ReadDecimal(body.substr(underscore + 1, close - underscore - 1), INT32_MAX, header.count)) {
    return ChunkKind::kMalformed;
  }
  payload = body.substr(close + 1);
  return ChunkKind::kChunk;
}

bool DecodePacketText(const std::string_view* pieces, size_t count, Packet& packet) {
  if (count == 0) return false;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t pieceBytes = 0;
    if (!Base64DecodedLength(pieces[i], pieceBytes)) return false;
    if (i + 1 < count && pieces[i].find('=') != std::string_view::npos) return false;
    bytes += pieceBytes;
  }
  if (bytes < static_cast<size_t>(kPacketHeaderSize) || bytes > static_cast<size_t>(kMaxPacketSize)) return false;

  // The 12 header bytes are the first 16 characters, whole groups without padding; they may
  // span pieces only when a piece is shorter than that.
  std::string head;
  for (size_t i = 0; i < count && head.size() < 16; ++i) head.append(pieces[i].substr(0, 16 - head.size()));
  unsigned char header[kPacketHeaderSize];
  if (head.size() < 16 || !Base64Decode(head, header, false)) return false;
  const int32_t type = LoadInt32LE(header);
  const int32_t argument = LoadInt32LE(header + 4);
  const int32_t length = LoadInt32LE(header + 8);
  if (!IsReceivableType(type) || length < 0 || static_cast<size_t>(length) != bytes - kPacketHeaderSize) return false;

  Packet made;
  if (!CreatePacket(type, argument, nullptr, length, made)) return false;
  unsigned char* out = made.MutableData();
  for (size_t i = 0; i < count; ++i) {
    size_t pieceBytes = 0;
    Base64DecodedLength(pieces[i], pieceBytes);
    if (!Base64Decode(pieces[i], out, i + 1 == count)) return false;
    out += pieceBytes;
  }
  made.BodyFilled();
  packet = std::move(made);
  return true;
}

ChunkReassembler::Result ChunkReassembler::Add(std::string_view sender, std::string_view body, uint32_t now,
                                               Packet& packet) {
  ChunkHeader header;
  std::string_view payload;
  switch (ParseChunk(body, header, payload)) {
    case ChunkKind::kWhole:
      return DecodePacketText(payload, packet) ? Result::kComplete : Result::kDropped;
    case ChunkKind::kMalformed:
      return Result::kDropped;
    case ChunkKind::kChunk:
      break;
  }
  // Chunks may have any length (peers split where they like); what bounds an entry is the
  // text of the largest packet, so no count or sum of chunks can pass it.
  if (header.count < 1 || static_cast<size_t>(header.count) > kMaxPacketText || header.index < 1 ||
      header.index > header.count || payload.size() > kMaxPacketText) {
    return Result::kDropped;
  }
  if (header.count == 1) return DecodePacketText(payload, packet) ? Result::kComplete : Result::kDropped;

  auto found = entries_.find(KeyView(sender, header.sequence));
  if (found == entries_.end()) {
    found = entries_.emplace(Key(std::string(sender), header.sequence), Entry()).first;
    found->second.count = header.count;
    found->second.opened = ++opened_;
  }
  Entry& entry = found->second;
  if (entry.count != header.count) return Result::kDropped;
  if (entry.pieces.count(header.index)) return Result::kDropped;  // a repeat
  // Each chunk costs its bookkeeping too, so tiny chunks cannot pile up where their text alone
  // would stay under the bound.
  const size_t cost = kChunkPieceCost + payload.size();
  if (entry.chars + payload.size() > kMaxPacketText || entry.cost + cost > kMaxEntryCost) {
    // More text than any packet has, or more chunks than a packet is fairly cut into: no packet.
    entries_.erase(found);
    return Result::kDropped;
  }
  entry.pieces.emplace(header.index, std::string(payload));
  entry.chars += payload.size();
  entry.cost += cost;
  entry.lastTick = now;
  if (entry.pieces.size() < static_cast<size_t>(entry.count)) {
    KeepSenderWithinCaps(sender, found);
    return Result::kPending;
  }

  // Placed by index, whatever the order of arrival; pieces of any length are joined first,
  // since a piece need not end on a Base64 group.
  std::string text;
  text.reserve(entry.chars);
  for (const auto& [index, piece] : entry.pieces) text += piece;
  entries_.erase(found);
  return DecodePacketText(text, packet) ? Result::kComplete : Result::kDropped;
}

void ChunkReassembler::KeepSenderWithinCaps(std::string_view sender, Entries::iterator keep) {
  // A sender's entries are adjacent in the map and few (the caps keep them so), so a walk over
  // them answers its totals without a second map to keep in step.
  for (;;) {
    size_t count = 0, cost = 0;
    auto oldest = entries_.end();
    for (auto it = entries_.lower_bound(KeyView(sender, 0)); it != entries_.end() && it->first.first == sender; ++it) {
      ++count;
      cost += it->second.cost;
      if (it != keep && (oldest == entries_.end() || it->second.opened < oldest->second.opened)) oldest = it;
    }
    // keep alone is within the caps, so while they are passed there is an older entry to drop.
    if ((count <= kMaxSenderEntries && cost <= kMaxSenderCost) || oldest == entries_.end()) return;
    entries_.erase(oldest);
  }
}

void ChunkReassembler::DropSender(std::string_view sender) {
  auto first = entries_.lower_bound(KeyView(sender, 0));
  auto last = first;
  while (last != entries_.end() && last->first.first == sender) ++last;
  entries_.erase(first, last);
}

void ChunkReassembler::DropStale(uint32_t now, uint32_t maxAge) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Unsigned difference: correct across the tick's wrap-around.
    if (now - it->second.lastTick > maxAge)
      it = entries_.erase(it);
    else
      ++it;
  }
}

}  // namespace TDRL
