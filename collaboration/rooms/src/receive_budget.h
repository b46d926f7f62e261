// What a room's item receivers may keep of received edits: records and bytes per member and in
// all, so that no member (and no crowd of them) can fill the host's memory with edits the host
// has not taken yet. The receivers charge what they keep and give it back when it goes.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace TDRL {

class ReceiveBudget {
 public:
  struct Limits {
    size_t memberRecords;
    size_t memberBytes;
    size_t totalRecords;
    size_t totalBytes;
  };
  // A few thousand records and a few MB per member; a member's one largest edit (16 MiB) fits.
  static constexpr Limits kDefaultLimits{4096, 17u << 20, 16384, 64u << 20};

  explicit ReceiveBudget(Limits limits = kDefaultLimits) : limits_(limits) {}
  ReceiveBudget(const ReceiveBudget&) = delete;
  ReceiveBudget& operator=(const ReceiveBudget&) = delete;

  // Takes one record of `bytes` for the member; false (nothing taken) when that would pass a
  // limit.
  bool Charge(const std::u16string& member, size_t bytes);
  void Refund(const std::u16string& member, size_t records, size_t bytes);

  size_t TotalRecords();
  size_t TotalBytes();
  // Tests lower the limits.
  void SetLimits(Limits limits);

 private:
  struct Use {
    size_t records = 0;
    size_t bytes = 0;
  };
  std::mutex lock_;  // taken inside a receiver's lock, never the reverse
  Limits limits_;
  std::map<std::u16string, Use> members_;
  Use total_;
};

}  // namespace TDRL
