// A room's information: its working information, the own member record and the other members.
#include "information_unit.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "meeting_room.h"
#include "tendril_object.h"

namespace TDRL {
namespace {

// Copies at most N - 1 units and zero-fills the rest, so the field always ends in zero. Null text
// leaves it all zeros. With N 4, "abcdef" is stored as "abc".
template <size_t N>
void CopyWide(std::array<char16_t, N>& field, const char16_t* text) {
  size_t i = 0;
  for (; text && i + 1 < N && text[i]; ++i) field[i] = text[i];
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(i), field.end(), 0);
}

// The name a member is known by, as the wide text a caller compares with.
std::u16string NameOf(IMemberInfo* member) {
  // The buffer GetUserName returns is taken over here and freed with delete[] when the function
  // returns.
  std::unique_ptr<char16_t[]> name(member->GetUserName());
  return name ? std::u16string(name.get()) : std::u16string();
}

}  // namespace

void WorkingRoomInfo::SetRoomName(const char* name) {
  size_t i = 0;
  // Each byte is lowercased on its own, stopping at kRoomNameCapacity - 1 bytes. The rest of the
  // field is zeroed, as CopyWide does.
  for (; name && i + 1 < kRoomNameCapacity && name[i]; ++i) {
    roomName_[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  std::fill(roomName_.begin() + static_cast<std::ptrdiff_t>(i), roomName_.end(), 0);
}

void WorkingRoomInfo::SetTitle(const char16_t* title) { CopyWide(title_, title); }
void WorkingRoomInfo::SetShortText(const char16_t* text) { CopyWide(shortText_, text); }

int InformationUnit::AddConnectedUser(IMemberInfo* member) {
  if (!member) return 0;
  const int number = member->GetNumber();
  // The name is fetched before the lock is taken. operator[] reuses an existing entry, so adding
  // the same number again replaces its name.
  std::unique_ptr<char16_t[]> name(member->GetUserName());
  std::lock_guard hold(membersLock_);
  ConnectedUser& entry = members_[number];
  entry.SetNumber(number);
  entry.SetUserName(name.get());
  return 1;
}

bool InformationUnit::RemoveConnectedUser(int number) {
  std::lock_guard hold(membersLock_);
  auto member = members_.find(number);
  if (member == members_.end()) return false;
  // The record-user mapping is keyed by the member's name, so it goes along with the member.
  recordUsers_.erase(member->second.UserNameUtf8());
  members_.erase(member);
  return true;
}

int InformationUnit::ClearConnectedUsers() {
  std::lock_guard hold(membersLock_);
  members_.clear();
  recordUsers_.clear();
  // Clearing the members also sets the working information's second number back to 0.
  working_.SetSecondNumber(0);
  return 1;
}

int InformationUnit::SetWorkingRoomInfo(IWorkingRoomInfo* source) {
  if (!source) return 0;
  working_.SetOwnerValue(source->GetOwnerValue());
  working_.SetId(source->GetId());
  working_.SetRoomName(source->GetRoomName());
  working_.SetTitle(source->GetTitle());
  working_.SetShortText(source->GetShortText());
  working_.SetFirstNumber(source->GetFirstNumber());
  working_.SetSecondNumber(source->GetSecondNumber());
  working_.SetFirstFlag(source->GetFirstFlag());
  working_.SetSecondFlag(source->GetSecondFlag());
  // All fields are copied before the UI service is looked up. A 0 answer for a missing service
  // still leaves the new information in place.
  ITendrilUIService* ui = room_ ? room_->GetTendril()->GetUIService() : nullptr;
  if (!ui) return 0;
  // The replacement event goes before the joined event, and both carry the source's id.
  ui->PushUIEvent(MakeUIEvent(kUIEventWorkingInfoReplaced, source->GetId()));
  ui->PushUIEvent(MakeUIEvent(kUIEventMemberJoined, source->GetId()));
  return 1;
}

IMemberInfo* InformationUnit::FindConnectedUserByName(const char16_t* name) {
  if (!name) return nullptr;
  const WideName wanted(name);
  std::lock_guard hold(membersLock_);
  for (auto& [number, member] : members_) {
    // The wanted name is matched against each member's UserNameUtf8 text, and the first match
    // wins. Unlike GetMemberNumber, the own member is not searched.
    if (wanted.Matches(member.UserNameUtf8())) return &member;
  }
  return nullptr;
}

IMemberInfo* InformationUnit::GetConnectedUser(int number) {
  // The own member is answered first, before the lock is taken.
  if (own_.GetNumber() == number) return &own_;
  std::lock_guard hold(membersLock_);
  auto it = members_.find(number);
  return it == members_.end() ? nullptr : &it->second;
}

int InformationUnit::GetConnectedUserCount() {
  std::lock_guard hold(membersLock_);
  // The + 1 counts the own member, which members_ does not hold. IsAlone, by contrast, looks at
  // members_ only.
  return static_cast<int>(members_.size()) + 1;
}

int InformationUnit::IsAlone() {
  std::lock_guard hold(membersLock_);
  return members_.empty() ? 1 : 0;
}

IMemberInfo* InformationUnit::GetFirstConnectedUser() {
  std::lock_guard hold(membersLock_);
  return members_.empty() ? nullptr : &members_.begin()->second;
}

IMemberInfo* InformationUnit::GetNextConnectedUser(IMemberInfo* member) {
  if (!member) return nullptr;
  const int number = member->GetNumber();
  std::lock_guard hold(membersLock_);
  auto it = members_.find(number);
  // The successor is taken in the map's order. A member whose number is not in members_ has no
  // successor and yields null.
  if (it == members_.end() || ++it == members_.end()) return nullptr;
  return &it->second;
}

int InformationUnit::SetOwnMemberInfo(IMemberInfo* member) {
  if (!member) return 0;
  // The number is set outside the lock, and the name inside it.
  own_.SetNumber(member->GetNumber());
  const std::u16string name = NameOf(member);
  std::lock_guard hold(membersLock_);
  own_.SetUserName(name.c_str());
  return 1;
}

std::string InformationUnit::OwnUserName() {
  std::lock_guard hold(membersLock_);
  return own_.UserNameUtf8();
}

void InformationUnit::SetOwnUserName(const std::string& name) {
  std::lock_guard hold(membersLock_);
  own_.Settings().user = name;
}

void InformationUnit::SetOwnSettings(const XmppSettings& settings) {
  std::lock_guard hold(membersLock_);
  own_.Settings() = settings;
}

std::string InformationUnit::OwnNickname() {
  std::lock_guard hold(membersLock_);
  return ownNickname_;
}

void InformationUnit::SetOwnNickname(const std::string& nickname) {
  std::lock_guard hold(membersLock_);
  ownNickname_ = nickname;
}

void InformationUnit::SetRecordUser(const std::string& nickname, const std::string& user) {
  std::lock_guard hold(membersLock_);
  // An empty user removes the nickname's mapping instead of storing an empty one.
  if (user.empty()) {
    recordUsers_.erase(nickname);
  } else {
    recordUsers_[nickname] = user;
  }
}

int InformationUnit::GetMemberNumber(const char16_t* name) {
  if (!name) return -1;
  const WideName wanted(name);
  std::lock_guard hold(membersLock_);
  // The search order is the own name, then each member's name, then the user recorded for each
  // member's name. The answer is -1 when nothing matches.
  if (wanted.Matches(own_.UserNameUtf8())) return own_.GetNumber();
  for (auto& [number, member] : members_) {
    if (wanted.Matches(member.UserNameUtf8())) return member.GetNumber();
  }
  // A member known by a nickname the server assigned writes its own user name into its
  // records.
  for (auto& [number, member] : members_) {
    auto user = recordUsers_.find(member.UserNameUtf8());
    if (user != recordUsers_.end() && wanted.Matches(user->second)) return member.GetNumber();
  }
  return -1;
}

}  // namespace TDRL
