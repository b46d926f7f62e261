// One item's own edits as the room's ways carry them: the item's part of the room's own-edit
// ledger (the room's part, its ways and their epochs, is RoomWays).
//
// Members that took edits on different ways (the server link's order, the chat room's) may have
// taken two of them in different orders: ann took bob's edit after her own and shows it, while
// bob took ann's after his own and shows hers. Of such edits the later one by tick count (then
// by user name) stands: its writer sends its value again, as a new edit, once the ways are one
// (or at once, when an own edit went on the link alone and the ways then became mixed), and the
// server relays it after the others to every member. A writer whose value another member's later
// edit replaced sends nothing, so a resend never undoes a later edit; the tick counts of this
// member's edits move past every tick count it has taken, so an edit made after seeing another
// is always the later one.
//
// - pending: own edits sent on the current way and not echoed back yet, oldest first;
// - resend: properties whose shown value goes again at the next look (a way went with an own
//   edit unechoed, the ways became mixed after an own edit went on the link alone, or an edit
//   of them was made or taken while the ways were mixed and they are one again);
// - linkOnly: properties of own edits sent while the ways were one, since they last became
//   mixed: a member that has just left the link may have missed them;
// - mixed: properties of edits sent or taken while the ways were mixed (or taken on the chat
//   room), with the settle epoch.
//
// Transitions (the room's changes are taken in lazily, at the next operation):
//
//   event                    | effect
//   -------------------------+-------------------------------------------------------------
//   way changed (new epoch)  | pending of a way that went unechoed (lost epoch) -> resend;
//                            | pending emptied
//   ways became mixed        | linkOnly -> resend; linkOnly emptied
//   Sent(properties, tick)   | pending += edit; ways one: linkOnly += properties; mixed:
//                            | mixed += properties
//   Withdrawn                | the last pending goes (its packet never went)
//   BeginEchoed(tick, way)   | the way's awaited begin is that tick
//   Echoed(epoch, way)       | pending up to the awaited begin's edit go
//   ReachedEveryone(tick)    | the pending edit of that tick goes
//   OthersTaken(p, stamp)    | p whose own last edit the other's stamp passes leave resend,
//                            | linkOnly and mixed; the rest, taken on the chat room or while
//                            | the ways are mixed: mixed += them
//   mixed of another settle  | mixed -> resend (when mixed is added to, or looked at while
//   epoch, ways one          | the ways are one)
//   StandsOverOthers(p)      | p with an own tick -> resend
//   NewcomerSynchronised     | p whose own edit was made within kRecentMs -> resend
//   TakeResend               | resend handed out and emptied
//
// Invariants, asserted after each: pending holds at most kMaxPending edits of the current or an
// earlier epoch; resend, linkOnly and mixed hold each property once.
// Not locked: the item's receiver holds its own lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace TDRL {

class RoomWays;

class OwnEditLedger {
 public:
  static constexpr size_t kMaxPending = 4096;
  // The ways an echo comes back on.
  static constexpr int kWayChat = 0;
  static constexpr int kWayLink = 1;
  // How long after an own edit a newcomer's synchronisation may lack it: the book it was given
  // was saved by a member the edit may not have reached yet (a relay late to that member).
  static constexpr uint64_t kRecentMs = 30000;

  void SetWays(RoomWays* ways) { ways_ = ways; }

  // `properties` in ascending order, each once.
  // `nowMs`: the clock when the edit was made.
  void Sent(const std::vector<int32_t>& properties, int32_t tick, uint64_t nowMs);
  void Withdrawn();
  void BeginEchoed(int32_t tick, int way);
  // True when an own edit was echoed (it and those before it reached the others).
  bool Echoed(uint32_t wayEpoch, int way);
  // The chat room reflected the own edit begun at `tick`: every occupant has taken it, so the way
  // it went on first going unechoed loses nothing of it.
  void ReachedEveryone(int32_t tick);
  // Another member's edit of the properties was taken (on the chat room when `onChat`), begun
  // at `tick`; `userAfterOwn`: its user name orders after this member's, which decides between
  // equal tick counts.
  void OthersTaken(const std::vector<int32_t>& properties, bool onChat, int32_t tick, bool userAfterOwn);
  // Another member's edit of the properties was dropped, the own last edit of those it names
  // standing over it: those go again.
  void StandsOverOthers(const std::vector<int32_t>& properties);
  // A newcomer's synchronisation finished at `nowMs` (the clock): the properties whose own edit
  // was made within kRecentMs before go again (to the newcomer; another member that has it
  // takes it as the edit it was).
  void NewcomerSynchronised(uint64_t nowMs);
  // The properties whose own last values go again now, each once.
  std::vector<int32_t> TakeResend();
  // The tick count of the own last edit of the property, while no later edit replaced it.
  bool OwnTick(int32_t property, int32_t& tick) const;

 private:
  struct OwnEdit {
    int32_t tick;
    std::vector<int32_t> properties;
  };
  void EnterCurrentEpoch();
  void NoteWaysMixed();
  // Notes the properties as made or taken while the ways were mixed (settle epoch now).
  void KeepMixed(const std::vector<int32_t>& properties);
  // Mixed properties of a settle epoch gone by go again once the ways are one.
  void SettleMixed();
  static void Keep(const std::vector<int32_t>& properties, std::vector<int32_t>& into);
  void CheckInvariants() const;

  RoomWays* ways_ = nullptr;
  std::deque<OwnEdit> pending_;
  uint32_t epoch_ = 0;  // the room's echo epoch the pending edits went in
  // Per way, the tick of the own begin whose end is awaited back.
  int32_t echoedBegin_[2] = {};
  bool beginEchoed_[2] = {};
  std::vector<int32_t> resend_;
  std::vector<int32_t> linkOnly_;
  std::vector<int32_t> mixed_;
  struct OwnStamp {
    int32_t tick;     // the own last edit's tick count
    uint64_t madeAt;  // the clock when it was made (its tick count may be another member's clock)
  };
  std::map<int32_t, OwnStamp> ownTicks_;  // per property, the own last edit
  uint32_t mixedEpoch_ = 0;               // the settle epoch the mixed properties were noted in
  uint32_t mixEpoch_ = 0;                 // the room's mix epoch last taken in
};

}  // namespace TDRL
