// GTK 3 as a benchmark peer (built only with -DKX2_BENCH_PEERS=ON). GTK needs an X display:
// where $DISPLAY is unset, the first use starts Xvfb on a display number it picks itself
// (-displayfd) and stops it when the program ends. Where neither works, Ready() is false and
// Why() says why, for the benchmark to skip with.
//
// Widgets are drawn the way a peer of our off-screen paints should be: placed in a
// GtkOffscreenWindow, laid out, and drawn with gtk_widget_draw into a Cairo image surface.
#pragma once

#include <benchmark/benchmark.h>

// GIO brings <sys/file.h>, whose flock LOCK_WRITE is also the storage lock type of the
// project's OLE header: a benchmark including both keeps the OLE one.
#pragma push_macro("LOCK_WRITE")
#undef LOCK_WRITE
#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#undef LOCK_WRITE
#pragma pop_macro("LOCK_WRITE")

#include <chrono>
#include <string>

namespace kx2test {

class GtkPeer {
 public:
  static GtkPeer& Get() {
    static GtkPeer peer;
    return peer;
  }
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

  // Styles every widget of the screen with `css` over the default theme (one provider,
  // replaced by the next call).
  void UseCss(const std::string& css) {
    if (!ready_) return;
    if (!css_) {
      css_ = gtk_css_provider_new();
      gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(css_, css.c_str(), static_cast<gssize>(css.size()), nullptr);
  }

  GtkPeer(const GtkPeer&) = delete;
  GtkPeer& operator=(const GtkPeer&) = delete;

 private:
  GtkPeer() {
    const char* display = getenv("DISPLAY");
    if ((!display || !*display) && !StartXvfb()) return;
    if (!gtk_init_check(nullptr, nullptr)) {
      why_ = "GTK could not open the display " + std::string(getenv("DISPLAY") ? getenv("DISPLAY") : "");
      return;
    }
    // Transitions would make a drawing depend on when it is made.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    ready_ = true;
  }
  ~GtkPeer() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  bool StartXvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("no pipe for Xvfb");
    xvfb_ = fork();
    if (xvfb_ == 0) {
      fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb is to write its display number to
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (xvfb_ < 0) {
      close(fds[0]);
      return Fail("no process for Xvfb");
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty())
      return Fail("$DISPLAY is unset and Xvfb did not start (is it installed? scripts/setup --bench-peers)");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  bool Fail(const char* why) {
    why_ = why;
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    xvfb_ = -1;
    return false;
  }

  bool ready_ = false;
  std::string why_;
  pid_t xvfb_ = -1;
  GtkCssProvider* css_ = nullptr;
};

// True when GTK can run; otherwise the benchmark is skipped with the reason.
inline bool GtkPeerReady(benchmark::State& state) {
  if (GtkPeer::Get().Ready()) return true;
  state.SkipWithError(("GTK peer skipped: " + GtkPeer::Get().Why()).c_str());
  return false;
}

// A colour as CSS writes it.
inline std::string GtkCssRgb(unsigned r, unsigned g, unsigned b) {
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

// Draws a laid-out top-level into `cr`, flushed.
inline void GtkDraw(GtkWidget* window, cairo_t* cr) {
  gtk_widget_draw(window, cr);
  cairo_surface_flush(cairo_get_target(cr));
}

// Lets GTK do what it would before the next frame: resizes, style updates, mapping.
inline void GtkSettle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Lays a top-level out now. GTK would do it on its frame clock's next tick, up to a frame
// later, which a timed loop cannot wait for; gtk_widget_draw refuses a widget whose layout
// is pending.
inline void GtkLayOut(GtkWidget* window) {
  GtkSettle();
  gtk_container_check_resize(GTK_CONTAINER(window));
}

// An off-screen top-level of the given size holding `child`, shown and laid out.
inline GtkWidget* GtkOffscreen(GtkWidget* child, int width, int height) {
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_widget_set_size_request(child, width, height);
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show_all(window);
  GtkLayOut(window);
  return window;
}

// The timed loop of a themed GTK peer: `make` builds the laid-out top-level once under the CSS
// sheet, and each round draws it into an image surface of the given size.
template <class Make>
void DrawGtkPeerRounds(benchmark::State& state, const std::string& css, Make make, int width, int height) {
  if (!GtkPeerReady(state)) return;
  GtkPeer::Get().UseCss(css);
  GtkWidget* window = make();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) GtkDraw(window, cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  gtk_widget_destroy(window);
}

// A widget at a pixel rectangle of a GtkFixed, as a dialog places its controls.
inline GtkWidget* GtkPut(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height) {
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
  return widget;
}

}  // namespace kx2test
