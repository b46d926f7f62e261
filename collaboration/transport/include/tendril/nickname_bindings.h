// Which user name each nickname of a chat room writes into its records. A member joins the
// room under the user part of its own address (under the anonymous login, the part the
// server assigned) and names itself by its own user name in its records: the first record
// of a nickname binds the two, and from then on neither goes with another until the member
// leaves. A record naming another member present in the room binds nothing.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <tendril/export.h>

namespace TDRL {

class TENDRIL_API NicknameBindings {
 public:
  enum class Verdict {
    kAccepted,
    kNicknameBoundToOtherUser,  // the nickname's records named another user before
    kUserBoundToOtherNickname,  // another nickname's records name this user
    kNamesOtherMember,          // the user is the name of another member present
  };

  // Whether a record of `nickname` may name `user`, binding the two when neither is bound
  // yet. `namesOtherMember(user)` answers whether the user is the name another present
  // member is known by (its nickname, or this room's own user).
  Verdict Check(const std::string& nickname, const std::u16string& user,
                const std::function<bool(const std::u16string&)>& namesOtherMember);
  // The member under the nickname left: its user name is free again.
  void Release(const std::string& nickname);
  // The user name bound to the nickname; empty when none.
  std::u16string UserOf(const std::string& nickname) const;

 private:
  std::map<std::string, std::u16string> userOfNickname_;
  std::map<std::u16string, std::string> nicknameOfUser_;
};

}  // namespace TDRL
