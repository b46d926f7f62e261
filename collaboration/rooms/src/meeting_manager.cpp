// The meeting manager: makes, opens, finds, walks and removes the process's meeting rooms.
#include "meeting_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <win/kernel.h>

#include "meeting_room.h"
#include "xmpp_transport.h"
#include "tendril_object.h"

namespace TDRL {
namespace {

// Room identifiers are unique for the whole process: a new Tendril object goes on counting.
std::atomic<int> lastRoomId{0};

// Any fixed word of nine lower-case letters: the login is anonymous and the server does not
// check it.
constexpr char kPassword[] = "tendrilpw";
static_assert(sizeof kPassword == 10);

void Trace(const std::string& text) { OutputDebugStringA((text + "\n").c_str()); }

}  // namespace

// Each variable counts only when it is set and non-empty; otherwise the default from the struct
// stays.
XmppConfiguration XmppConfiguration::FromEnvironment() {
  XmppConfiguration c;
  if (const char* v = std::getenv("KX2_TENDRIL_DOMAIN"); v && *v) c.domain = v;
  if (const char* v = std::getenv("KX2_TENDRIL_XMPP"); v && *v) {
    std::string text(v);
    // The value splits at its last colon. For example, "chat:5300" gives host "chat" and port
    // 5300. With "chat:abc", atoi gives 0, so the default port stays but the host is still cut to
    // "chat". With "chat:" nothing is split and the whole text becomes the host.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos && colon + 1 < text.size()) {
      const int port = std::atoi(text.c_str() + colon + 1);
      if (port > 0 && port < 65536) c.serverPort = port;
      text.resize(colon);
    }
    if (!text.empty()) c.serverHost = text;
  }
  if (const char* v = std::getenv("KX2_TENDRIL_PUBLIC_MAIL"); v && *v) c.publicMailDomain = v;
  return c;
}

// Rooms are deleted before the runtime is destroyed, so the runtime each room was opened with
// outlives every room.
XmppMeetingManager::~XmppMeetingManager() {
  // The rooms go with the object that holds them, so none is left pointing at it.
  DeleteAllRooms();
  DestroyXmppRuntime(runtime_);
}

XmppSettings XmppMeetingManager::BuildSettings() {
  XmppSettings settings;
  settings.host = configuration_.domain;
  settings.password = kPassword;
  settings.resource = "Taloria";
  settings.serverHost = configuration_.serverHost;
  settings.serverPort = configuration_.serverPort;
  settings.useTls = false;
  settings.allowPlainLogin = true;

  // With a signed-in account, the user is the part of the mail before '@', or the whole mail when
  // it has no '@'. Without one, the user is the Tendril object's local address. With neither, the
  // user keeps its default.
  IVtlCollabHost* host = tendril_ ? tendril_->GetHostObject() : nullptr;
  IVtlCollabAccount* account = host ? host->GetAccount() : nullptr;
  if (account && account->IsSignedIn()) {
    const std::string mail = WideToUtf8(account->GetMailAddress());
    Trace("user: " + mail);
    const size_t at = mail.find('@');
    settings.user = at == std::string::npos ? mail : mail.substr(0, at);
    // The resource changes when the configured domain appears anywhere in the mail, not only after
    // the '@'.
    if (!configuration_.publicMailDomain.empty() && mail.find(configuration_.publicMailDomain) != std::string::npos) {
      settings.resource = "Taloria_GOOGLE";
    }
  } else if (tendril_) {
    settings.user = WideToUtf8(tendril_->GetLocalAddress());
  }
  Trace("domain: " + settings.host);
  return settings;
}

int XmppMeetingManager::CreateMeetingRoom(const char* roomName) {
  const XmppSettings settings = BuildSettings();
  auto room = std::make_unique<MeetingRoom>(tendril_);
  // The runtime is made lazily, with the first room, and is then shared by every later room.
  if (!runtime_) runtime_ = CreateXmppRuntime();
  // The counter is pre-incremented, so the first room in the process gets identifier 1. The room
  // is opened before the list's lock is taken.
  room->Open(++lastRoomId, roomName ? roomName : "", settings, runtime_);
  const int id = room->Information().Working().GetId();
  std::lock_guard hold(roomsLock_);
  rooms_.push_back(room.release());
  return id;
}

// A room this manager does not hold is ignored. The room leaves the list under the lock, but the
// wait for its uses runs outside it, so a handler that needs the list's lock can still finish its
// use.
void XmppMeetingManager::RemoveMeetingRoom(IMeetingRoom* room) {
  MeetingRoom* found = nullptr;
  {
    std::lock_guard hold(roomsLock_);
    auto it = std::find(rooms_.begin(), rooms_.end(), room);
    if (it == rooms_.end()) return;
    found = *it;
    rooms_.erase(it);
  }
  found->WaitUnused();
  delete found;
}

void XmppMeetingManager::DeleteAllRooms() {
  std::vector<MeetingRoom*> rooms;
  {
    std::lock_guard hold(roomsLock_);
    // The swap empties the list at once, so no lookup finds a room that is about to be deleted.
    rooms.swap(rooms_);
  }
  for (MeetingRoom* room : rooms) {
    room->WaitUnused();
    delete room;
  }
}

bool XmppMeetingManager::HasRooms() {
  std::lock_guard hold(roomsLock_);
  return !rooms_.empty();
}

// Matching is exact and case-sensitive, and the first room in list order wins.
MeetingRoom* XmppMeetingManager::FindByNameLocked(const char* name) {
  if (!name) return nullptr;
  for (MeetingRoom* room : rooms_) {
    if (std::strcmp(room->Information().Working().GetRoomName(), name) == 0) return room;
  }
  return nullptr;
}

MeetingRoom* XmppMeetingManager::UseRoomByName(const char* name, IMeetingRoom* preferred) {
  std::lock_guard hold(roomsLock_);
  MeetingRoom* room = nullptr;
  for (MeetingRoom* r : rooms_) {
    // `preferred` wins only when it is still in the list and carries exactly that name; otherwise
    // the first room with the name is used.
    if (name && r == preferred && std::strcmp(r->Information().Working().GetRoomName(), name) == 0) room = r;
  }
  if (!room) room = FindByNameLocked(name);
  // The use is added under the list's lock, so removal cannot delete the room between the lookup
  // and the use.
  if (room) room->AddUse();
  return room;
}

IMeetingRoom* XmppMeetingManager::FindMeetingRoomByName(const char* name) {
  std::lock_guard hold(roomsLock_);
  return FindByNameLocked(name);
}

IMeetingRoom* XmppMeetingManager::FindMeetingRoomById(int id) {
  std::lock_guard hold(roomsLock_);
  for (MeetingRoom* room : rooms_) {
    if (room->Information().Working().GetId() == id) return room;
  }
  return nullptr;
}

IMeetingRoom* XmppMeetingManager::GetFirstMeetingRoom() {
  std::lock_guard hold(roomsLock_);
  return rooms_.empty() ? nullptr : rooms_.front();
}

IMeetingRoom* XmppMeetingManager::GetNextMeetingRoom(IMeetingRoom* room) {
  std::lock_guard hold(roomsLock_);
  auto it = std::find(rooms_.begin(), rooms_.end(), room);
  // Null is returned both for the last room and for a room not in the list.
  if (it == rooms_.end() || ++it == rooms_.end()) return nullptr;
  return *it;
}

int XmppMeetingManager::GetMeetingRoomId(const char* name) {
  std::lock_guard hold(roomsLock_);
  MeetingRoom* room = FindByNameLocked(name);
  // -1 is returned when the name is null or no room has it.
  return room ? room->Information().Working().GetId() : -1;
}

}  // namespace TDRL
