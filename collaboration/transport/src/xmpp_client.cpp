// The room's chat transport over gloox. The XMPP client, the chat room and their callbacks live
// on the manager's XMPP I/O thread; every chat-room event is posted to the thread that made the
// manager, where the chat-room handler runs; sends from any thread are queued to the I/O thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <gloox/mucroomhandler.h>
#include <gloox/presence.h>

#include <tendril/chat_transport.h>
#include <tendril/link_readers.h>
#include <tendril/server_link.h>

#include "debug_trace.h"
#include "link_opening.h"
#include "ui_poster.h"
#include "xmpp_io.h"
#include "xmpp_transport.h"

namespace TDRL {

class XmppRuntime {
 public:
  UiPoster poster;  // first: the I/O thread goes before it
  XmppIo io;
};

namespace {

class XmppSession;

// A connection that closes is opened again after this wait, doubled on every failed attempt up
// to the longest.
constexpr int kFirstReconnectMs = 250;
constexpr int kLongestReconnectMs = 4000;
// Chunk bytes sent to the chat room and not reflected back yet, at most: about half a second of
// what a default Debian prosody reads from a client (10 kB/s), so that what waits stays in the
// outbox, where a later value replaces an earlier one, and not in the sockets' buffers.
constexpr size_t kChatWindowBytes = 4096;

uint64_t SteadyMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The transport as the room sees it; everything here but Send runs on the runtime's thread.
class TendrilXmppClient final : public ISender, public IChatRoomLink, public ClientModule::ILinkOwner {
 public:
  TendrilXmppClient(XmppRuntime* runtime, IMeetingRoom* room, const XmppLogin& login);
  ~TendrilXmppClient();

  bool Send(Packet& packet) override { return sender_.Send(packet); }
  IMeetingRoom* SenderRoom() override { return room_; }
  bool InRoom() override { return inRoom_.load(); }
  bool OthersOffLink() override { return readers_.OffLink() > 0; }
  void OthersEditArrived(const int32_t (&item)[4], const std::vector<int32_t>& properties) override {
    sender_.Outbox().DropEdits(item, properties);
  }
  void SendGroupChat(const std::string& body) override;
  void Wake() override {
    runtime_->io.Run([this, alive = ioAlive_] {
      if (*alive) PumpChat();
    });
  }
  // On the I/O thread: sends what the outbox lets go; the room reflected an own message.
  void PumpChat();
  void OnChatEcho() {
    sender_.Echoed(SteadyMs());
    PumpChat();
  }
  IMeetingRoom* LinkRoom() override { return room_; }
  // The chat room reflects each group-chat message to its sender too, in its one order.
  bool FallbackEchoes() override { return inRoom_.load(); }
  // The link opened or closed: the others are told through the chat room; a closed link is
  // opened again on its own, whatever the chat connection does. Both on the I/O thread, which
  // runs whether or not the host takes its messages.
  // The link's connect may still open it while this client goes (its teardown waits for the
  // connect after the I/O thread's part of it has run): such work finds no client.
  void LinkOpened() override {
    runtime_->io.Run([this, alive = ioAlive_] {
      if (*alive) OnLinkOpened();
    });
  }
  void LinkClosed() override {
    runtime_->io.Run([this, alive = ioAlive_] {
      if (*alive) OnLinkClosed();
    });
  }
  // A packet of another member came on the link (the reactor thread), or on the chat room
  // (this client's thread); an occupant left, or all did.
  void LinkPacketArrived(const Packet& packet) override {
    std::u16string user;
    if (PacketSenderUser(packet, user) && readers_.LinkPacket(user, PacketDigest(packet))) WaysChanged();
  }
  void ChatPacketArrived(const std::string& nick, const Packet& packet) {
    std::u16string user;
    if (PacketSenderUser(packet, user) && readers_.ChatPacket(nick, user, PacketDigest(packet))) WaysChanged();
  }
  void OccupantLeft(const std::string& nick) {
    if (readers_.Left(nick)) WaysChanged();
  }
  void OccupantsGone() {
    readers_.Clear();
    UpdateWays();
  }
  // Whether every member reads the link is looked at again on the I/O thread.
  void WaysChanged() {
    runtime_->io.Run([this, alive = ioAlive_] {
      if (*alive) UpdateWays();
    });
  }
  bool LinkOpen() { return link_.IsOpen(); }
  // On the I/O thread: whether every member reads the link (this one on it and in the chat
  // room, and no occupant off it) goes to the room.
  void UpdateWays();
  // Events from the session, on the runtime's thread.
  void OnConnected();
  void OnEntered(const std::vector<std::string>& occupants, const std::string& nick);
  void OnMemberEntered(const std::string& nick) {
    handler_.MemberEntered(nick);
    // A newcomer knows nothing of who is off the link yet.
    runtime_->io.Run([this, alive = ioAlive_] {
      if (*alive) MakeFallBackKnown();
    });
  }
  void OnMemberExited(const std::string& nick) {
    OccupantLeft(nick);
    handler_.MemberExited(nick);
  }
  void OnMessage(const ChatRoomMessage& message) { handler_.MessageReceived(message); }
  void OnRenamed(const std::string& nick) { handler_.Renamed(nick); }
  // On the I/O thread, before the room hears the nickname: a packet naming it may come on the
  // link's thread before this thread has seen the room entered.
  void OnNicknameChosen(const std::string& nick) { handler_.NicknameChosen(nick); }
  void OnClosed(int error);
  int Error() const { return error_; }
  // The session went: a new one logs in again after a wait (the runtime's thread).
  void ScheduleReconnect();
  void Reconnect();
  void OnLinkOpened();
  void OnLinkClosed();
  void ReconnectLink();
  // On the I/O thread: while this member has fallen back from the link to the chat room, it
  // makes that known there.
  void MakeFallBackKnown();

  // Posts work for this client to the runtime's thread; dropped once the client is gone.
  template <class F>
  void Post(F f) {
    std::shared_ptr<bool> alive = alive_;
    runtime_->poster.Post([alive, this, f] {
      if (*alive) f(this);
    });
  }

 private:
  XmppRuntime* runtime_;
  IMeetingRoom* room_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Set and read on the I/O thread alone; the pointer itself never changes, so any thread may
  // copy it into work it queues there.
  const std::shared_ptr<bool> ioAlive_ = std::make_shared<bool>(true);
  TendrilXmppChatroomHandler handler_;
  ChatPacketSender sender_;
  std::atomic<bool> inRoom_{false};
  int error_ = 0;
  XmppLogin login_;
  std::string address_;
  int reconnectMs_ = kFirstReconnectMs;
  int linkReconnectMs_ = kFirstReconnectMs;  // the I/O thread's
  bool linkReconnectDue_ = false;            // the I/O thread's: a reopening of the link waits
  // The I/O thread's: the link is open as last told; it closed after being open (own packets go
  // to the chat room alone until it opens again).
  bool linkWasOpen_ = false;
  bool fellBack_ = false;
  LinkReaders readers_;
  XmppSession* session_ = nullptr;  // the I/O thread's, once made
  bool pumpDue_ = false;            // the I/O thread's: a look at stalled echoes waits
  ClientModule::ReactorClient link_;
};

// The XMPP client and chat room of one room, on the I/O thread.
class XmppSession final : public gloox::ConnectionListener, public gloox::MUCRoomHandler {
 public:
  XmppSession(XmppRuntime* runtime, TendrilXmppClient* owner, const XmppLogin& login, std::string address)
      : runtime_(runtime), owner_(owner), login_(login), address_(std::move(address)), client_(login.domain) {
    client_.setServer(login.serverHost);
    client_.setPort(login.serverPort);
    // Anonymous login only, no encryption, no roster: the login is the room's, not a user's.
    client_.setSASLMechanisms(gloox::SaslMechAnonymous);
    client_.setTls(gloox::TLSDisabled);
    client_.setCompression(false);
    client_.disableRoster();
    client_.registerConnectionListener(this);
  }
  ~XmppSession() override {
    runtime_->io.Unwatch(&client_);
    if (room_) room_->leave();
    room_.reset();
    client_.removeConnectionListener(this);
    client_.disconnect();
  }

  void Connect() {
    if (client_.connect(false)) {
      runtime_->io.Watch(&client_);
    } else {
      ReportClosed(0);  // the server could not be reached
    }
  }
  void Join() {
    // The nickname is the user part of the own address as the server bound it: under the
    // anonymous login, the part the server assigned. The own user name stands in only for a
    // server that bound none.
    nick_ = client_.jid().username();
    assigned_ = !nick_.empty();
    if (!assigned_) nick_ = login_.user;
    owner_->OnNicknameChosen(nick_);
    room_ = std::make_unique<gloox::MUCRoom>(&client_, gloox::JID(address_ + "/" + nick_), this, nullptr);
    room_->setRequestHistory(0, gloox::MUCRoom::HistoryMaxStanzas);
    room_->join();
  }
  void SendGroupChat(const std::string& body) {
    if (room_ && entered_) room_->send(body);
  }
  bool Entered() const { return entered_; }

  // gloox::ConnectionListener
  void onConnect() override {
    if (!client_.authed()) {
      // No mechanism fitted (the server offers no anonymous login): gloox reports the stream
      // as open, but the login has failed. It ends with the authentication error; nothing
      // tries again.
      runtime_->io.Unwatch(&client_);
      ReportClosed(6);
      client_.disconnect();
      return;
    }
    owner_->Post([](TendrilXmppClient* c) { c->OnConnected(); });
  }
  void onDisconnect(gloox::ConnectionError e) override {
    const int error = e == gloox::ConnAuthenticationFailed ? 6 : 0;
    runtime_->io.Unwatch(&client_);
    // The occupants known through this connection are gone with it; a new connection's room
    // reports them again.
    if (entered_) {
      for (const std::string& nick : present_) owner_->Post([nick](TendrilXmppClient* c) { c->OnMemberExited(nick); });
    }
    present_.clear();
    entered_ = false;
    owner_->OccupantsGone();
    ReportClosed(error);
  }
  bool onTLSConnect(const gloox::CertInfo&) override { return false; }

  // gloox::MUCRoomHandler
  void handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant participant,
                                    const gloox::Presence& presence) override {
    const std::string nick = participant.nick ? participant.nick->resource() : std::string();
    const bool available = presence.presence() != gloox::Presence::Unavailable;
    if (participant.flags & gloox::UserSelf) {
      if (available && !entered_) {
        entered_ = true;
        nick_ = nick;
        owner_->UpdateWays();
        auto occupants = std::vector<std::string>(present_.begin(), present_.end());
        owner_->Post([occupants, nick](TendrilXmppClient* c) { c->OnEntered(occupants, nick); });
      }
      return;
    }
    if (available) {
      if (!present_.insert(nick).second || !entered_) return;
      owner_->Post([nick](TendrilXmppClient* c) { c->OnMemberEntered(nick); });
    } else if (present_.erase(nick) && entered_) {
      owner_->Post([nick](TendrilXmppClient* c) { c->OnMemberExited(nick); });
    }
  }
  void handleMUCMessage(gloox::MUCRoom*, const gloox::Message& msg, bool priv) override {
    // The room reflects each own message: one fewer in flight.
    if (!priv && msg.when() == nullptr && msg.from().resource() == nick_) owner_->OnChatEcho();
    ChatRoomMessage message;
    message.sender = msg.from().resource();
    message.type = priv || msg.subtype() != gloox::Message::Groupchat ? "chat" : "groupchat";
    message.delayed = msg.when() != nullptr;
    message.body = msg.body();
    owner_->Post([message](TendrilXmppClient* c) { c->OnMessage(message); });
  }
  bool handleMUCRoomCreation(gloox::MUCRoom*) override { return true; }
  void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override {}
  void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override {}
  void handleMUCError(gloox::MUCRoom* room, gloox::StanzaError error) override {
    if (error != gloox::StanzaErrorConflict || entered_ || attempt_ >= 99) return;
    // The nickname is taken: "#2", "#3"... An own user name standing in for the nickname
    // becomes the taken one's, so that the records and the member agree.
    const std::string base = assigned_ ? client_.jid().username() : login_.user;
    nick_ = base + "#" + std::to_string(++attempt_ + 1);
    const std::string nick = nick_;
    owner_->OnNicknameChosen(nick);
    if (!assigned_) owner_->Post([nick](TendrilXmppClient* c) { c->OnRenamed(nick); });
    room->setNick(nick);
    room->join();
  }
  void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override {}
  void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList&) override {}

 private:
  // A session ends once, whichever way the library tells it.
  void ReportClosed(int error) {
    if (closed_) return;
    closed_ = true;
    owner_->Post([error](TendrilXmppClient* c) { c->OnClosed(error); });
  }

  XmppRuntime* runtime_;
  TendrilXmppClient* owner_;
  bool closed_ = false;
  XmppLogin login_;
  std::string address_;
  gloox::Client client_;
  std::unique_ptr<gloox::MUCRoom> room_;
  std::string nick_;
  std::set<std::string> present_;
  bool entered_ = false;
  bool assigned_ = false;  // the nickname is the server's part of the own address
  int attempt_ = 0;
};

TendrilXmppClient::TendrilXmppClient(XmppRuntime* runtime, IMeetingRoom* room, const XmppLogin& login)
    : runtime_(runtime),
      room_(room),
      handler_(room, this),
      sender_([this](Packet& packet) { return link_.SendPacketToServer(packet); }, this, kChatWindowBytes),
      login_(login),
      address_(ChatRoomAddress(login.roomName, login.domain)) {
  link_.SetOwner(this);
  // A packet that goes nowhere never comes back as an echo.
  sender_.OnDropped([room] { ForgetOwnEdits(room); });
  handler_.SetLinkOpen([this] { return link_.IsOpen(); });
  handler_.OnOthersPacket([this](const std::string& nick, const Packet& packet) { ChatPacketArrived(nick, packet); });
  // A room whose name is no chat-room address exists but never joins.
  if (address_.empty()) return;
  runtime_->io.Run([this] {
    session_ = new XmppSession(runtime_, this, login_, address_);
    session_->Connect();
  });
}

TendrilXmppClient::~TendrilXmppClient() {
  *alive_ = false;
  inRoom_ = false;
  // The session goes on its own thread, after every send queued before.
  runtime_->io.RunAndWait([this] {
    delete session_;
    session_ = nullptr;
    *ioAlive_ = false;
  });
}

void TendrilXmppClient::SendGroupChat(const std::string& body) {
  runtime_->io.Run([this, body] {
    if (session_) session_->SendGroupChat(body);
  });
}

void TendrilXmppClient::PumpChat() {
  if (!session_ || !session_->Entered()) return;
  for (const std::string& message : sender_.TakeReady(SteadyMs())) session_->SendGroupChat(message);
  if (pumpDue_ || !sender_.Outbox().InFlight()) return;
  // Echoes that do not come are given up after a while: a look then lets the rest go. The
  // client's teardown runs on this thread too, after which the look finds no client.
  pumpDue_ = true;
  std::shared_ptr<bool> ioAlive = ioAlive_;
  runtime_->io.RunAfter(static_cast<int>(ChatOutbox::kEchoWaitMs), [this, ioAlive] {
    if (!*ioAlive) return;
    pumpDue_ = false;
    PumpChat();
  });
}

void TendrilXmppClient::ScheduleReconnect() {
  // The wait runs on the I/O thread; the new login starts from this thread, and only while
  // the client is still there.
  std::shared_ptr<bool> alive = alive_;
  XmppRuntime* runtime = runtime_;
  TendrilXmppClient* self = this;
  runtime_->io.RunAfter(reconnectMs_, [runtime, alive, self] {
    runtime->poster.Post([alive, self] {
      if (*alive) self->Reconnect();
    });
  });
  reconnectMs_ = std::min(reconnectMs_ * 2, kLongestReconnectMs);
}

void TendrilXmppClient::Reconnect() {
  runtime_->io.Run([this] {
    delete session_;
    session_ = new XmppSession(runtime_, this, login_, address_);
    session_->Connect();
  });
}

void TendrilXmppClient::UpdateWays() {
  SetWaysMixed(room_, !(link_.IsOpen() && session_ && session_->Entered() && readers_.OffLink() == 0));
}

void TendrilXmppClient::OnLinkOpened() {
  linkReconnectMs_ = kFirstReconnectMs;
  linkWasOpen_ = true;
  UpdateWays();
  // The others took this member for one off the link (its packets came on the chat room
  // alone) and send it everything on both ways: a packet on the link tells them it is back.
  if (std::exchange(fellBack_, false) || sender_.TakeWentChatAlone()) handler_.MakeWayKnown();
}

void TendrilXmppClient::MakeFallBackKnown() {
  if (fellBack_ && !link_.IsOpen() && inRoom_.load()) handler_.MakeWayKnown();
}

void TendrilXmppClient::OnLinkClosed() {
  UpdateWays();
  // Fallen back to the chat room: the others, who send on the link alone while they take every
  // member for one on it, learn it from a packet of this member's coming there. Edits they sent
  // on the link alone since go again once they learn it.
  if (std::exchange(linkWasOpen_, false)) {
    fellBack_ = true;
    MakeFallBackKnown();
  }
  if (linkReconnectDue_) return;
  // Members that stayed in the chat room would otherwise keep to it, while one that joins
  // later links: the link is opened again after a wait, doubled while it fails. The client's
  // teardown runs on this thread too, after which the wait finds no client.
  linkReconnectDue_ = true;
  std::shared_ptr<bool> ioAlive = ioAlive_;
  runtime_->io.RunAfter(linkReconnectMs_, [this, ioAlive] {
    if (*ioAlive) ReconnectLink();
  });
  linkReconnectMs_ = std::min(linkReconnectMs_ * 2, kLongestReconnectMs);
}

void TendrilXmppClient::ReconnectLink() {
  linkReconnectDue_ = false;
  if (link_.IsOpen() || link_.IsConnecting()) return;
  // A connect that cannot even start is tried again like one that failed.
  if (link_.ConnectToServer(nullptr) != 0 && !link_.IsConnecting()) OnLinkClosed();
}

void TendrilXmppClient::OnConnected() {
  DebugTrace("OnOpen");
  reconnectMs_ = kFirstReconnectMs;
  handler_.Opened();
  XmppSession* session = session_;
  runtime_->io.Run([session] { session->Join(); });
  // The TCP link comes up after the chat room (unless it is open or opening on its own); the
  // link is opened on the I/O thread alone.
  runtime_->io.Run([this] { ReconnectLink(); });
}

void TendrilXmppClient::OnEntered(const std::vector<std::string>& occupants, const std::string& nick) {
  DebugTrace("ChatroomEnteredStatus");
  inRoom_ = true;
  handler_.EnteredStatus(0, occupants, nick);
  // A new connection: nothing sent on the old one comes back through it.
  sender_.Outbox().ForgetInFlight();
  Wake();
  // The occupants of a new connection's room know nothing of this member's link.
  runtime_->io.Run([this, alive = ioAlive_] {
    if (*alive) MakeFallBackKnown();
  });
}

void TendrilXmppClient::OnClosed(int error) {
  // Only this room's connection ends. Own edits sent through its chat room are not echoed now.
  inRoom_ = false;
  {
    // While the link is open own edits go on it, whose echoes the chat room does not touch.
    auto way = LockWay(room_);
    if (!link_.IsOpen()) ForgetOwnEdits(room_);
  }
  if (error) {
    // A refused login is not tried again.
    error_ = error;
    return;
  }
  // The server went (or could not be reached): the connection is opened again, and with it
  // the server link, which stays closed until then.
  ScheduleReconnect();
}

}  // namespace

XmppRuntime* CreateXmppRuntime() { return new XmppRuntime(); }

void DestroyXmppRuntime(XmppRuntime* runtime) { delete runtime; }

ISender* CreateXmppClient(XmppRuntime* runtime, IMeetingRoom* room, const XmppLogin& login) {
  return runtime ? new TendrilXmppClient(runtime, room, login) : nullptr;
}

void DestroyXmppClient(ISender* client) { delete static_cast<TendrilXmppClient*>(client); }

int XmppClientError(ISender* client) { return client ? static_cast<TendrilXmppClient*>(client)->Error() : 0; }

}  // namespace TDRL
