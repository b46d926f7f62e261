// What waits to go to the chat room. A chat server reads each client at a limited rate (a
// default Debian prosody takes 10 kB/s), so the sender keeps only a few messages in flight (sent,
// not reflected back yet) and lets the rest wait here, where an item's edit that has not started
// to go gives way to a later edit of the same item and properties: the last value is what every
// member must end with, and a superseded one sent first would only delay it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <tendril/export.h>

namespace TDRL {

class Packet;

class TENDRIL_API ChatOutbox {
 public:
  // Message bytes in flight at most; 0: every message goes at once.
  explicit ChatOutbox(size_t windowBytes) : window_(windowBytes) {}

  // What the outbox knows of a packet: an edit's kind, item and piece value.
  struct Shape {
    bool edit = false;  // type 24 with a member record
    int32_t kind = 0;
    int32_t item[4] = {};
    int32_t value = 0;
    bool copy = false;  // the copy of a packet the server link took
  };
  static Shape Describe(const Packet& packet);

  // Queues a packet's messages. An edit (type 24: begin, its pieces, end) is one unit from its
  // begin on; once its end is queued, an earlier unit of the same item and properties of which
  // nothing went yet is taken out.
  void Queue(const Shape& packet, std::vector<std::string> messages);
  // Takes out the whole edits of the item and properties (ascending) that are copies of edits
  // the server link took and of which nothing went yet: a later value of them is already
  // ordered there. (An edit that goes on the chat room alone is ordered there, and stays.)
  void DropEdits(const int32_t (&item)[4], const std::vector<int32_t>& properties);
  // The messages that may go now, in order, counted in flight. `nowMs`: the clock, by which
  // messages in flight whose echo has not come for `kEchoWaitMs` are given up.
  std::vector<std::string> Take(uint64_t nowMs);
  // The chat room reflected the oldest message in flight back.
  void Echoed(uint64_t nowMs);
  // A new connection: what was in flight on the old one is not waited for.
  void ForgetInFlight();
  bool InFlight();
  size_t WaitingUnits();

  static constexpr uint64_t kEchoWaitMs = 3000;

 private:
  struct Unit {
    bool edit = false;     // an edit's packets (else one other packet)
    bool closed = true;    // an edit's end is here
    bool started = false;  // a message of it went
    bool copy = false;     // the copy of an edit the server link took
    int32_t item[4] = {};
    std::vector<int32_t> properties;
    std::deque<std::string> messages;
  };
  Unit* OpenEdit(const int32_t (&item)[4]);
  void DropSuperseded(const Unit& last);

  size_t window_;
  std::mutex lock_;
  std::deque<Unit> units_;
  std::deque<size_t> flight_;
  size_t flightBytes_ = 0;
  uint64_t lastProgress_ = 0;
};

}  // namespace TDRL
