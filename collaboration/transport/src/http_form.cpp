// One HTTP exchange of a transfer over libcurl: a multipart form posted, or an attachment fetched.
#include <tendril/http_form.h>

#include <curl/curl.h>

#include <kx2/Utf.h>
#include <win/fileapi.h>
#include <win/kernel.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace TDRL {

namespace {

// Each part opens with this string of 20 characters, which kTextPartFixed and kFilePartFixed
// count.
constexpr char kPartBoundary[] = "-------TDRL-BOUNDARY";  // two dashes more than the header's
// The trailing "--" makes this the closing delimiter, 24 characters; kClosingFixed adds one for a
// terminating zero that Post subtracts again before announcing the size.
constexpr char kClosingLine[] = "-------TDRL-BOUNDARY--\r\n";
constexpr char kContentType[] = "Content-Type: multipart/form-data; boundary=-----TDRL-BOUNDARY";
constexpr char kAgent[] = "tendrilAgent";
constexpr size_t kTextPartFixed = 67;
// Fixed characters of a file part: 20 + 40 as for text, 13 for the filename attribute's quotes, 45
// for its closing quote, the octet-stream Content-Type line and blank line, 2 for the CRLF after
// the file's bytes, 120 in all.
constexpr size_t kFilePartFixed = 120;
constexpr size_t kClosingFixed = 25;  // the closing line and its terminating zero
// Bound in UTF-16 units on "attachments/" plus the remote name that Get accepts.
constexpr size_t kMaxRemotePath = 260;
constexpr long kConnectTimeoutMs = 30000;
// With CURLOPT_LOW_SPEED_LIMIT of one byte per second, a transfer that moves less than that for
// this many seconds is ended as timed out.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 5;

void GlobalInit() {
  // A function-local static is initialised once even when several transfer threads open forms
  // together, so curl_global_init runs a single time.
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

// Callers clear the error with SetLastError(0) first, so a zero here means the failing call set no
// code and the fallback is reported.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD error = GetLastError();
  return error ? error : fallback;
}

// Bytes outside the unreserved set go as %XX, so that any name makes one path segment.
std::string EscapeSegment(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high and low nibbles pick the two hex digits: a space (0x20) becomes "%20" and a slash
      // (0x2F) "%2F", so "a/b c" goes as "a%2Fb%20c".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A file's size, or the system's error (2 when it gives none); folders are refused.
DWORD ExamineFile(const std::u16string& path, int64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  SetLastError(0);
  // The cast relies on char16_t and wchar_t both being 16-bit UTF-16 units on Windows.
  if (!GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.c_str()), GetFileExInfoStandard, &data)) {
    return LastErrorOr(HttpError::kFileNotFound);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 5;  // access denied, as opening a folder is
  // The size is rebuilt from its two 32-bit halves: high 1 and low 5 give 4294967301.
  size = static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  return HttpError::kNone;
}

DWORD MapCurlResult(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpError::kNone;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::kTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return HttpError::kCannotConnect;
    case CURLE_OUT_OF_MEMORY:
      return HttpError::kNotEnoughMemory;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::kFileTooLarge;
    case CURLE_SEND_ERROR:
    // Read's CURL_READFUNC_ABORT surfaces as CURLE_ABORTED_BY_CALLBACK; Perform reports the file's
    // own readError before this mapping is reached.
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpError::kConnectionAborted;
    default:
      // A cut-short body, a broken chunked body, a malformed header, nothing at all.
      return HttpError::kInvalidServerResponse;
  }
}

}  // namespace

// --- TransferStop ----------------------------------------------------------------------------

TransferStop::TransferStop() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TransferStop::~TransferStop() {
  if (event_) CloseHandle(event_);
}

// Stop sets the flag, signals the event that Wait blocks on, and wakes curl_multi_poll, so
// Perform's loop sees the flag at once instead of after its one-second poll.
void TransferStop::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  if (event_) SetEvent(event_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool TransferStop::Stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

bool TransferStop::Wait(DWORD ms) const {
  // Without an event there is nothing to wait on, so the flag is answered at once and ms is not
  // slept.
  if (!event_) return Stopped();
  return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0;
}

// Same mutex as Stop: Perform attaches its multi handle before polling and detaches it before
// removing the easy handle, so a racing Stop wakes either the live handle or none.
void TransferStop::Attach(void* multi) {
  std::lock_guard<std::mutex> lock(mutex_);
  multi_ = multi;
}

// --- one exchange ----------------------------------------------------------------------------

struct HttpForm::Exchange {
  // What a post sends: texts, and files streamed from disk.
  struct Segment {
    std::string text;
    std::u16string path;  // a file when not empty
    int64_t size = 0;
  };
  // Sent in order: segment indexes the one being read, offset counts its bytes already handed to
  // libcurl, and file is the open handle of the current file segment only.
  std::vector<Segment> segments;
  size_t segment = 0;
  int64_t offset = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD readError = 0;

  // What an answer gives.
  Answer* answer = nullptr;
  // Post's answer body, capped at kMaxAnswer bytes.
  std::string kept;
  bool answerCut = false;
  HttpBodySink* sink = nullptr;
  bool sinkFailed = false;
  uint64_t limit = UINT64_MAX;  // of the body the sink takes
  // In a Get, counts the bytes of every response body, 200 or not.
  uint64_t received = 0;
  bool tooLarge = false;
  CURL* easy = nullptr;
  // The status of the last response, read from its status line here: libcurl reports 200 for
  // status lines it cannot read, and takes a malformed "100W" for an interim answer.
  long status = 0;
  bool statusValid = false;
  bool malformedStatus = false;  // any status line of the answer, interim ones too

  ~Exchange() { CloseFile(); }
  void CloseFile() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }

  // Fills libcurl's buffer from as many segments as fit: with room 100 and a 75-byte head before a
  // file, 75 bytes come from the text and 25 from the file.
  size_t Read(char* buffer, size_t room) {
    size_t written = 0;
    while (written < room && segment < segments.size()) {
      Segment& s = segments[segment];
      if (s.path.empty()) {
        const size_t take = std::min(room - written, s.text.size() - static_cast<size_t>(offset));
        std::memcpy(buffer + written, s.text.data() + offset, take);
        written += take;
        offset += static_cast<int64_t>(take);
        if (static_cast<size_t>(offset) == s.text.size()) NextSegment();
        continue;
      }
      // A file is opened only when its bytes are first needed and closed once its recorded size is
      // sent, so at most one file handle is open at a time.
      if (file == INVALID_HANDLE_VALUE) {
        file = CreateFileW(reinterpret_cast<LPCWSTR>(s.path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail(LastErrorOr(HttpError::kFileNotFound));
      }
      if (offset == s.size) {
        // The recorded size is sent; a file that has more has grown since it was added.
        char extra;
        DWORD got = 0;
        // One byte past the recorded size is probed; if it exists, the body would no longer match
        // the announced length.
        if (ReadFile(file, &extra, 1, &got, nullptr) && got > 0) return Fail(HttpError::kBufferOverflow);
        CloseFile();
        NextSegment();
        continue;
      }
      // Reads never pass the recorded size, so a file contributes exactly the bytes ComputedLength
      // counted.
      const auto want = static_cast<DWORD>(std::min<int64_t>(static_cast<int64_t>(room - written), s.size - offset));
      DWORD got = 0;
      if (!ReadFile(file, buffer + written, want, &got, nullptr)) return Fail(LastErrorOr(HttpError::kInternalError));
      if (got == 0) return Fail(HttpError::kInternalError);  // shrank: the body no longer adds up
      written += got;
      offset += got;
    }
    return written;
  }
  void NextSegment() {
    ++segment;
    offset = 0;
  }
  // Keeps the error for Perform; the abort value makes libcurl stop the upload.
  size_t Fail(DWORD error) {
    readError = error;
    return CURL_READFUNC_ABORT;
  }

  // False for a malformed status line: the answer is refused there, before any body.
  bool HeaderLine(const char* data, size_t size) {
    const std::string_view line(data, size);
    // Header lines and the blank line ending the headers pass untouched; only status lines are
    // judged.
    if (line.substr(0, 5) != "HTTP/") return true;
    // "HTTP/1.0" or "HTTP/1.1", a space, three digits, then a space or the line's end.
    statusValid = size >= 12 && (line.substr(0, 9) == "HTTP/1.0 " || line.substr(0, 9) == "HTTP/1.1 ") &&
                  std::isdigit(static_cast<unsigned char>(line[9])) &&
                  std::isdigit(static_cast<unsigned char>(line[10])) &&
                  std::isdigit(static_cast<unsigned char>(line[11])) &&
                  (size == 12 || line[12] == ' ' || line[12] == '\r' || line[12] == '\n');
    // "HTTP/1.1 404 Not Found\r\n" gives 404; "HTTP/2 200" or "HTTP/1.1 100W" gives 0 and a
    // refusal. Each status line, an interim 100 or a redirect's, overwrites status, so it ends as
    // the final response's.
    status = statusValid ? (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0') : 0;
    if (!statusValid) malformedStatus = true;
    // A false return makes the header callback return 0, which libcurl treats as an error and
    // aborts; Perform reports malformedStatus ahead of the curl result.
    return statusValid;
  }

  size_t Received(const char* data, size_t size) {
    if (sink) {
      // Every body counts against the limit, so that an endless error page ends too.
      if (size > limit - received) {
        tooLarge = true;
        // Returning fewer bytes than offered makes libcurl end with CURLE_WRITE_ERROR; the flags
        // set here tell Perform why.
        return 0;
      }
      received += size;
      if (!statusValid || status != 200) return size;  // only a 200 body is kept
      if (!sink->Write(data, size)) {
        sinkFailed = true;
        return 0;
      }
      return size;
    }
    // A Post without an Answer reads the body and drops it.
    if (!answer) return size;
    const size_t take = std::min(size, kMaxAnswer - kept.size());
    kept.append(data, take);
    if (take < size) {
      answerCut = true;  // enough of it: the rest is not read
      return 0;
    }
    return size;
  }
};

// --- HttpForm --------------------------------------------------------------------------------

HttpForm::HttpForm(UINT codePage, TransferStop* stop) : codePage_(codePage), stop_(stop) {}

HttpForm::~HttpForm() { Close(); }

DWORD HttpForm::Open(const char16_t* host) {
  // multi_ marks an open form; Post and Get refuse with kNotReady until Open has made it.
  if (multi_) return HttpError::kAlreadyExists;
  if (!host || !*host) return HttpError::kInvalidParameter;
  try {
    std::string text = kx2::Utf16ToUtf8(kx2::View16(host));
    port_ = 80;
    const size_t colon = text.rfind(':');
    // Only one to five digits after the last colon count as a port, so stol cannot overflow:
    // "srv:8080" gives host "srv" and port 8080, "srv" keeps 80, and "srv:70000" parses but fails
    // the range check.
    if (colon != std::string::npos && colon + 1 < text.size() &&
        text.find_first_not_of("0123456789", colon + 1) == std::string::npos && text.size() - colon <= 6) {
      port_ = std::stol(text.substr(colon + 1));
      text.resize(colon);
    }
    if (text.empty() || port_ <= 0 || port_ > 65535) return HttpError::kInvalidParameter;
    host_ = std::move(text);
  } catch (const std::bad_alloc&) {
    return HttpError::kNotEnoughMemory;
  }
  GlobalInit();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  // Close frees whichever of the two handles was made.
  if (!multi_ || !easy_) {
    Close();
    return HttpError::kNotEnoughMemory;
  }
  return HttpError::kNone;
}

void HttpForm::Close() {
  // Perform has already removed the easy handle from the multi handle, so the two are freed
  // independently.
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  easy_ = multi_ = nullptr;
  ClearParts();
}

void HttpForm::ClearParts() {
  std::lock_guard<std::mutex> lock(partsLock_);
  parts_.clear();
}

DWORD HttpForm::AddTextField(const char16_t* value) {
  if (!value) return HttpError::kInvalidParameter;
  // Only UTF-8 conversion exists; any other code page fails here with kNotEnoughMemory.
  if (codePage_ != kUtf8) return HttpError::kNotEnoughMemory;  // no other conversion is offered
  try {
    Part part;
    // Kind 0 is a text part and kind 1 a file part; ComputedLength and Post know only these two.
    part.kind = 0;
    part.name = "tendril";
    part.value = kx2::Utf16ToUtf8(kx2::View16(value));
    std::lock_guard<std::mutex> lock(partsLock_);
    parts_.push_back(std::move(part));
  } catch (const std::bad_alloc&) {
    return HttpError::kNotEnoughMemory;
  }
  return HttpError::kNone;
}

DWORD HttpForm::AddFileField(const char16_t* fileName, const char16_t* localPath) {
  if (!fileName || !localPath) return HttpError::kInvalidParameter;
  if (codePage_ != kUtf8) return HttpError::kNotEnoughMemory;
  try {
    Part part;
    part.kind = 1;
    part.name = "file";
    part.value = kx2::Utf16ToUtf8(kx2::View16(fileName));
    part.path = kx2::View16(localPath);
    // A path that cannot be examined or opened is refused: a field of size 0 would send
    // nothing and still count as sent.
    if (const DWORD error = ExamineFile(part.path, part.size)) return error;
    // The file is opened and closed at once only to prove it opens with the sharing Read uses
    // later.
    SetLastError(0);
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(localPath), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastErrorOr(HttpError::kFileNotFound);
    CloseHandle(file);
    if (part.size == 0) return HttpError::kEmptyFile;
    std::lock_guard<std::mutex> lock(partsLock_);
    parts_.push_back(std::move(part));
  } catch (const std::bad_alloc&) {
    return HttpError::kNotEnoughMemory;
  }
  return HttpError::kNone;
}

int64_t HttpForm::ComputedLength() const {
  // The mutex is not mutable, so constness is cast away to lock it.
  auto& self = const_cast<HttpForm&>(*this);
  std::lock_guard<std::mutex> lock(self.partsLock_);
  // One text part with value "5" gives 25 + 7 + 1 + 67 = 100; Post then writes 75 + 24 = 99 bytes
  // and announces 99.
  int64_t length = kClosingFixed;
  for (const Part& part : parts_) {
    if (part.kind == 0) {
      length += static_cast<int64_t>(part.name.size() + part.value.size() + kTextPartFixed);
    } else if (part.kind == 1 && part.size >= 0) {
      length += static_cast<int64_t>(part.name.size() + part.value.size() + kFilePartFixed) + part.size;
    } else {
      // Any other kind or a negative file size leaves the length unknown, and Post fails with
      // kInternalError.
      return -1;
    }
  }
  return length;
}

DWORD HttpForm::Perform(Exchange& exchange) {
  auto* multi = static_cast<CURLM*>(multi_);
  auto* easy = static_cast<CURL*>(easy_);
  exchange.easy = easy;
  // Callers reset the easy handle first, so every exchange sets these common options again.
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Only http is allowed, which also keeps Get's redirects within http.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  // The system's proxy settings serve, as WinINet's preconfigured access does, but never for
  // this machine's own addresses.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // The unary plus turns each captureless lambda into a plain function pointer, the type
  // curl_easy_setopt's variadic argument needs.
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION,
                   static_cast<curl_write_callback>(+[](char* data, size_t size, size_t count, void* exchange) {
                     return static_cast<Exchange*>(exchange)->Received(data, size * count);
                   }));
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION,
                   static_cast<curl_write_callback>(+[](char* data, size_t size, size_t count, void* exchange) {
                     return static_cast<Exchange*>(exchange)->HeaderLine(data, size * count) ? size * count : 0;
                   }));
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return HttpError::kNotEnoughMemory;
  if (stop_) stop_->Attach(multi);

  bool stopped = false;
  CURLMcode failure = CURLM_OK;
  // Each turn: a pending stop ends the loop, curl_multi_perform advances the transfer, and
  // curl_multi_poll sleeps up to a second or until Stop wakes it.
  for (;;) {
    if (stop_ && stop_->Stopped()) {
      stopped = true;
      break;
    }
    int running = 0;
    failure = curl_multi_perform(multi, &running);
    if (failure != CURLM_OK || running == 0) break;
    failure = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    if (failure != CURLM_OK) break;
  }
  // Detached before the easy handle leaves the multi handle, so a later Stop finds nothing to
  // wake.
  if (stop_) stop_->Attach(nullptr);
  CURLcode result = CURLE_OK;
  int left = 0;
  // Draining every message finds the easy handle's result; if none arrived, result stays CURLE_OK.
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
  }
  curl_multi_remove_handle(multi, easy);

  // A stop or a multi failure wins; then a read error, a malformed status line and an exceeded
  // limit, each of which aborted libcurl with a generic code that mapping alone would misreport.
  if (stopped) return HttpError::kConnectionAborted;
  if (failure != CURLM_OK)
    return failure == CURLM_OUT_OF_MEMORY ? HttpError::kNotEnoughMemory : HttpError::kInternalError;
  if (exchange.readError) return exchange.readError;
  if (exchange.malformedStatus) return HttpError::kInvalidServerResponse;
  if (exchange.tooLarge) return HttpError::kFileTooLarge;
  if (result == CURLE_OK && !exchange.statusValid) return HttpError::kInvalidServerResponse;
  // A cut answer is success: the write error was the callback's own stop after kMaxAnswer bytes.
  if (result == CURLE_WRITE_ERROR && exchange.answerCut) return HttpError::kNone;
  if (result == CURLE_WRITE_ERROR && exchange.sinkFailed) return exchange.sink->Error();
  return MapCurlResult(result);
}

DWORD HttpForm::Post(const char16_t* scriptPath, Answer* answer, bool wantText) {
  if (!multi_) return HttpError::kNotReady;
  if (!scriptPath) return HttpError::kInvalidParameter;
  Exchange exchange;
  std::string url;
  int64_t length = 0;
  try {
    length = ComputedLength();
    if (length < 0) return HttpError::kInternalError;
    std::lock_guard<std::mutex> lock(partsLock_);
    int64_t bytes = 0;
    for (const Part& part : parts_) {
      Exchange::Segment head;
      if (part.kind == 0) {
        head.text = std::string(kPartBoundary) + "\r\nContent-Disposition: form-data; name=\"" + part.name +
                    "\"\r\n\r\n" + part.value + "\r\n";
        bytes += static_cast<int64_t>(head.text.size());
        exchange.segments.push_back(std::move(head));
        continue;
      }
      head.text = std::string(kPartBoundary) + "\r\nContent-Disposition: form-data; name=\"" + part.name +
                  "\"; filename=\"" + part.value + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
      Exchange::Segment file;
      file.path = part.path;
      file.size = part.size;
      Exchange::Segment tail;
      tail.text = "\r\n";
      bytes += static_cast<int64_t>(head.text.size() + tail.text.size()) + part.size;
      exchange.segments.push_back(std::move(head));
      exchange.segments.push_back(std::move(file));
      exchange.segments.push_back(std::move(tail));
    }
    Exchange::Segment closing;
    closing.text = kClosingLine;
    bytes += static_cast<int64_t>(closing.text.size());
    exchange.segments.push_back(std::move(closing));
    // What is written plus the terminating zero must be what the parts announced.
    if (bytes + 1 != length) return HttpError::kInternalError;
    // The body's length travels as a 32-bit number.
    if (length - 1 > INT_MAX) return HttpError::kNotEnoughMemory;
    for (const auto& segment : exchange.segments) {
      if (segment.path.empty()) continue;
      int64_t now = 0;
      if (const DWORD error = ExamineFile(segment.path, now)) return error;
      // Sizes are checked again just before sending, with the same codes Read gives for a file
      // grown or shrunk mid-upload.
      if (now > segment.size) return HttpError::kBufferOverflow;
      if (now < segment.size) return HttpError::kInternalError;
    }
    std::string path = kx2::Utf16ToUtf8(kx2::View16(scriptPath));
    // "upload.php" becomes "/upload.php"; a path already starting with a slash is kept.
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    url = "http://" + host_ + ":" + std::to_string(port_) + path;
  } catch (const std::bad_alloc&) {
    return HttpError::kNotEnoughMemory;
  }

  auto* easy = static_cast<CURL*>(easy_);
  curl_easy_reset(easy);
  curl_slist* headers = nullptr;
  // Empty "Expect:" and "Accept:" drop the headers libcurl would add itself; without Expect the
  // body goes without waiting for a 100 Continue.
  for (const char* header : {kContentType, "Expect:", "Accept:"}) {
    curl_slist* grown = curl_slist_append(headers, header);
    // A failed curl_slist_append returns null and leaves the old list intact, so the list built so
    // far is freed here.
    if (!grown) {
      curl_slist_free_all(headers);
      return HttpError::kNotEnoughMemory;
    }
    headers = grown;
  }
  exchange.answer = answer;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  // The announced size leaves out the terminating zero that kClosingFixed counted.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length - 1));
  curl_easy_setopt(easy, CURLOPT_READFUNCTION,
                   static_cast<curl_read_callback>(+[](char* buffer, size_t size, size_t count, void* exchange) {
                     return static_cast<Exchange*>(exchange)->Read(buffer, size * count);
                   }));
  curl_easy_setopt(easy, CURLOPT_READDATA, &exchange);
  // Large reads: a big file goes in few callbacks and few socket writes.
  curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  const DWORD result = Perform(exchange);
  curl_slist_free_all(headers);
  // Every Post consumes the parts, whatever its result, so the form is filled again for each post.
  ClearParts();
  // The answer is filled even on failure; status 0 means no status line was accepted.
  if (answer) {
    answer->status = exchange.status;
    answer->bytes = std::move(exchange.kept);
    if (wantText) answer->text = kx2::Utf8ToUtf16(answer->bytes);
  }
  return result;
}

DWORD HttpForm::Get(const char16_t* remoteName, HttpBodySink& sink, uint64_t maxBytes) {
  if (!multi_) return HttpError::kNotReady;
  if (!remoteName) return HttpError::kInvalidParameter;
  std::string url;
  try {
    const std::u16string_view name = kx2::View16(remoteName);
    // With the 12-unit prefix, a name longer than 248 units is refused before any request.
    if (std::u16string_view(u"attachments/").size() + name.size() > kMaxRemotePath) {
      return HttpError::kInvalidParameter;
    }
    url = "http://" + host_ + ":" + std::to_string(port_) + "/attachments/" + EscapeSegment(kx2::Utf16ToUtf8(name));
  } catch (const std::bad_alloc&) {
    return HttpError::kNotEnoughMemory;
  }
  auto* easy = static_cast<CURL*>(easy_);
  curl_easy_reset(easy);
  Exchange exchange;
  exchange.sink = &sink;
  exchange.limit = maxBytes;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  // A moved attachment is fetched where it went, as the system's own download does, within
  // http (the protocols Perform allows) and a few steps.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // An announced length past the limit fails before any byte; a body without one is counted.
  if (maxBytes < static_cast<uint64_t>(INT64_MAX)) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  }
  // Large receives: a big attachment reaches its file in few writes.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
  const DWORD result = Perform(exchange);
  // On success the HTTP status itself is returned, so a body written to the sink gives 200 and a
  // missing attachment gives 404.
  return result != HttpError::kNone ? result : static_cast<DWORD>(exchange.status);
}

}  // namespace TDRL
