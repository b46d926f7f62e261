// The chat messages of one edit of a topic's text, as a member written from the chat-room
// protocol sends it: begin, the text piece and the end, each packet as Base64 chunks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tendril/base64.h>
#include <tendril/chunk_codec.h>
#include <vantorel/collab_book.h>

#include "recording_sender.h"

// `counter` numbers the sender's packets and is advanced for each; the edit's begin carries it
// as its tick count, which moves on as a sender's clock does.
inline std::vector<std::string> TextEditChunks(std::string_view room, std::u16string_view user,
                                               const int32_t (&selector)[4], const std::u16string& text,
                                               uint32_t& counter) {
  const std::vector<unsigned char> data = vantorel::EncodeTextValue(text);
  const std::string raw(data.begin(), data.end());
  std::vector<std::string> chunks;
  const auto tick = static_cast<int32_t>(counter + 1);
  for (const auto& packet :
       {Bytes().Record(room, user, 0, 12, selector).Int(1).Int(tick).Int(0).Packet(24, 0),
        Bytes()
            .Record(room, user, vantorel::kCollabTopicText, static_cast<int32_t>(raw.size()), selector)
            .Raw(raw)
            .Packet(24, 3),
        Bytes().Record(room, user, 0, 0, selector).Packet(24, 1)}) {
    for (std::string& chunk : TDRL::MakeChunks(++counter, TDRL::Base64Encode(packet.data(), packet.size()))) {
      chunks.push_back(std::move(chunk));
    }
  }
  return chunks;
}
