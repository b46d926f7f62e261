// HTTP transfers against the HTTP test server on a loopback port.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <kx2/Utf.h>
#include <kx2test/PeerLauncher.h>
#include <tendril/http_form.h>
#include <tendril/http_transfers.h>
#include <win/fileapi.h>
#include <win/kernel.h>

namespace http_transfer_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TDRL::HttpForm;
using TDRL::HttpHelper::TransferList;
namespace HttpError = TDRL::HttpError;

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The same seed always gives the same bytes, so uploads and stored files can be compared byte for
// byte.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::u16string Wide(const fs::path& path) { return kx2::Utf8ToUtf16(path.string()); }

// The test server's raw answer: the bytes as they go on the wire.
std::string RawAnswer(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "raw:";
  for (unsigned char c : bytes) text += {kHex[c >> 4], kHex[c & 15]};
  return text;
}

// Counts what a download hands over, and holds its first bytes.
class CountingSink : public TDRL::HttpBodySink {
 public:
  // Keeps at most the first 4096 bytes but counts them all, and never fails a write, so any limit
  // on the body must come from the download itself.
  bool Write(const void* data, size_t size) override {
    if (kept.size() < 4096) kept.append(static_cast<const char*>(data), std::min<size_t>(size, 4096 - kept.size()));
    total += size;
    return true;
  }
  DWORD Error() const override { return 0; }
  uint64_t total = 0;
  std::string kept;
};

// Records what downloads hand to the room.
class RecordingRoom : public TDRL::IAttachmentRoom, public TDRL::IAttachmentApplier {
 public:
  struct Call {
    TDRL::Int32Quad attachment;
    std::u16string path;
    std::string bytes;  // the file's, when it was handed over
  };
  TDRL::IAttachmentApplier* GetCoEditManager() override { return this; }
  void ApplyAttachmentFile(const TDRL::Int32Quad& attachment, const char16_t* localPath) override {
    std::string bytes = ReadFile(kx2::Utf16ToUtf8(localPath));
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({attachment, localPath, std::move(bytes)});
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

class HttpTransferTest : public testing::Test {
 protected:
  // Each test gets a folder named for the process and the test, cleared of leftovers, with a
  // server side that the Python server serves and a client side. The transfers under test take the
  // server's address from KX2_TENDRIL_HTTP, which the unreachable-server test overrides, and a
  // short retry delay keeps tests with repeated errors quick.
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("tendril-http-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "server");
    fs::create_directories(folder_ / "client");
    server_ = kx2test::PeerProcess::StartPythonPeer("http_server.py", {(folder_ / "server").string()});
    ASSERT_NE(server_, nullptr);
    host_ = "127.0.0.1:" + std::to_string(server_->Port());
    ::setenv("KX2_TENDRIL_HTTP", host_.c_str(), 1);
    ::setenv("KX2_TENDRIL_HTTP_RETRY_MS", "20", 1);
  }
  // Stops the server before removing the folder it serves from, and unsets the variables so the
  // next test starts clean.
  void TearDown() override {
    server_.reset();
    ::unsetenv("KX2_TENDRIL_HTTP");
    ::unsetenv("KX2_TENDRIL_HTTP_RETRY_MS");
    fs::remove_all(folder_);
  }

  // Runs a server command and waits until the server has carried it out.
  void Command(const std::string& line) {
    ASSERT_TRUE(server_->Send(line));
    ASSERT_TRUE(server_->Send("ping " + std::to_string(++pings_)));
    const std::string pong = "\"pong\", \"token\": \"" + std::to_string(pings_) + "\"";
    ASSERT_TRUE(server_->WaitForLine([&](const std::string& l) { return l.find(pong) != l.npos; }));
  }
  std::optional<std::string> WaitEvent(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    return server_->WaitForLine([&](const std::string& l) { return l.find(text) != l.npos; }, timeout);
  }
  // Counts the request events the server has printed so far; it is exact only after a Command has
  // synchronised with the server.
  size_t Requests() const {
    size_t count = 0;
    for (const auto& line : server_->Lines()) count += line.find("\"event\": \"request\"") != std::string::npos;
    return count;
  }
  // A download of doc.bin the list gives up on leaves neither the file nor its part file,
  // and calls no one.
  void ExpectDownloadLeavesNothing(uint64_t maxDownloadBytes = TDRL::kMaxDownloadBytes) {
    RecordingRoom room;
    TransferList list(&room, maxDownloadBytes);
    ASSERT_EQ(list.StartDownload(Wide(Client("doc.bin")).c_str(), u"doc.bin", {}), 0u);
    ASSERT_TRUE(list.WaitIdle(10000));
    // No file at all: neither the attachment's nor the transfer's own.
    EXPECT_TRUE(fs::is_empty(folder_ / "client"));
    EXPECT_TRUE(room.Calls().empty());
  }
  std::u16string Host() const { return kx2::Utf8ToUtf16(host_); }
  fs::path Client(const std::string& name) const { return folder_ / "client" / name; }
  fs::path Stored(const std::string& name) const { return folder_ / "server" / "attachments" / name; }

  fs::path folder_;
  std::string host_;
  std::unique_ptr<kx2test::PeerProcess> server_;
  int pings_ = 0;
};

TEST_F(HttpTransferTest, EmptyTendrilFieldIsNinetyEightBytesOnTheWire) {
  HttpForm form;
  ASSERT_EQ(form.Open(Host().c_str()), 0u);
  ASSERT_EQ(form.AddTextField(u""), 0u);
  EXPECT_EQ(form.ComputedLength(), 67 + 7 + 25);
  HttpForm::Answer answer;
  ASSERT_EQ(form.Post(u"/statistics.php", &answer, true), 0u);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.text, u"OK");
  form.Close();

  const auto line = WaitEvent("\"request\"");
  ASSERT_TRUE(line);
  const std::string raw = ReadFile(folder_ / "server" / "requests" / "1.raw");
  const size_t head = raw.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  // The headers keep the CRLF of their last line, so every header can be looked up as "\r\nName:
  // value\r\n", including the last one.
  const std::string headers = raw.substr(0, head + 2), body = raw.substr(head + 4);
  EXPECT_EQ(body,
            "-------TDRL-BOUNDARY\r\nContent-Disposition: form-data; name=\"tendril\"\r\n\r\n\r\n"
            "-------TDRL-BOUNDARY--\r\n");
  EXPECT_EQ(body.size(), 98u);
  EXPECT_EQ(headers.rfind("POST /statistics.php HTTP/1.1\r\n", 0), 0u) << headers;
  EXPECT_NE(headers.find("\r\nUser-Agent: tendrilAgent\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("\r\nContent-Type: multipart/form-data; boundary=-----TDRL-BOUNDARY\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\r\nContent-Length: 98\r\n"), std::string::npos);
  EXPECT_EQ(headers.find("Expect:"), std::string::npos);
}

// Every refusal below is decided without a connection; the ping and request count at the end show
// that the server saw no request.
TEST_F(HttpTransferTest, FormRefusalsComeBeforeAnyRequest) {
  WriteFile(Client("empty.bin"), "");
  WriteFile(Client("some.bin"), "abc");
  fs::create_directories(Client("folder"));
  HttpForm form;
  EXPECT_EQ(form.Post(u"/upload.php"), HttpError::kNotReady);
  EXPECT_EQ(form.Open(nullptr), HttpError::kInvalidParameter);
  ASSERT_EQ(form.Open(Host().c_str()), 0u);
  EXPECT_EQ(form.Open(Host().c_str()), HttpError::kAlreadyExists);
  EXPECT_EQ(form.AddTextField(nullptr), HttpError::kInvalidParameter);
  EXPECT_EQ(form.AddFileField(nullptr, Wide(Client("some.bin")).c_str()), HttpError::kInvalidParameter);
  EXPECT_EQ(form.AddFileField(u"empty.bin", Wide(Client("empty.bin")).c_str()), HttpError::kEmptyFile);
  EXPECT_EQ(form.AddFileField(u"missing.bin", Wide(Client("missing.bin")).c_str()), HttpError::kFileNotFound);
  // A folder is refused with some nonzero error, which this test does not pin down.
  EXPECT_NE(form.AddFileField(u"folder", Wide(Client("folder")).c_str()), 0u);
  EXPECT_EQ(form.ComputedLength(), 25);  // no field was added
  EXPECT_EQ(form.Post(nullptr), HttpError::kInvalidParameter);

  // A file that grows after it was added, or shrinks, or a body past the 32-bit length the
  // header carries (a sparse 2 GiB file) is refused before the request.
  WriteFile(Client("huge.bin"), "");
  // Resizing creates a sparse 2 GiB file, one byte past what a 32-bit signed length can hold,
  // without writing its bytes.
  fs::resize_file(Client("huge.bin"), uint64_t{1} << 31);
  struct Case {
    const char* name;
    std::string after;  // what some.bin holds when the post starts
    DWORD expected;
  } cases[] = {{"some.bin", "abcd", HttpError::kBufferOverflow},
               {"some.bin", "ab", HttpError::kInternalError},
               {"huge.bin", "", HttpError::kNotEnoughMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" " + c.after));
    WriteFile(Client("some.bin"), "abc");
    HttpForm post;
    ASSERT_EQ(post.Open(Host().c_str()), 0u);
    ASSERT_EQ(post.AddFileField(kx2::Utf8ToUtf16(c.name).c_str(), Wide(Client(c.name)).c_str()), 0u);
    // some.bin is changed after it was added, so the post finds a different size: 4 bytes instead
    // of 3 gives kBufferOverflow and 2 bytes gives kInternalError.
    if (!c.after.empty()) WriteFile(Client("some.bin"), c.after);
    EXPECT_EQ(post.Post(u"/upload.php"), c.expected);
  }
  Command("ping sync");
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(HttpTransferTest, TenMegabyteUploadArrivesWholeAndTheSourceStays) {
  const std::string bytes = RandomBytes(10u << 20, 1);
  WriteFile(Client("big.bin"), bytes);
  {
    // The list has no room, since an upload hands nothing over; leaving the scope destroys it
    // before the server's store event is checked.
    TransferList list(nullptr);
    ASSERT_EQ(list.StartUpload(u"big.bin", Wide(Client("big.bin")).c_str(), false), 0u);
    ASSERT_TRUE(list.WaitIdle(30000));
    EXPECT_EQ(list.UnfinishedUploads(), 0u);
  }
  EXPECT_TRUE(WaitEvent("\"stored\""));
  EXPECT_TRUE(ReadFile(Stored("big.bin")) == bytes);
  EXPECT_TRUE(fs::exists(Client("big.bin")));
  const std::string raw = ReadFile(folder_ / "server" / "requests" / "1.raw");
  // Even a 10 MiB body goes without an Expect header.
  EXPECT_EQ(raw.find("Expect:"), std::string::npos);
}

TEST_F(HttpTransferTest, UploadWithDeleteAfterRemovesTheFileOnceStored) {
  WriteFile(Client("temp.bin"), "temporary");
  TransferList list(nullptr);
  ASSERT_EQ(list.StartUpload(u"temp.bin", Wide(Client("temp.bin")).c_str(), true), 0u);
  ASSERT_TRUE(list.WaitIdle(10000));
  EXPECT_EQ(ReadFile(Stored("temp.bin")), "temporary");
  // With the delete flag set, the source is removed once the server has stored it.
  EXPECT_FALSE(fs::exists(Client("temp.bin")));
}

TEST_F(HttpTransferTest, MissingSourceFailsAndCreatesNothing) {
  TransferList list(nullptr);
  // A missing source is reported by StartUpload itself, so no transfer starts and no file is
  // created.
  EXPECT_EQ(list.StartUpload(u"gone.bin", Wide(Client("gone.bin")).c_str(), true), HttpError::kFileNotFound);
  EXPECT_FALSE(fs::exists(Client("gone.bin")));
  EXPECT_EQ(list.RunningCount(), 0u);
}

TEST_F(HttpTransferTest, UnfinishedUploadIsSentAgainWhenTheListGoes) {
  WriteFile(Client("host.bin"), "host attachment");
  // The server answers every upload with 500, so the upload stays unfinished while the list lives;
  // destroying the list at the end of the scope sends it again, and this time the server stores
  // it.
  Command("answer /upload.php 500");
  {
    TransferList list(nullptr);
    ASSERT_EQ(list.StartUpload(u"host.bin", Wide(Client("host.bin")).c_str(), false), 0u);
    ASSERT_TRUE(list.WaitIdle(10000));
    EXPECT_EQ(list.UnfinishedUploads(), 1u);
    EXPECT_FALSE(fs::exists(Stored("host.bin")));
  }
  EXPECT_EQ(ReadFile(Stored("host.bin")), "host attachment");
  EXPECT_TRUE(fs::exists(Client("host.bin")));  // the host's own file is never deleted
}

TEST_F(HttpTransferTest, DownloadAfterThree404sHoldsOnlyThe200Body) {
  WriteFile(Stored("doc.bin"), "the attachment");
  WriteFile(Client("doc.bin"), "older local content");
  // The first three requests for doc.bin get 404 and the fourth gets the stored file, so the
  // download retries until it succeeds and four requests reach the server in all.
  Command("answer /attachments/doc.bin 404 3");
  RecordingRoom room;
  TransferList list(&room);
  ASSERT_EQ(list.StartDownload(Wide(Client("doc.bin")).c_str(), u"doc.bin", TDRL::Int32Quad{{1, 2, 3, 4}}), 0u);
  ASSERT_TRUE(list.WaitIdle(10000));
  EXPECT_EQ(ReadFile(Client("doc.bin")), "the attachment");
  // A single entry in the client folder means that the part file is gone and the older local
  // content was replaced.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "client"), fs::directory_iterator()), 1);
  const auto calls = room.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The attachment id given to StartDownload reaches the room unchanged, down to its fourth value.
  EXPECT_EQ(calls[0].attachment.values[3], 4);
  EXPECT_EQ(calls[0].bytes, "the attachment");
  Command("ping sync");  // every earlier event is in once the answer is
  EXPECT_EQ(Requests(), 4u);
}

// A download's files are its own: another transfer writing the part file the attachment's name
// gives (a second host of the user, a master's check beside a member's fetch), and a second
// download of the attachment at once, leave it whole. Each is handed a complete file of its own.
TEST_F(HttpTransferTest, DownloadsOfOneAttachmentAtOnceEachWriteTheirOwnFiles) {
  const std::string body = RandomBytes(2 << 20, 7);
  WriteFile(Stored("doc.bin"), body);
  // Holding doc.bin.part open for writing with no sharing stands for another transfer that owns
  // the part file the attachment's name gives, so both downloads must write somewhere else.
  HANDLE other = CreateFileW(Wide(Client("doc.bin.part")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  RecordingRoom room;
  TransferList first(&room);
  TransferList second(&room);
  ASSERT_EQ(first.StartDownload(Wide(Client("doc.bin")).c_str(), u"doc.bin", {}), 0u);
  ASSERT_EQ(second.StartDownload(Wide(Client("doc.bin")).c_str(), u"doc.bin", {}), 0u);
  ASSERT_TRUE(first.WaitIdle(10000));
  ASSERT_TRUE(second.WaitIdle(10000));
  CloseHandle(other);
  const auto calls = room.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The two downloads hand over different paths, and each holds the full 2 MiB body.
  EXPECT_NE(calls[0].path, calls[1].path);
  for (const auto& call : calls) EXPECT_TRUE(call.bytes == body) << call.bytes.size();
  // What the room did not take lies where the attachment's file is looked for.
  EXPECT_TRUE(ReadFile(Client("doc.bin")) == body);
}

TEST_F(HttpTransferTest, IncompleteOrFailedAnswersLeaveNoFileAndCallNoOne) {
  WriteFile(Stored("doc.bin"), RandomBytes(100000, 2));
  // A 500, a short body, a broken chunk and an oversized answer must each leave no file and call
  // no one; a well-formed chunked answer then succeeds and matches the stored file.
  for (const char* kind : {"500", "short", "badchunk", "huge"}) {
    SCOPED_TRACE(kind);
    Command(std::string("answer /attachments/doc.bin ") + kind);
    ExpectDownloadLeavesNothing();
  }
  Command("answer /attachments/doc.bin chunked");
  RecordingRoom room;
  TransferList list(&room);
  ASSERT_EQ(list.StartDownload(Wide(Client("doc.bin")).c_str(), u"doc.bin", {}), 0u);
  ASSERT_TRUE(list.WaitIdle(10000));
  EXPECT_EQ(ReadFile(Client("doc.bin")), ReadFile(Stored("doc.bin")));
  EXPECT_EQ(room.Calls().size(), 1u);
}

TEST_F(HttpTransferTest, DownloadStopsAtItsLimitWhateverTheServerAnnounces) {
  const std::string bytes = RandomBytes(300000, 3);
  WriteFile(Stored("doc.bin"), bytes);
  struct Case {
    const char* script;  // the scripted answer of /attachments/doc.bin, or none
    uint64_t limit;
    DWORD expected;
  } cases[] = {
      {"endless", 1u << 20, HttpError::kFileTooLarge},                         // no length: counted
      {"redirect:/attachments/more.bin", 1u << 20, HttpError::kFileTooLarge},  // more.bin is endless
      {nullptr, 200000, HttpError::kFileTooLarge},                             // the announced length
      {"chunked", 200000, HttpError::kFileTooLarge},                           // no length: counted
      {"huge", 1u << 20, HttpError::kFileTooLarge},
      {nullptr, 300000, 200},  // a body of exactly the limit is whole
      {"chunked", 300000, 200},
  };
  // Each case first clears any earlier script for doc.bin and sets more.bin to endless, so the
  // redirect case has an endless target; more.bin is cleared again at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script ? c.script : "normal") + " " + std::to_string(c.limit));
    Command("clear /attachments/doc.bin");
    if (c.script) Command(std::string("answer /attachments/doc.bin ") + c.script);
    Command("answer /attachments/more.bin endless");
    HttpForm form;
    ASSERT_EQ(form.Open(Host().c_str()), 0u);
    CountingSink sink;
    // Get returns 200 for a whole body and an HttpError code otherwise; 300000 bytes under a limit
    // of exactly 300000 succeed, so a body equal to the limit is allowed.
    EXPECT_EQ(form.Get(u"doc.bin", sink, c.limit), c.expected);
    // The sink never receives more than the limit, whether the length was announced or counted as
    // the bytes arrived.
    EXPECT_LE(sink.total, c.limit);
    if (c.expected == 200) {
      EXPECT_EQ(sink.total, bytes.size());
    }
    Command("clear /attachments/more.bin");
  }

  // Through the transfer list: nothing is left behind and no one is called.
  Command("answer /attachments/doc.bin endless");
  ExpectDownloadLeavesNothing(1u << 20);
}

TEST_F(HttpTransferTest, AnyMalformedStatusLineFailsTheTransfer) {
  // The leading CRLF ends the status line that each case puts in front, and the body is five bytes
  // long.
  const std::string body = "\r\nContent-Length: 5\r\n\r\nhello";
  struct Case {
    const char* name;
    std::string raw;
    DWORD expected;
  } cases[] = {
      {"bad interim", "HTTP/1.1 100W\r\n\r\nHTTP/1.1 200 OK" + body, HttpError::kInvalidServerResponse},
      {"bad interim, no space", "HTTP/1.1 1000 Continue\r\n\r\nHTTP/1.1 200 OK" + body,
       HttpError::kInvalidServerResponse},
      {"bad final", "HTTP/1.1 200OK" + body, HttpError::kInvalidServerResponse},
      {"bad redirect", "HTTP/1.1 302x\r\nLocation: /attachments/doc.bin\r\nContent-Length: 0\r\n\r\n",
       HttpError::kInvalidServerResponse},
      {"good interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK" + body, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command("answer /attachments/doc.bin " + RawAnswer(c.raw));
    HttpForm form;
    ASSERT_EQ(form.Open(Host().c_str()), 0u);
    CountingSink sink;
    EXPECT_EQ(form.Get(u"doc.bin", sink), c.expected);
    EXPECT_EQ(sink.kept, c.expected == 200 ? "hello" : "");
  }

  // A post is judged the same way, and a download writes nothing and calls no one.
  Command("answer /statistics.php " + RawAnswer(cases[0].raw));
  HttpForm form;
  ASSERT_EQ(form.Open(Host().c_str()), 0u);
  ASSERT_EQ(form.AddTextField(u"1"), 0u);
  EXPECT_EQ(form.Post(u"/statistics.php"), HttpError::kInvalidServerResponse);
  Command("answer /attachments/doc.bin " + RawAnswer(cases[0].raw));
  ExpectDownloadLeavesNothing();
}

TEST_F(HttpTransferTest, MovedAttachmentIsFetchedWhereItWentWithinFiveSteps) {
  WriteFile(Stored("new.bin"), "moved attachment");
  // The server answers old.bin with a move to new.bin; the download, saved locally as doc.bin,
  // follows it and hands the moved file to the room once.
  Command("answer /attachments/old.bin moved:/attachments/new.bin");
  RecordingRoom room;
  {
    TransferList list(&room);
    ASSERT_EQ(list.StartDownload(Wide(Client("doc.bin")).c_str(), u"old.bin", {}), 0u);
    ASSERT_TRUE(list.WaitIdle(10000));
  }
  EXPECT_EQ(ReadFile(Client("doc.bin")), "moved attachment");
  EXPECT_EQ(room.Calls().size(), 1u);

  // A redirect that never ends fails; so does one to another protocol.
  for (const std::string target : {"/attachments/loop.bin", "file:///etc/hostname"}) {
    SCOPED_TRACE(target);
    Command("answer /attachments/loop.bin redirect:" + target + " *");
    HttpForm form;
    ASSERT_EQ(form.Open(Host().c_str()), 0u);
    CountingSink sink;
    // A redirect from loop.bin back to itself, or to a file: URL, fails with
    // kInvalidServerResponse before any body byte reaches the sink.
    EXPECT_EQ(form.Get(u"loop.bin", sink), HttpError::kInvalidServerResponse);
    EXPECT_EQ(sink.total, 0u);
    Command("clear /attachments/loop.bin");
  }
}

TEST_F(HttpTransferTest, StatisticsPostTheValue) {
  TransferList list(nullptr);
  // The value is posted in the background; the server's statistics event shows that it arrived as
  // "42".
  ASSERT_EQ(list.StartStatistics(42), 0u);
  const auto line = WaitEvent("\"statistics\"");
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("\"value\": \"42\""), std::string::npos) << *line;
  EXPECT_TRUE(list.WaitIdle(10000));
}

TEST_F(HttpTransferTest, StalledTransferEndsAtOnceOnStopAll) {
  WriteFile(Stored("slow.bin"), "never arrives");
  Command("answer /attachments/slow.bin stall");
  RecordingRoom room;
  TransferList list(&room);
  ASSERT_EQ(list.StartDownload(Wide(Client("slow.bin")).c_str(), u"slow.bin", {}), 0u);
  // Waiting for the server's stall event makes sure the download is stuck mid-request before
  // StopAll is timed.
  ASSERT_TRUE(WaitEvent("\"kind\": \"stall\""));
  const auto start = std::chrono::steady_clock::now();
  list.StopAll();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(list.RunningCount(), 0u);
  // A stopped download leaves no file in the client folder and calls no one.
  EXPECT_TRUE(fs::is_empty(folder_ / "client"));
  EXPECT_TRUE(room.Calls().empty());
}

TEST_F(HttpTransferTest, UnreachableServerFailsTheTransferQuietly) {
  ::setenv("KX2_TENDRIL_HTTP", "127.0.0.1:1", 1);
  RecordingRoom room;
  TransferList list(&room);
  ASSERT_EQ(list.StartDownload(Wide(Client("x.bin")).c_str(), u"x.bin", {}), 0u);
  ASSERT_TRUE(list.WaitIdle(10000));
  EXPECT_TRUE(room.Calls().empty());
  HttpForm form;
  // Open succeeds on the unreachable address, so the failure shows only when Post tries to
  // connect; the result of AddTextField is not checked.
  ASSERT_EQ(form.Open(u"127.0.0.1:1"), 0u);
  form.AddTextField(u"1");
  EXPECT_EQ(form.Post(u"/statistics.php"), HttpError::kCannotConnect);
}

}  // namespace

}  // namespace http_transfer_test
