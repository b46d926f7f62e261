// The binding of chat-room nicknames to the user names their records carry.
#include <tendril/nickname_bindings.h>

namespace TDRL {

// Keeps a one-to-one binding between chat nicknames and user names in two maps, which Check and
// Release change together. Check accepts a nickname already bound to the same user. It refuses a
// nickname bound to another user, or a user bound to another nickname. Otherwise it asks
// namesOtherMember, when given, and only then records the pair in both maps.
NicknameBindings::Verdict NicknameBindings::Check(const std::string& nickname, const std::u16string& user,
                                                  const std::function<bool(const std::u16string&)>& namesOtherMember) {
  if (auto bound = userOfNickname_.find(nickname); bound != userOfNickname_.end()) {
    return bound->second == user ? Verdict::kAccepted : Verdict::kNicknameBoundToOtherUser;
  }
  if (nicknameOfUser_.count(user) != 0) return Verdict::kUserBoundToOtherNickname;
  if (namesOtherMember && namesOtherMember(user)) return Verdict::kNamesOtherMember;
  userOfNickname_.emplace(nickname, user);
  nicknameOfUser_.emplace(user, nickname);
  return Verdict::kAccepted;
}

void NicknameBindings::Release(const std::string& nickname) {
  auto bound = userOfNickname_.find(nickname);
  if (bound == userOfNickname_.end()) return;
  // The user entry goes first, while bound is still valid to read its user name.
  nicknameOfUser_.erase(bound->second);
  userOfNickname_.erase(bound);
}

std::u16string NicknameBindings::UserOf(const std::string& nickname) const {
  auto bound = userOfNickname_.find(nickname);
  // A nickname with no binding gives an empty string.
  return bound == userOfNickname_.end() ? std::u16string() : bound->second;
}

}  // namespace TDRL
