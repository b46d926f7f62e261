// A room's XMPP connection, its sending channel (or a sender a test gives in its place).
#include "network_peer.h"

#include <win/kernel.h>

#include "meeting_room.h"
#include "xmpp_transport.h"

namespace TDRL {

NetworkPeer::~NetworkPeer() { Disconnect(); }

bool NetworkPeer::Connect(MeetingRoom* room, const XmppSettings& settings, const char* roomName, XmppRuntime* runtime) {
  OutputDebugStringA("ResultCode ConnectToServer(buzz::XmppClientSettings& xcs)\n");
  // Any client from an earlier Connect is destroyed first, so calling Connect twice never leaves
  // two clients alive.
  Disconnect();
  XmppLogin login;
  login.user = settings.user;
  login.domain = settings.host;
  login.serverHost = settings.serverHost;
  login.serverPort = settings.serverPort;
  login.roomName = roomName ? roomName : "";
  client_.store(CreateXmppClient(runtime, room, login));
  // Success means only that CreateXmppClient returned a client; a null room name went out as an
  // empty one.
  return client_.load() != nullptr;
}

int NetworkPeer::Disconnect() {
  // The atomic exchange hands the client to one caller alone, so it is destroyed once even though
  // Connect and the destructor both call Disconnect.
  ISender* client = client_.exchange(nullptr);
  if (client) DestroyXmppClient(client);
  testSender_.store(nullptr);
  return 0;
}

int NetworkPeer::LoginError() const { return XmppClientError(client_.load()); }

}  // namespace TDRL
