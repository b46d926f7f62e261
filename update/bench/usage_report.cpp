// The usage report's whole work in this process with the registry hive open (read the
// count, the adapter table and its digest, the system and locale texts, the SOAP call, the
// registry transaction) against a bare generated GetAllInformation call with the same
// request, both against a server generated from the same header, run in a thread.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fennic/Report.h>
#include <fennic/Sha256.h>
#include <kx2/Registry.h>
#include <win/registry.h>

#include "soapH.h"

int __ns3__GetAllInformation(struct soap* soap, _ns1__GetAllInformation*, _ns1__GetAllInformationResponse* response) {
  response->GetAllInformationResult = soap_new_std__string(soap);
  *response->GetAllInformationResult = "ok";
  return SOAP_OK;
}

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path folder;
  std::string endpoint;
  struct soap server;
  std::atomic<bool> stop{false};
  std::thread thread;

  Setup() {
    folder = fs::temp_directory_path() / ("bench-usage-report-" + std::to_string(::getpid()));
    fs::create_directories(folder / "registry");
    ::setenv("KX2_REGISTRY", (folder / "registry").c_str(), 1);
    ::setenv("KX2_RUN_DIR", (folder / "run").c_str(), 1);
    Kx2RegistryReset();
    soap_init1(&server, SOAP_C_UTFSTRING);
    server.bind_flags = SO_REUSEADDR;
    server.accept_timeout = -100000;
    if (!soap_valid_socket(soap_bind(&server, "127.0.0.1", 0, 64))) std::abort();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(server.master, reinterpret_cast<sockaddr*>(&address), &length);
    endpoint = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/UpdateService.asmx";
    thread = std::thread([this] {
      while (!stop) {
        if (soap_valid_socket(soap_accept(&server))) soap_serve(&server);
        soap_destroy(&server);
        soap_end(&server);
      }
    });
  }
  ~Setup() {
    stop = true;
    thread.join();
    soap_done(&server);
    Kx2RegistryReset();
    fs::remove_all(folder);
  }
  fennic::ReportArguments Args() const { return {"Taloria", "1.6.0.0", "en-US", "1", endpoint}; }
  void SetCount(DWORD count) const {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, fennic::ReportKeyName(Args()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, u"RunCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void ReportWholeWork(benchmark::State& state) {
  Setup& s = TheSetup();
  const fennic::ReportArguments args = s.Args();
  for (auto _ : state) {
    state.PauseTiming();
    s.SetCount(3);
    state.ResumeTiming();
    if (!fennic::ReportOnce(args)) {
      state.SkipWithError("the report failed");
      break;
    }
  }
}

// The machine facts the bare call sends: the same texts the report gathers.
struct Facts {
  std::string system = fennic::SystemText(), locale = fennic::LocaleText();
  std::string identity = fennic::Sha256::HexDigest(fennic::NetworkAddressText());
};

// One bare generated GetAllInformation call with the report's request; true on success.
bool BareCall(const Setup& s, const Facts& facts) {
  struct soap soap;
  fennic::InitReportSoap(&soap);
  _ns1__GetAllInformation request;
  _ns1__GetAllInformationResponse response;
  ns1__UserOSInfo os;
  os.version = facts.system;
  os.language = facts.locale;
  os.macAddress = facts.identity;
  request.userOSInfo = &os;
  ns1__ArrayOfProjectInfoEx projects;
  ns1__ProjectInfoEx project;
  project.name = "Taloria";
  project.version = "1.6.0.0";
  project.language = "en-US";
  project.type = "1";
  project.useCount = 3;
  projects.ProjectInfoEx.push_back(&project);
  request.projectInfo = &projects;
  int rc = soap_call___ns3__GetAllInformation(&soap, s.endpoint.c_str(), "http://update.kx2.test/GetAllInformation",
                                              &request, &response);
  soap_destroy(&soap);
  soap_end(&soap);
  soap_done(&soap);
  return rc == SOAP_OK;
}

void BareGeneratedCall(benchmark::State& state) {
  Setup& s = TheSetup();
  const Facts facts;
  for (auto _ : state)
    if (!BareCall(s, facts)) {
      state.SkipWithError("the call failed");
      break;
    }
}

// The whole work and the bare call taken in turn, each timed on its own: both then meet
// the server and the machine in the same state. Run apart, the bare call's loop keeps the
// server's thread and every cache warm from one call to the next, while the whole work's
// loop rests between reports to reset the count; and a neighbour's load on a shared host
// falls on both alike instead of on whichever happened to run at the time. The counters
// give the mean and the median of each, in microseconds, and their ratios.
void WholeWorkBesideBareCall(benchmark::State& state) {
  Setup& s = TheSetup();
  const fennic::ReportArguments args = s.Args();
  const Facts facts;
  std::vector<double> whole, bare;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    s.SetCount(3);
    const Clock::time_point start = Clock::now();
    const bool reported = fennic::ReportOnce(args);
    const Clock::time_point reportedAt = Clock::now();
    const bool called = BareCall(s, facts);
    const Clock::time_point calledAt = Clock::now();
    if (!reported || !called) {
      state.SkipWithError("a call failed");
      break;
    }
    whole.push_back(std::chrono::duration<double, std::micro>(reportedAt - start).count());
    bare.push_back(std::chrono::duration<double, std::micro>(calledAt - reportedAt).count());
  }
  if (whole.empty()) return;
  auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); };
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["whole_mean"] = mean(whole);
  state.counters["bare_mean"] = mean(bare);
  state.counters["ratio_of_means"] = mean(whole) / mean(bare);
  state.counters["whole_median"] = median(whole);
  state.counters["bare_median"] = median(bare);
  state.counters["ratio_of_medians"] = median(whole) / median(bare);
}

// The parts of the whole work, to show where its time goes.
void PartReadCount(benchmark::State& state) {
  Setup& s = TheSetup();
  s.SetCount(3);
  for (auto _ : state) benchmark::DoNotOptimize(fennic::ReadRunCount(s.Args()));
}
void PartAdapterDigest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fennic::Sha256::HexDigest(fennic::NetworkAddressText()));
}
void PartSystemAndLocale(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fennic::SystemText() + fennic::LocaleText());
}
// The report's own call (its headers, time-outs and namespaces) beside the bare one.
void PartSoapCall(benchmark::State& state) {
  Setup& s = TheSetup();
  const Facts facts;
  for (auto _ : state)
    if (!fennic::SendReport(s.Args(), 3, facts.system, facts.locale, facts.identity)) {
      state.SkipWithError("the call failed");
      break;
    }
}
void PartRecordReport(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state) fennic::RecordReport(s.Args(), 0);
}

BENCHMARK(ReportWholeWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartReadCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartAdapterDigest)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartSystemAndLocale)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartRecordReport)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartSoapCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareGeneratedCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeWorkBesideBareCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
