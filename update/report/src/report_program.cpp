// One report: the count, the machine facts, the call, and on success the registry.
#include <fennic/Report.h>
#include <fennic/Sha256.h>

namespace fennic {

bool ReportOnce(const ReportArguments& args) {
  // The count's transaction stays open through the call, so that a successful call is
  // recorded from what it read (see ReportRecord).
  ReportRecord record(args);
  const DWORD count = record.Count();
  std::string identity = Sha256::HexDigest(NetworkAddressText());
  if (!SendReport(args, count, SystemText(), LocaleText(), identity)) return false;
  record.Record(count);
  return true;
}

}  // namespace fennic
