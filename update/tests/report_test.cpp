// The usage-report program: its digest against OpenSSL, the adapter choice, and whole
// passes against a gSOAP server generated from the same header, run in a test thread.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fennic/FennicApp.h>
#include <fennic/Report.h>
#include <fennic/Sha256.h>
#include <kx2/Registry.h>
#include <kx2/Utf.h>
#include <win/afx_winmain.h>
#include <win/kernel.h>
#include <win/registry.h>

#include "soapH.h"

namespace report_test {

namespace fs = std::filesystem;

namespace {

std::string OpenSslHex(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

TEST(ReportSha256, MatchesOpenSslForTheStandardsExamplesAndEveryLength) {
  EXPECT_EQ(fennic::Sha256::HexDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(fennic::Sha256::HexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(fennic::Sha256::HexDigest(two), OpenSslHex(two));
  std::string million(1000000, 'a');
  EXPECT_EQ(fennic::Sha256::HexDigest(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
  std::mt19937 random(180);
  // Lengths from 0 to 300 cover several 64-byte blocks, so the padding falls at every position
  // within a block, including 55 and 56 bytes, where the length field stops fitting in the last
  // block.
  for (size_t length = 0; length <= 300; ++length) {
    std::string data(length, '\0');
    // Truncating the generator's output to char gives arbitrary bytes, zero and high bytes
    // included.
    for (char& c : data) c = static_cast<char>(random());
    ASSERT_EQ(fennic::Sha256::HexDigest(data), OpenSslHex(data)) << length;
    // Fed in two pieces, the same digest.
    fennic::Sha256 engine;
    // The split falls at a third of the data. For length 10 the pieces are 3 and 7. For length 0
    // both Update calls get zero bytes, so empty updates are covered as well.
    engine.Update(data.data(), length / 3);
    engine.Update(data.data() + length / 3, length - length / 3);
    auto digest = engine.Final();
    unsigned char expected[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), expected);
    // The raw 32 bytes from Final are compared with OpenSSL directly, so Final is checked apart
    // from HexDigest's formatting.
    ASSERT_EQ(std::memcmp(digest.data(), expected, 32), 0) << length;
  }
}

// Builds one interface row whose address is always 00 1a 2b 3c 4d followed by the given last byte.
// The expected text of a case therefore ends in that byte's two hex digits, for example last 7
// gives "001a2b3c4d07". All six bytes are copied whatever length is given; only the declared
// length changes, so a length of 0 or 8 can be tested.
MIB_IFROW Row(DWORD type, BYTE last, DWORD in, DWORD out, DWORD length = 6) {
  MIB_IFROW row{};
  row.dwType = type;
  row.dwPhysAddrLen = length;
  const BYTE address[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, last};
  std::memcpy(row.bPhysAddr, address, 6);
  row.dwInOctets = in;
  row.dwOutOctets = out;
  return row;
}

// The cases show what ChooseAddress does. Rows with a zero in or out counter are passed over even
// when they are ethernet. Type 6 beats 23, the first of two equal rows wins, and 28 beats 71. A
// declared address length other than 6 gives empty text, as does an empty table.
TEST(ReportAddress, PrefersEthernetThenLinksThenOthersAmongRowsWithTraffic) {
  struct Case {
    const char* what;
    std::vector<MIB_IFROW> rows;
    std::string expected;
  } cases[] = {
      {"ethernet after ppp", {Row(23, 1, 5, 5), Row(6, 2, 5, 5)}, "001a2b3c4d02"},
      {"first ethernet", {Row(6, 3, 5, 5), Row(6, 4, 5, 5)}, "001a2b3c4d03"},
      {"zero counters never", {Row(6, 5, 0, 5), Row(6, 6, 5, 0), Row(71, 7, 1, 1)}, "001a2b3c4d07"},
      {"serial over other", {Row(71, 8, 1, 1), Row(28, 9, 1, 1)}, "001a2b3c4d09"},
      {"no 6-byte address", {Row(6, 10, 1, 1, 0), Row(6, 11, 1, 1, 8)}, ""},
      {"no rows", {}, ""},
  };
  for (const Case& c : cases) {
    // The rows follow the count in one block, as the table is laid out. The buffer holds the
    // header and one row for each case row, plus one spare.
    std::vector<unsigned char> buffer(sizeof(MIB_IFTABLE) + sizeof(MIB_IFROW) * (c.rows.size() + 1));
    auto* table = reinterpret_cast<MIB_IFTABLE*>(buffer.data());
    table->dwNumEntries = static_cast<DWORD>(c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) table->table[i] = c.rows[i];
    EXPECT_EQ(fennic::ChooseAddress(table), c.expected) << c.what;
  }
  // A null table must be accepted: whatever text it yields, its digest is still 64 hex characters.
  EXPECT_EQ(fennic::Sha256::HexDigest(fennic::ChooseAddress(nullptr)).size(), 64u);
}

// An answer played to the generated client through its transport callbacks.
std::string g_answer;
// The number of bytes of g_answer that frecv has already handed over. PlayAnswer resets it, so
// each call replays the answer from its start.
size_t g_answered = 0;
int g_descriptor = -1;  // a real descriptor for the runtime's socket options

// Replaces the client context's transport callbacks so that no network is used. fopen returns the
// shared descriptor and fsend drops the request. frecv hands out g_answer in pieces no larger than
// requested, and returns 0 at the end, which the runtime reads as end of input. SendReport also
// takes this function as its hook.
void PlayAnswer(struct soap* soap) {
  if (g_descriptor < 0) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Only one end of the pair is kept. It stays open for the rest of the process, so every fopen
    // returns the same valid descriptor.
    g_descriptor = pair[0];
  }
  g_answered = 0;
  soap->fopen = [](struct soap*, const char*, const char*, int) -> SOAP_SOCKET { return g_descriptor; };
  soap->fsend = [](struct soap*, const char*, size_t) { return SOAP_OK; };
  soap->frecv = [](struct soap*, char* buffer, size_t size) {
    // Example: a 300-byte answer read with a 256-byte buffer gives 256 bytes, then 44, then 0.
    const size_t take = std::min(size, g_answer.size() - g_answered);
    std::memcpy(buffer, g_answer.data() + g_answered, take);
    g_answered += take;
    return take;
  };
  soap->fclose = [](struct soap*) { return SOAP_OK; };
}

// The length is passed as text, so a test can declare a value that disagrees with the body, is
// past any limit, or does not fit in 64 bits.
std::string Answer(const std::string& status, const std::string& length, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + length +
         "\r\n\r\n" + body;
}

// The runtime sizes an error body's buffer by the declared length: a length past the
// report's limit fails the call before anything is allocated.
TEST(ReportAnswerLength, DeclaredLengthsPastTheLimitFailBeforeAllocating) {
  // A SOAP 1.2 envelope with the response the client expects, used for the case that must succeed.
  const std::string ok =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
      "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><GetAllInformationResponse "
      "xmlns=\"http://update.kx2.test/\"><GetAllInformationResult>ok</GetAllInformationResult>"
      "</GetAllInformationResponse></soap:Body></soap:Envelope>";
  struct Case {
    const char* what;
    std::string answer;
    bool ok;
    // The runtime's soap.length after the call, read back to see which declared length was
    // accepted.
    uint64_t taken;  // the length the runtime went by; 0 when the header was refused
  } cases[] = {
      {"a proper answer", Answer("200 OK", std::to_string(ok.size()), ok), true, ok.size()},
      {"an error declaring 1 GB", Answer("500 Error", "1073741824", "x"), false, 0},
      {"an error declaring more than 64 bits", Answer("513 X", "55555555555555555555555", "x"), false, 0},
      // The runtime takes any character for the key's hyphen.
      {"a length under another spelling", "HTTP/1.1 500 Error\r\nContent_LENGTH: 5555555555\r\n\r\nx", false, 0},
      {"an error declaring the limit", Answer("500 Error", std::to_string(fennic::kMaxAnswerBytes), "x"), false,
       fennic::kMaxAnswerBytes},
  };
  // The endpoint has no port: PlayAnswer never connects, so the port is never used.
  fennic::ReportArguments args{"Taloria", "1.6.0.0", "en-US", "1", "http://127.0.0.1/UpdateService.asmx"};
  for (const Case& c : cases) {
    // Set before both the direct call and SendReport, each of which replays the answer from the
    // start through PlayAnswer.
    g_answer = c.answer;
    struct soap soap;
    fennic::InitReportSoap(&soap);
    // The limit is set before the call, so the declared length is checked while the header is
    // parsed.
    fennic::LimitAnswerLength(&soap);
    PlayAnswer(&soap);
    _ns1__GetAllInformation request;
    _ns1__GetAllInformationResponse response;
    const int error = soap_call___ns3__GetAllInformation(&soap, args.endpoint.c_str(), "", &request, &response);
    // Read before soap_destroy, soap_end and soap_done release the context.
    const uint64_t taken = soap.length;
    soap_destroy(&soap);
    soap_end(&soap);
    soap_done(&soap);
    EXPECT_EQ(error == SOAP_OK, c.ok) << c.what;
    EXPECT_EQ(taken, c.taken) << c.what;
    // The same answer sent through the whole report path must succeed or fail just as the direct
    // call did.
    EXPECT_EQ(fennic::SendReport(args, 1, "6,2,2,1,9", "en-US", std::string(64, '0'), &PlayAnswer), c.ok) << c.what;
  }
}

// Elements the client does not know are skipped, as the runtime does by default: a service
// that adds to its answer still resets the count. An answer that is not the response, or a
// header the client must understand and does not, still fails.
TEST(ReportAnswerElements, UnknownElementsAreSkippedOtherAnswersRefused) {
  // Builds a SOAP 1.2 envelope. The soap:Header element is left out entirely when header is empty.
  auto envelope = [](const std::string& header, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">" +
           (header.empty() ? "" : "<soap:Header>" + header + "</soap:Header>") + "<soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
  };
  auto response = [](const std::string& inside) {
    return "<GetAllInformationResponse xmlns=\"http://update.kx2.test/\">" + inside + "</GetAllInformationResponse>";
  };
  const std::string result = "<GetAllInformationResult>ok</GetAllInformationResult>";
  struct Case {
    const char* what;
    std::string body;
    bool ok;
  } cases[] = {
      {"the known answer", envelope("", response(result)), true},
      {"an unknown element after the result", envelope("", response(result + "<Build><No>7</No></Build>")), true},
      {"an unknown element before the result", envelope("", response("<Notice lang=\"en\">x</Notice>" + result)), true},
      {"an unknown header", envelope("<Trace xmlns=\"urn:t\">1</Trace>", response(result)), true},
      {"another operation's answer", envelope("", "<GetUpdateInformationResponse xmlns=\"http://update.kx2.test/\"/>"),
       false},
      {"an empty body", envelope("", ""), false},
      {"a header that must be understood",
       envelope("<Trace xmlns=\"urn:t\" soap:mustUnderstand=\"true\">1</Trace>", response(result)), false},
  };
  fennic::ReportArguments args{"Taloria", "1.6.0.0", "en-US", "1", "http://127.0.0.1/UpdateService.asmx"};
  for (const Case& c : cases) {
    // The declared length always matches the body exactly, so only the body's content decides the
    // outcome.
    g_answer = Answer("200 OK", std::to_string(c.body.size()), c.body);
    EXPECT_EQ(fennic::SendReport(args, 1, "6,2,2,1,9", "en-US", std::string(64, '0'), &PlayAnswer), c.ok) << c.what;
  }
}

// What the generated server received, and how it answers.
struct Service {
  // Success answers with the result "ok", Fault with a sender fault, and NoResult with a response
  // that has no result element.
  enum class Answer { Success, Fault, NoResult };
  // Atomic because the test thread sets it while the server thread reads it.
  std::atomic<Answer> answer{Answer::Success};
  // Guards calls, which the server thread appends to and Calls() reads on the test thread.
  std::mutex lock;
  std::vector<std::string> calls;  // "name|version|language|type|count|os version|locale|identity|flag"
  // Runs on the server thread after the record is stored and before the answer is made, so it
  // takes place while the client waits.
  std::function<void()> during;    // runs while the call is being answered
};
// Points at the current fixture's service_ from SetUp to TearDown; the generated operation reaches
// the test's state only through it.
Service* g_service = nullptr;

}  // namespace
}  // namespace report_test

// The generated server calls its operation by this global name.
int __ns3__GetAllInformation(struct soap* soap, _ns1__GetAllInformation* request,
                             _ns1__GetAllInformationResponse* response) {
  using report_test::Service;
  // Set by SetUp before the server thread starts, and cleared only after that thread has joined.
  Service& service = *report_test::g_service;
  std::string record;
  if (request->projectInfo)
    for (ns1__ProjectInfoEx* p : request->projectInfo->ProjectInfoEx)
      record += p->name + "|" + p->version + "|" + p->language + "|" + p->type + "|" + std::to_string(p->useCount);
  if (request->userOSInfo)
    record += "|" + request->userOSInfo->version + "|" + request->userOSInfo->language + "|" +
              request->userOSInfo->macAddress;
  record += request->isGetAllProductInfo ? "|true" : "|false";
  {
    // The call is recorded before any answer is chosen, so a faulted call still counts, as the
    // Fault test expects.
    std::lock_guard<std::mutex> hold(service.lock);
    service.calls.push_back(record);
  }
  if (service.during) service.during();
  switch (service.answer.load()) {
    case Service::Answer::Fault:
      // Makes the call answer with a SOAP sender fault whose reason is "refused"; the report then
      // counts as failed.
      return soap_sender_fault(soap, "refused", nullptr);
    case Service::Answer::NoResult:
      response->GetAllInformationResult = nullptr;
      return SOAP_OK;
    default:
      // Allocated in the server context's managed memory. The soap_destroy and soap_end after each
      // soap_serve give it back.
      response->GetAllInformationResult = soap_new_std__string(soap);
      *response->GetAllInformationResult = "ok";
      return SOAP_OK;
  }
}

namespace report_test {
namespace {

// Gives each test its own folder and registry and run directories, named to the program through
// environment variables. A SOAP server generated from the same header is bound to a free loopback
// port and served by a background thread until TearDown stops it.
class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both the process id and the test name are in the folder name, so parallel runs and separate
    // tests never share registry state.
    folder_ = fs::path(testing::TempDir()) / ("fennic-report-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes anything an earlier run left in this folder.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "registry");
    ::setenv("KX2_REGISTRY", (folder_ / "registry").c_str(), 1);
    ::setenv("KX2_RUN_DIR", (folder_ / "run").c_str(), 1);
    ::setenv("KX2_FENNIC_TIMEOUT_MS", "1500", 1);
    Kx2RegistryReset();
    g_service = &service_;
    // With SOAP_C_UTFSTRING, std::string fields carry UTF-8 text unchanged.
    soap_init1(&server_, SOAP_C_UTFSTRING);
    // Lets the bind succeed even while an earlier test's socket is still closing.
    server_.bind_flags = SO_REUSEADDR;
    // A negative accept timeout is counted in microseconds. Without a timeout, accept would block
    // and the join in TearDown could wait forever.
    server_.accept_timeout = -100000;  // 100 ms, so the thread sees the stop flag
    // Port 0 lets the system pick a free port; up to 10 connections may wait in the queue.
    ASSERT_TRUE(soap_valid_socket(soap_bind(&server_, "127.0.0.1", 0, 10)));
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Reads back the port the system chose; ntohs turns it from network order to host order.
    getsockname(server_.master, reinterpret_cast<sockaddr*>(&address), &length);
    endpoint_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/UpdateService.asmx";
    // The thread takes one connection at a time: it accepts, serves, then frees that request's
    // memory. A timed-out accept just loops round to check stop_ again.
    thread_ = std::thread([this] {
      while (!stop_) {
        if (!soap_valid_socket(soap_accept(&server_))) continue;
        // Counts connections, so a test can show that the report connected only when it made a
        // call.
        ++accepted_;
        soap_serve(&server_);
        soap_destroy(&server_);
        soap_end(&server_);
      }
    });
  }
  void TearDown() override {
    // The thread sees the flag within one accept timeout, about 100 ms, so the join returns
    // promptly.
    stop_ = true;
    thread_.join();
    // A timed-out accept leaves its fault record in the context's managed memory;
    // only soap_destroy and soap_end give that back, soap_done does not.
    soap_destroy(&server_);
    soap_end(&server_);
    soap_done(&server_);
    // Cleared after the join, when no soap_serve is running any more.
    g_service = nullptr;
    Kx2RegistryReset();
    // Unset so that none of these values reaches tests that do not use this fixture.
    for (const char* name : {"KX2_REGISTRY", "KX2_RUN_DIR", "KX2_FENNIC_TIMEOUT_MS"}) ::unsetenv(name);
    fs::remove_all(folder_);
  }

  // The same values Run passes, so ReportKeyName(Args()) names the key that the program's run
  // count and date are read from.
  fennic::ReportArguments Args() const { return {"Taloria", "1.6.0.0", "en-US", "1", endpoint_}; }
  // Builds the six-word command line and returns the word RunProgram stopped with. The argv
  // pointers point into words, which outlives the call.
  std::string Run(const std::string& endpoint) {
    std::vector<std::string> words = {"Fennic.exe", "Taloria", "1.6.0.0", "en-US", "1", endpoint};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return fennic::RunProgram(static_cast<int>(argv.size()), argv.data());
  }
  std::string Run() { return Run(endpoint_); }

  // Creates the key if it is missing and stores RunCount as a DWORD.
  void SetCount(DWORD count) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, fennic::ReportKeyName(Args()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"RunCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
  }
  // Writes two bytes per character and no terminator, so an eight-character date takes 16 bytes.
  // The type can be changed to test how the value's type is checked.
  void SetLastestRun(const std::u16string& text, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, fennic::ReportKeyName(Args()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, u"LastestRun", 0, type, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size() * 2));
    RegCloseKey(key);
  }
  // Taken under the lock because the server thread appends calls.
  size_t Calls() {
    std::lock_guard<std::mutex> hold(service_.lock);
    return service_.calls.size();
  }

  fs::path folder_;
  Service service_;
  struct soap server_;
  std::string endpoint_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// With a count of 3, the record carries that count, the system and locale texts, the digest of the
// address text and "false". Afterwards the count is 0 and the date is today's. A second run on the
// same day stops at "today" with no call, even though the count is 2.
TEST_F(ReportTest, SuccessSendsTheRecordLowersTheCountAndDatesTheReport) {
  SetCount(3);
  ASSERT_EQ(Run(), "reported");
  ASSERT_EQ(Calls(), 1u);
  // The identity is computed the same way the program computes it, so the expected record does not
  // depend on the machine's adapters.
  std::string identity = fennic::Sha256::HexDigest(fennic::NetworkAddressText());
  EXPECT_EQ(service_.calls[0], "Taloria|1.6.0.0|en-US|1|3|" + fennic::SystemText() + "|" + fennic::LocaleText() + "|" +
                                   identity + "|false");
  EXPECT_EQ(fennic::ReadRunCount(Args()), 0u);
  EXPECT_EQ(fennic::ReadLastestRun(Args()), fennic::Today());
  // Once a day.
  SetCount(2);
  EXPECT_EQ(Run(), "today");
  EXPECT_EQ(Calls(), 1u);
}

// The count of 3 is sent, then raised to 5 during the call; it ends at 2, which is 5 minus the 3
// reported, not zero.
TEST_F(ReportTest, RunsCountedDuringTheCallSurviveIt) {
  SetCount(3);
  service_.during = [&] { SetCount(5); };  // the launcher counts two more meanwhile
  ASSERT_EQ(Run(), "reported");
  EXPECT_EQ(fennic::ReadRunCount(Args()), 2u);
}

// An answer without a result element still counts as reported.
TEST_F(ReportTest, AnswerWithoutResultIsSuccess) {
  service_.answer = Service::Answer::NoResult;
  SetCount(1);
  EXPECT_EQ(Run(), "reported");
}

// In turn: no key at all, a count of 0, a faulted call, and a refused connection all end as
// "failed". Throughout, the count stays at what was set and no date is written.
TEST_F(ReportTest, FailuresAndZeroCountsLeaveBothValues) {
  EXPECT_EQ(Run(), "failed");  // no key, no count
  EXPECT_EQ(fennic::ReadLastestRun(Args()), "");
  SetCount(0);
  EXPECT_EQ(Run(), "failed");
  EXPECT_EQ(Calls(), 0u);
  EXPECT_EQ(fennic::ReadLastestRun(Args()), "");
  SetCount(4);
  service_.answer = Service::Answer::Fault;
  EXPECT_EQ(Run(), "failed");
  EXPECT_EQ(Calls(), 1u);
  // The report connects only to call: the runs above connected nowhere (a connection,
  // taken in order, would have come before this call's).
  EXPECT_EQ(accepted_.load(), 1);
  // Nothing listens on loopback port 1, so the connection is refused.
  EXPECT_EQ(Run("http://127.0.0.1:1/UpdateService.asmx"), "failed");  // refused
  EXPECT_EQ(fennic::ReadRunCount(Args()), 4u);
  EXPECT_EQ(fennic::ReadLastestRun(Args()), "");
}

TEST_F(ReportTest, LastestRunIsReadByItsLengthAndType) {
  SetCount(1);
  std::u16string today = kx2::Utf8ToUtf16(fennic::Today());
  // The two-character string holds a null and an 'x'; the length argument is needed because a
  // plain literal would end at the null. That makes ten characters, which is not a date.
  SetLastestRun(today + std::u16string(u"\0x", 2), REG_SZ);  // ten characters: not a date
  EXPECT_EQ(fennic::ReadLastestRun(Args()), "");
  // The right text under REG_BINARY is not taken as today's date.
  SetLastestRun(today, REG_BINARY);
  EXPECT_FALSE(fennic::ReportedToday(Args()));
  SetLastestRun(today);
  EXPECT_TRUE(fennic::ReportedToday(Args()));
  EXPECT_EQ(Run(), "today");
  EXPECT_EQ(Calls(), 0u);
}

// Windows keeps "LastestRun" in 16 bytes (as a product install writes it) or in 18, the
// terminator that followed the eight characters stored with them (as this program's own
// write of 16 bytes is stored); both are the date.
TEST_F(ReportTest, LastestRunIsReadWithOrWithoutATerminator) {
  const std::u16string today = kx2::Utf8ToUtf16(fennic::Today());
  for (const DWORD bytes : {16u, 18u}) {
    SCOPED_TRACE(bytes);
    // With 16 bytes written the 'x' lies past what is stored; with 18, c_str() supplies the
    // terminator as the ninth character.
    const std::u16string stored = bytes == 16 ? today + u"x" : today;  // what follows the eight
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, fennic::ReportKeyName(Args()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"LastestRun", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()), bytes),
              ERROR_SUCCESS);
    DWORD size = 0;
    // A query with no buffer only reports the stored size.
    ASSERT_EQ(RegQueryValueExW(key, u"LastestRun", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // Confirms the registry kept exactly the bytes written, so both sizes are really what is read
    // back.
    ASSERT_EQ(size, bytes);
    EXPECT_EQ(fennic::ReadLastestRun(Args()), fennic::Today());
    EXPECT_TRUE(fennic::ReportedToday(Args()));
  }
  // The report's own write is stored as Windows stores it: with the terminator.
  SetCount(1);
  // Records a report of one run; the date written is then checked by its stored size.
  fennic::RecordReport(Args(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, fennic::ReportKeyName(Args()).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"LastestRun", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(size, 18u);
  EXPECT_TRUE(fennic::ReportedToday(Args()));
}

// Holding the named mutex makes Run stop at "mutex". A command line with only the program name
// stops at "arguments". Neither makes a call.
TEST_F(ReportTest, SecondCopyStopsAtTheMutexAndFewArgumentsStopAtOnce) {
  SetCount(1);
  // TRUE makes this thread the mutex's owner from the start.
  HANDLE held = CreateMutexW(nullptr, TRUE, u"Fennic_Mutex_Taloria");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Run(), "mutex");
  // Released and closed before the second part, so the name is free again.
  ReleaseMutex(held);
  CloseHandle(held);
  char name[] = "Fennic.exe";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(fennic::RunProgram(1, argv), "arguments");
  EXPECT_EQ(Calls(), 0u);
}

// Without an adapter the identity is the digest of empty input, and the report still goes.
TEST_F(ReportTest, NoAdapterStillReportsTheDigestOfNothing) {
  const std::string empty = fennic::Sha256::HexDigest("");
  ASSERT_EQ(empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // SendReport is given the system and locale texts directly, so the record shows exactly
  // "6,2,2,1,9" and "en-US".
  EXPECT_TRUE(fennic::SendReport(Args(), 2, "6,2,2,1,9", "en-US", empty));
  ASSERT_EQ(Calls(), 1u);
  EXPECT_EQ(service_.calls[0], "Taloria|1.6.0.0|en-US|1|2|6,2,2,1,9|en-US|" + empty + "|false");
  // An empty product fails without a call.
  fennic::ReportArguments none = Args();
  // With the product cleared, SendReport fails and the server sees no new call.
  none.product.clear();
  EXPECT_FALSE(fennic::SendReport(none, 2, "6,2,2,1,9", "en-US", empty));
  EXPECT_EQ(Calls(), 1u);
}

// A copy that reports between this one's first once-a-day test and its mutex: the test is
// made again under the mutex, so the day is reported once.
class LateCopyApp : public fennic::CFennicEXEApp {
 public:
  // Stores the callback that BeforeMutex runs, standing in for another copy of the program.
  explicit LateCopyApp(std::function<void()> other) : other_(std::move(other)) {}

 protected:
  // Runs the other copy's work at the point just before the mutex is taken.
  void BeforeMutex() override { other_(); }

 private:
  std::function<void()> other_;
};

TEST_F(ReportTest, OnceADayIsTestedAgainUnderTheMutex) {
  SetCount(2);
  std::vector<std::string> words = {"Fennic.exe", "Taloria", "1.6.0.0", "en-US", "1", endpoint_};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  LateCopyApp app([&] { SetLastestRun(kx2::Utf8ToUtf16(fennic::Today())); });
  // AfxWinMain returns 0 even though the app stopped at "today".
  EXPECT_EQ(AfxWinMain(app, static_cast<int>(argv.size()), argv.data()), 0);
  EXPECT_EQ(app.StoppedAt(), "today");
  EXPECT_EQ(Calls(), 0u);
  EXPECT_EQ(fennic::ReadRunCount(Args()), 2u);
  // The arguments were kept; the mutex was let go at exit.
  EXPECT_EQ(app.m_product, "Taloria");
  EXPECT_EQ(app.m_endpoint, endpoint_);
  EXPECT_EQ(app.m_hMutex, nullptr);
  // No handle to the named mutex is left, so the app closed its own; if one were found it is
  // closed here so it does not reach later tests.
  HANDLE left = OpenMutexW(SYNCHRONIZE, FALSE, u"Fennic_Mutex_Taloria");
  EXPECT_EQ(left, nullptr);
  if (left) CloseHandle(left);
}

}  // namespace

}  // namespace report_test
