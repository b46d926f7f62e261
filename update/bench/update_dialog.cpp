// From StartOnlineUpdate to the dialog laid out with the offer of a newer version (the
// export's fetch, the dialog made from its resource, its own fetch on the worker, the
// layout), and on to the offer painted, against the peer: two CheckOnlineUpdate calls on
// the same feed, as the export and the dialog each fetch it; and the outside peer: two
// libcurl fetches of the feed parsed by libxml2, then the same dialog's offer (banner, text,
// buttons) laid out and drawn with Cairo on an image surface. All against the HTTP test
// server.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <kx2/IdleHandler.h>
#include <kx2/Utf.h>
#include <kx2test/PeerLauncher.h>
#include <renewal/UpdateDialog.h>
#include <win/dialog.h>
#include <win/user.h>

namespace {

namespace fs = std::filesystem;

// Where the run's files go: a memory file system when there is one and TMPDIR names no
// other place. Every fetch makes a file and replaces another, and the server keeps each
// request in a file of its own; on a disk file system without a journal (ext4 here) making
// a file scans past every recently deleted one, so the measure run first paid for the last
// run's clean-up, and the two measures' ratio swung with their order, not with the code.
fs::path RunFolderBase() {
  const char* chosen = std::getenv("TMPDIR");
  std::error_code error;
  if ((!chosen || !*chosen) && fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Setup {
  fs::path folder;
  std::unique_ptr<kx2test::PeerProcess> server;

  Setup() {
    folder = RunFolderBase() / ("bench-update-dialog-" + std::to_string(::getpid()));
    fs::create_directories(folder / "server" / "feeds");
    fs::create_directories(folder / "tmp");
    std::ofstream(folder / "server" / "feeds" / kx2::Utf16ToUtf8(renewal::FeedFileName(0)), std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<update major=\"2\" minor=\"0\" patch=\"0\" revision=\"0\" "
           "url=\"http://example.test/get\"/>\n";
    server = kx2test::PeerProcess::StartPythonPeer("http_server.py", {(folder / "server").string()});
    if (!server) std::abort();
    ::setenv("KX2_RENEWAL_BASE", ("http://127.0.0.1:" + std::to_string(server->Port())).c_str(), 1);
    ::setenv("TMP", (folder / "tmp").c_str(), 1);
  }
  ~Setup() {
    server.reset();
    fs::remove_all(folder);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

using Clock = std::chrono::steady_clock;

// Where one run reached: the state-0 layout (the update button shown, as the window core
// reports it once the layout has returned to the message loop; the button visible in the
// template reports a show at its creation too, delivered after the first layout hid it
// again: that one does not count) and the painted offer (the
// first wait with the offer on screen, where the dialog is ended; its teardown is not
// timed).
struct Reached {
  std::optional<Clock::time_point> layout, painted;
};
Reached* g_reached = nullptr;

void OnShown(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  if (g_reached && !g_reached->layout && object == OBJID_WINDOW && GetDlgCtrlID(hwnd) == renewal::kIdUpdateButton &&
      (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE))
    g_reached->layout = Clock::now();
}

BOOL EndAtTheOffer(void* context) {
  auto* reached = static_cast<Reached*>(context);
  HWND dialog = FindWindowW(WC_DIALOG, u"Update Taloria");
  HWND button = dialog ? GetDlgItem(dialog, renewal::kIdUpdateButton) : nullptr;
  if (button && IsWindowVisible(button)) {
    reached->painted = Clock::now();
    EndDialog(dialog, IDCANCEL);
  }
  return TRUE;
}

// One StartOnlineUpdate, timed up to the moment `which` picks.
void StartOnlineUpdateTo(benchmark::State& state, std::optional<Clock::time_point> Reached::*which) {
  TheSetup();
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &OnShown, 0, GetCurrentThreadId(), 0);
  // One untimed run first: the process's first dialog also lists the system's fonts.
  {
    Reached warm;
    Kx2SetIdleHandler(&EndAtTheOffer, &warm);
    StartOnlineUpdate(1, 6, 0, 0, 0);
    Kx2SetIdleHandler(nullptr, nullptr);
  }
  for (auto _ : state) {
    Reached reached;
    g_reached = &reached;
    Kx2SetIdleHandler(&EndAtTheOffer, &reached);
    const Clock::time_point began = Clock::now();
    StartOnlineUpdate(1, 6, 0, 0, 0);
    Kx2SetIdleHandler(nullptr, nullptr);
    g_reached = nullptr;
    if (!(reached.*which)) {
      state.SkipWithError("the dialog did not offer the update");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*(reached.*which) - began).count());
  }
  if (hook) UnhookWinEvent(hook);
}

void StartOnlineUpdateToTheLayout(benchmark::State& state) { StartOnlineUpdateTo(state, &Reached::layout); }
void StartOnlineUpdateToThePaintedOffer(benchmark::State& state) { StartOnlineUpdateTo(state, &Reached::painted); }

void TwoCheckOnlineUpdateCalls(benchmark::State& state) {
  TheSetup();
  for (auto _ : state) {
    if (CheckOnlineUpdate(1, 6, 0, 0, 0) != 0 || CheckOnlineUpdate(1, 6, 0, 0, 0) != 0) {
      state.SkipWithError("the feed was not read");
      break;
    }
  }
}

size_t AppendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One libcurl fetch of the feed into memory, parsed by libxml2; the offered major version.
int FetchOfferedMajor(const std::string& url) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  xmlDocPtr doc = code == CURLE_OK
                      ? xmlReadMemory(body.data(), static_cast<int>(body.size()), "feed.xml", nullptr, XML_PARSE_NONET)
                      : nullptr;
  xmlChar* major = doc ? xmlGetProp(xmlDocGetRootElement(doc), BAD_CAST "major") : nullptr;
  const int value = major ? std::atoi(reinterpret_cast<const char*>(major)) : -1;
  xmlFree(major);
  xmlFreeDoc(doc);
  return value;
}

// The dialog's offer laid out in pixels (its dialog units at 1.5 x 1.625) and drawn.
void DrawOffer(cairo_t* cr, cairo_surface_t* banner) {
  cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
  cairo_paint(cr);
  cairo_set_source_surface(cr, banner, 0, 0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0, 0, 0);
  static const char* const kLines[] = {
      "A new version of Taloria (v2.0.0) is available.",
      "The new version may have fixed some errors existing in this version, or new features may be included.",
      "We STRONGLY recommend you to update to the new version.",
      "There is no additional cost for you to pay to upgrade to new version."};
  double y = 150;
  for (const char* line : kLines) {
    cairo_move_to(cr, 11, y);
    cairo_show_text(cr, line);
    y += 14;
  }
  struct Button {
    double x, y, w, h;
    const char* label;
  };
  static const Button kButtons[] = {{31, 185, 198, 28, "Update Taloria to the Latest Version"},
                                    {270, 226, 75, 23, "Cancel"},
                                    {351, 226, 75, 23, "OK"}};
  for (const Button& b : kButtons) {
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, b.label, &extents);
    cairo_move_to(cr, b.x + (b.w - extents.x_advance) / 2, b.y + b.h / 2 + 4);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_show_text(cr, b.label);
  }
}

void CurlLibxml2AndCairoLayout(benchmark::State& state) {
  TheSetup();
  const std::string url =
      std::string(std::getenv("KX2_RENEWAL_BASE")) + "/updates/" + kx2::Utf16ToUtf8(renewal::FeedFileName(0));
  cairo_surface_t* banner = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 437, 193);
  {
    cairo_t* cr = cairo_create(banner);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.7);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  for (auto _ : state) {
    if (FetchOfferedMajor(url) != 2 || FetchOfferedMajor(url) != 2) {
      state.SkipWithError("the feed was not read");
      break;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 437, 260);
    cairo_t* cr = cairo_create(surface);
    DrawOffer(cr, banner);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }
  cairo_surface_destroy(banner);
}

BENCHMARK(StartOnlineUpdateToTheLayout)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(StartOnlineUpdateToThePaintedOffer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TwoCheckOnlineUpdateCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(CurlLibxml2AndCairoLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
