// A room's chat: messages sent as packets 21 and 22, received ones kept for the host.
#include "chat_message_queue.h"

#include <string>

#include <tendril/packet.h>
#include <tendril/packet_types.h>

#include "meeting_room.h"

namespace TDRL {
namespace {

// Property ids read from the outgoing message. A missing or unreadable one leaves its number 0 or
// its text empty.
constexpr LONG kFirstNumber = 0x5001;
constexpr LONG kSecondNumber = 0x5002;
constexpr LONG kAddressee = 0x5003;
constexpr LONG kFirstText = 0x5004;
constexpr LONG kSecondText = 0x5005;

// An integer value of types 2 to 9; the 16-bit kinds carry only their low half.
bool ReadInteger(IVtlChatMessage* message, LONG id, int32_t& out) {
  const PropertyValue* record = message->GetValue(id);
  if (!record || record->type < 2 || record->type > 9) return false;
  // For type 2 and kPropShort the low 16 bits are sign-extended, so u32 0x0001FFFF gives -1. The
  // other accepted types are read as full 32-bit values.
  out = record->type == 2 || record->type == vantorel::kPropShort ? static_cast<int16_t>(record->u32 & 0xFFFF)
                                                                  : static_cast<int32_t>(record->i32);
  return true;
}

std::u16string ReadText(IVtlChatMessage* message, LONG id) {
  const PropertyValue* record = message->GetValue(id);
  // Only a text-typed record with a non-null text counts. Anything else yields an empty string.
  if (!record || record->type != vantorel::kPropText || !record->text) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(record->text));
}

}  // namespace

ULONG ChatMessageQueue::SendChatMessage(IVtlChatMessage* message) {
  if (!message) return 0;
  // The message is held across the reads and the packet build. The caller receives whatever count
  // the final Release reports.
  message->AddRef();
  int32_t first = 0, second = 0, addressee = 0;
  ReadInteger(message, kFirstNumber, first);
  ReadInteger(message, kSecondNumber, second);
  // The addressee is sent only when present and readable as an integer. This also picks the
  // addressed packet kind.
  const bool addressed = message->HasValue(kAddressee) && ReadInteger(message, kAddressee, addressee);
  const std::u16string firstText = ReadText(message, kFirstText);
  const std::u16string secondText = ReadText(message, kSecondText);
  {
    std::lock_guard roomHold(room_->Lock());
    PacketLockScope hold(PacketLock::Get());
    Packet packet;
    // If CreatePacket fails, nothing is queued, and the message is still released.
    if (CreatePacket(addressed ? kPacketChatTo : kPacketChat, 0, nullptr, 0, packet)) {
      if (addressed) packet.AppendInt32(addressee);
      packet.AppendInt32(first);
      packet.AppendInt32(second);
      // Each length includes the terminating zero, so both texts travel zero-terminated.
      packet.AppendWString(firstText.c_str(), firstText.size() + 1);
      packet.AppendWString(secondText.c_str(), secondText.size() + 1);
      room_->Collaboration().Queue(packet);
    }
  }
  return message->Release();
}

void ChatMessageQueue::AppendMessage(IChatMessageInfo* record) {
  if (!record) return;
  // The copy is made before the lock is taken, so the lock covers only the list operation.
  ChatMessageQueueType::ChatMessageQueueElem element(*record);
  std::lock_guard hold(lock_);
  messages_.push_back(std::move(element));
}

void ChatMessageQueue::DropFrontMessage() {
  std::lock_guard hold(lock_);
  if (!messages_.empty()) messages_.pop_front();
}

IChatMessageInfo* ChatMessageQueue::GetFrontMessage() {
  std::lock_guard hold(lock_);
  // The pointer belongs to the front element and is destroyed when DropFrontMessage pops it.
  return messages_.empty() ? nullptr : messages_.front().info.get();
}

}  // namespace TDRL
