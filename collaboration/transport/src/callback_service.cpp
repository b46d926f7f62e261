// The table of server message handlers, one per packet type, shared by the TCP link and the chat rooms.
#include "callback_service.h"

#include <tendril/packet_types.h>

#include "server_handlers.h"

namespace TDRL::ClientModule {

// The range check and the empty-slot check answer -1 before the lock is taken. The handler's
// `sender_` and `packet_` are valid only during Service and are cleared afterwards. The lock is
// recursive, so a nested Dispatch on the same thread does not deadlock. Any answer other than -1
// becomes 0.
int CallbackServieBase::Dispatch(ISender* sender, Packet& packet) {
  const int32_t type = packet.Type();
  if (type < 0 || static_cast<size_t>(type) >= table_.size() || !table_[static_cast<size_t>(type)]) return -1;
  std::lock_guard hold(dispatchLock_);
  CallbackFunctorBase* handler = table_[static_cast<size_t>(type)].get();
  handler->sender_ = sender;
  handler->packet_ = &packet;
  const int answer = handler->Service();
  handler->sender_ = nullptr;
  handler->packet_ = nullptr;
  return answer == -1 ? -1 : 0;
}

// The table is sized before FillTable because `set` indexes it without a bounds check. Slots left
// unset stay null, and Dispatch answers -1 for them.
ClientCallbackServiceForIS::ClientCallbackServiceForIS() {
  table_.resize(kHandlerSlots);
  FillTable();
}

void ClientCallbackServiceForIS::FillTable() {
  // Setting a slot replaces its previous handler, so a type given twice keeps the last one.
  auto set = [this](int32_t type, std::unique_ptr<CallbackFunctorBase> handler) {
    table_[static_cast<size_t>(type)] = std::move(handler);
  };
  set(kPacketOpening, std::make_unique<ClientOpeningIS>());
  set(kPacketYouAreMaster, std::make_unique<EnforceYouAreMaster>());
  set(kPacketMasterChanged, std::make_unique<EnforceMasterChanged>());
  set(kPacketEditMessage, std::make_unique<EnforceSendingEditMessage>());
  set(kPacketEditInfo, std::make_unique<EnforceEditInfoReceived>());
  set(kPacketRestartHistory, std::make_unique<EnforceRestartHistory>());
  set(kPacketSyncRedoPos, std::make_unique<EnforceSyncRedoPos>());
  set(kPacketSyncRedoPosResult, std::make_unique<EnforceSyncRedoPosResult>());
  set(kPacketSyncSelectedId, std::make_unique<EnforceSyncSelectedID>());
  set(kPacketSyncBook, std::make_unique<EnforceSyncBook>());
  set(kPacketSyncBookFailed, std::make_unique<EnforceSyncBookFailed>());
  set(kPacketSyncBookFinished, std::make_unique<EnforceSyncBookFinished>());
  set(kPacketEndCoEdit, std::make_unique<EnforceEndCoEdit>());
  set(kPacketRequestBinData, std::make_unique<EnforceRequestBinData>());
  set(kPacketLockTopic, std::make_unique<EnforceLockTopic>());
  set(kPacketLockTopicRequest, std::make_unique<EnforceLockTopicRequest>());
}

// A function-local static is constructed once, on the first call, with thread-safe initialisation,
// and is destroyed at process exit.
ClientCallbackServiceForIS& ClientCallbackServiceForIS::Instance() {
  static ClientCallbackServiceForIS table;
  return table;
}

}  // namespace TDRL::ClientModule
