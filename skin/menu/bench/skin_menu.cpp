// A 40-item popup menu: Layout and one paint of the skinned popup (themed from a generated
// skin's "MENU" parts, through its off-screen buffer) against the system's classic popup
// ("#32768", shown by TrackPopupMenuEx) painting the same menu, and against the outside
// peer: Cairo measuring the same 40 items and painting them with the skin's fills, in the
// same run; with -DKX2_BENCH_PEERS=ON also GTK 3: a GtkMenu of the same 40 items, popped up,
// themed by a CSS sheet of the skin's fills, measured anew and drawn into a Cairo surface.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kx2/IdleHandler.h>
#include <kx2/PathMap.h>
#include <win/gdi.h>
#include <win/menu.h>
#include <win/user.h>

#include "ornatex/core/menu_sound.h"
#include "ornatex/core/skin_manager.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/menu/menu_loop.h"
#include "ornatex/menu/popup_menu.h"
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"  // after the window headers, whose names it keeps
#endif

namespace {

// The static initialiser runs once, so every benchmark shares one temp folder made by mkdtemp,
// with skin.ini written into it. The folder is returned as a Windows path.
std::u16string SkinFolder() {
  static const std::string folder =
      [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "benchmenu-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, which is why it gets the string's writable
        // buffer.
        const std::string made = mkdtemp(pattern.data());
        // The Cairo painter and the GTK sheet reuse these same colours for the background, border,
        // separator, selection, check mark, text and arrow.
        std::ofstream(made + "/skin.ini")
            << "[Menu.10]\nBgType = 1\nFillColor = 10, 20, 30\n"
               "[Menu.9]\nBgType = 1\nBorderSize = 1\nBorderColor = 90, 90, 90\nFillColor = 240, 230, 200\n"
               "[Menu.13]\nBgType = 1\nFillColor = 200, 180, 120\n[Menu.14(2)]\nBgType = 1\nFillColor = 40, 160, 220\n"
               "[Menu.15]\nBgType = 1\nFillColor = 120, 0, 120\n[Menu.16]\nBgType = 1\nFillColor = 0, 120, 0\n"
               "[Menu.12]\nBgType = 1\nFillColor = 200, 200, 255\n[Menu.11]\nBgType = 1\nFillColor = 0, 0, 128\n";
        return made;
      }();
  return kx2::ToWindowsPath(folder);
}

// 40 items: texts with mnemonics and shortcuts, every eighth a separator, checks, a
// disabled item and a submenu.
HMENU FortyItems() {
  // Each index i gives one entry. i % 8 == 7 is a separator (7, 15, 23, 31, 39), and 20 is the
  // submenu. Every other i is a string with id 100 + i and letter 'A' + i % 26, with a shortcut
  // when i % 3 == 0, a check when i % 5 == 0, and greyed when i is 13. For example, i 0 gives
  // "Item &A\tCtrl+A", checked, id 100.
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 900, u"&Inner");
  for (int i = 0; i < 40; ++i) {
    if (i % 8 == 7) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (i == 20) {
      // For MF_POPUP the submenu handle goes where the item id would.
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More items");
    } else {
      const std::u16string text =
          u"Item &" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
          (i % 3 == 0 ? u"\tCtrl+" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) : u"");
      AppendMenuW(menu, MF_STRING | (i % 5 == 0 ? MF_CHECKED : 0) | (i == 13 ? MF_GRAYED : 0), 100 + i, text.c_str());
    }
  }
  return menu;
}

struct Owner {
  // Later runs register again; that registration fails because the class already exists, and the
  // first registration stays in use.
  Owner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"KtkBenchMenuOwner";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, u"KtkBenchMenuOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
  }
  ~Owner() { DestroyWindow(hwnd); }
  HWND hwnd;
};

struct MemoryDC {
  // A screen-compatible bitmap selected into a memory DC. The destructor selects the old object
  // back first, so the bitmap is not deleted while it is selected.
  explicit MemoryDC(SIZE size) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void BM_SkinnedPopupLayoutAndPaint(benchmark::State& state) {
  CKtkSkinManager* manager = KtkSkinManager();
  if (!manager || !manager->LoadSkin(SkinFolder().c_str(), u"skin.ini")) {
    state.SkipWithError("no skin");
    return;
  }
  KtkMenuSoundPlayer().Enable(false);
  {
    Owner owner;
    HMENU menu = FortyItems();
    CKtkSkinMenuLoop* loop = CKtkSkinMenuLoop::Create(owner.hwnd);
    auto* popup = new CKtkSkinPopupMenu;
    popup->m_pLoop = loop;
    popup->m_hOwner = owner.hwnd;
    popup->m_hMenu = menu;
    // Item 3 is selected so the selection fill is painted; the Cairo and GTK peers select item 3
    // too.
    popup->selected = 3;
    // Once an error is set, the timed range-for makes no rounds, but the teardown below still
    // runs.
    if (!popup->IsThemed()) state.SkipWithError("not themed");
    // The first Layout sizes the memory target, which is made once outside the timed loop.
    const SIZE size = popup->Layout();
    MemoryDC target(size);
    for (auto _ : state) {
      const SIZE laid = popup->Layout();
      const RECT client{0, 0, laid.cx, laid.cy};
      // The buffer DC is made and ended in every round, so its cost is part of the timing.
      CKtkBufferDC buffer(target.dc, client);
      popup->Paint(buffer.GetSafeHdc(), client);
    }
    // The popup, loop and menu are released in turn. The owner window goes at the end of the
    // scope, and the skin is removed after that.
    popup->InternalRelease();
    loop->Free();
    DestroyMenu(menu);
  }
  manager->RemoveSkin();
}
BENCHMARK(BM_SkinnedPopupLayoutAndPaint)->Unit(benchmark::kMicrosecond);

// The system's popup is painted while its own menu loop shows it: the idle handler of
// that loop runs the timed paints, then ends the menu.
struct SystemRun {
  benchmark::State* state;
  MemoryDC* target;
  bool done = false;
};

BOOL PaintSystemPopup(void* context) {
  auto* run = static_cast<SystemRun*>(context);
  if (run->done) return FALSE;
  run->done = true;
  // "#32768" is the system's popup menu window class.
  HWND popup = FindWindowW(u"#32768", nullptr);
  if (!popup) {
    run->state->SkipWithError("no system popup");
  } else {
    for (auto _ : *run->state)
      SendMessageW(popup, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(run->target->dc), PRF_CLIENT);
  }
  // Ends the menu so that TrackPopupMenuEx returns, even when no popup was found.
  EndMenu();
  return FALSE;
}

// TrackPopupMenuEx blocks in its menu loop until EndMenu, so the idle handler must be installed
// before the call and removed after it. TPM_RETURNCMD returns the choice instead of posting a
// command, and TPM_NONOTIFY sends the owner no notifications.
void BM_SystemClassicPopupPaint(benchmark::State& state) {
  Owner owner;
  HMENU menu = FortyItems();
  MemoryDC target(SIZE{400, 900});
  SystemRun run{&state, &target};
  Kx2SetIdleHandler(&PaintSystemPopup, &run);
  TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 20, owner.hwnd, nullptr);
  Kx2SetIdleHandler(nullptr, nullptr);
  // done stays false only if the loop never went idle, in which case no round was timed.
  if (!run.done) state.SkipWithError("the menu loop never idled");
  DestroyMenu(menu);
}
BENCHMARK(BM_SystemClassicPopupPaint)->Unit(benchmark::kMicrosecond);

// The peer's items: the same texts (mnemonic marks dropped), shortcuts and states.
struct PeerItem {
  std::string text, shortcut;
  bool separator = false, checked = false, grayed = false, submenu = false;
};

// Mirrors FortyItems's index rules. Item 20 would be checked by the i % 5 rule, but it is cleared
// because the submenu in FortyItems has no check; its shortcut is guarded the same way. Separators
// get text too, which is never used.
std::vector<PeerItem> FortyPeerItems() {
  std::vector<PeerItem> items(40);
  for (int i = 0; i < 40; ++i) {
    PeerItem& item = items[static_cast<size_t>(i)];
    const char letter = static_cast<char>('A' + i % 26);
    item.separator = i % 8 == 7;
    item.submenu = i == 20;
    item.text = item.submenu ? "More items" : std::string("Item ") + letter;
    if (i % 3 == 0 && !item.submenu) item.shortcut = std::string("Ctrl+") + letter;
    item.checked = i % 5 == 0 && !item.submenu;
    item.grayed = i == 13;
  }
  return items;
}

void SetRgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// Measures the items as a layout does: the widest text and shortcut, a row height each.
SIZE CairoLayout(cairo_t* cr, const std::vector<PeerItem>& items, double* textWidth) {
  // Height starts at 2 for the border, each separator adds 9 and each item 20. For 35 items and 5
  // separators that is 2 + 700 + 45 = 747, inside the 900-high surface.
  double text = 0, shortcut = 0, height = 2;
  for (const PeerItem& item : items) {
    if (item.separator) {
      height += 9;
      continue;
    }
    cairo_text_extents_t e;
    cairo_text_extents(cr, item.text.c_str(), &e);
    text = std::max(text, e.x_advance);
    if (!item.shortcut.empty()) {
      cairo_text_extents(cr, item.shortcut.c_str(), &e);
      shortcut = std::max(shortcut, e.x_advance);
    }
    height += 20;
  }
  *textWidth = text;
  // Three 24-pixel gaps: one for the check column, one between the text and the shortcut, and one
  // for the arrow.
  return SIZE{static_cast<LONG>(24 + text + 24 + shortcut + 24), static_cast<LONG>(height)};
}

void CairoPaint(cairo_t* cr, const std::vector<PeerItem>& items, SIZE size, double textWidth, int selected) {
  SetRgb(cr, 240, 230, 200);
  cairo_paint(cr);
  SetRgb(cr, 90, 90, 90);
  // Stroked at half-pixel offsets so the 1-pixel border covers whole pixels; rows then start at y
  // 1, inside it.
  cairo_rectangle(cr, 0.5, 0.5, size.cx - 1, size.cy - 1);
  cairo_stroke(cr);
  double y = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    const PeerItem& item = items[i];
    if (item.separator) {
      SetRgb(cr, 200, 180, 120);
      cairo_rectangle(cr, 4, y + 4, size.cx - 8, 1);
      cairo_fill(cr);
      y += 9;
      continue;
    }
    if (static_cast<int>(i) == selected) {
      SetRgb(cr, 40, 160, 220);
      cairo_rectangle(cr, 1, y, size.cx - 2, 20);
      cairo_fill(cr);
    }
    if (item.checked) {
      SetRgb(cr, 120, 0, 120);
      cairo_rectangle(cr, 6, y + 6, 8, 8);
      cairo_fill(cr);
    }
    // The ternary picks the text colour: grey for the disabled item, otherwise the skin's text
    // colour.
    item.grayed ? SetRgb(cr, 128, 128, 128) : SetRgb(cr, 0, 0, 128);
    cairo_move_to(cr, 24, y + 15);
    cairo_show_text(cr, item.text.c_str());
    if (!item.shortcut.empty()) {
      // Shortcuts start past the widest text plus a gap, so they line up in one column.
      cairo_move_to(cr, 24 + textWidth + 24, y + 15);
      cairo_show_text(cr, item.shortcut.c_str());
    }
    if (item.submenu) {
      SetRgb(cr, 0, 120, 0);
      // The arrow is a triangle 4 pixels wide and 8 high, lying 10 to 14 pixels in from the right
      // edge.
      cairo_move_to(cr, size.cx - 14, y + 6);
      cairo_line_to(cr, size.cx - 10, y + 10);
      cairo_line_to(cr, size.cx - 14, y + 14);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    y += 20;
  }
}

void BM_CairoPopupLayoutAndPaint(benchmark::State& state) {
  const std::vector<PeerItem> items = FortyPeerItems();
  // The surface is made, and the font set, once; each round measures, paints clipped to the laid
  // size, then flushes.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 900);
  cairo_t* cr = cairo_create(target);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    double textWidth = 0;
    const SIZE size = CairoLayout(cr, items, &textWidth);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.cx, size.cy);
    cairo_clip(cr);
    CairoPaint(cr, items, size, textWidth, 3);
    cairo_restore(cr);
    cairo_surface_flush(target);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}
BENCHMARK(BM_CairoPopupLayoutAndPaint)->Unit(benchmark::kMicrosecond);

#ifdef KX2_HAVE_GTK3
// The skin's fills: background and border, separator, selection, check mark, text, arrow.
constexpr const char* kMenuCss =
    "menu { background-color: rgb(240,230,200); border: 1px solid rgb(90,90,90); font: 12px Sans; }\n"
    "menu separator { background-color: rgb(200,180,120); min-height: 1px; margin: 4px; }\n"
    "menu menuitem { color: rgb(0,0,128); background-image: none; }\n"
    "menu menuitem:hover { background-color: rgb(40,160,220); }\n"
    "menu menuitem:disabled { color: rgb(128,128,128); }\n"
    "menu check { background-image: none; background-color: rgb(120,0,120); }\n"
    "menu arrow { color: rgb(0,120,0); }\n";

GtkWidget* GtkFortyItems() {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* sub = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(sub), gtk_menu_item_new_with_mnemonic("_Inner"));
  for (const PeerItem& peer : FortyPeerItems()) {
    GtkWidget* item;
    if (peer.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      // "Item " is five characters, so substr(5) is the letter: "Item C" becomes "Item _C".
      const std::string mnemonic = peer.submenu ? "_More items" : "Item _" + peer.text.substr(5);
      item = peer.checked ? gtk_check_menu_item_new_with_mnemonic(mnemonic.c_str())
                          : gtk_menu_item_new_with_mnemonic(mnemonic.c_str());
      if (peer.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
      if (peer.submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      // The accelerator is the shortcut's last letter with Control, shown on the item's accel
      // label.
      if (!peer.shortcut.empty())
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))),
                                  gdk_unicode_to_keyval(static_cast<guint32>(peer.shortcut.back())), GDK_CONTROL_MASK);
      gtk_widget_set_sensitive(item, !peer.grayed);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // Shows every item so that each one is measured and drawn.
  gtk_widget_show_all(menu);
  return menu;
}

// Each round measures every item anew, as our Layout does, then allocates and draws.
void BM_GtkPopupLayoutAndDraw(benchmark::State& state) {
  if (!kx2test::GtkPeerReady(state)) return;
  kx2test::GtkPeer::Get().UseCss(kMenuCss);
  GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(owner), 400, 300);
  gtk_widget_show_all(owner);
  GtkWidget* menu = GtkFortyItems();
  const GdkRectangle at{0, 0, 1, 1};
  // gtk_menu_popup_at_rect takes the event that triggered it; this button press gets the default
  // seat's pointer as its device.
  GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);  // a menu pops up on a click
  // The event holds a reference on the window, which gdk_event_free drops.
  click->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(owner)));
  click->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(click, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(owner), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, click);
  gdk_event_free(click);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gtk_widget_get_mapped(menu) && std::chrono::steady_clock::now() < deadline) gtk_main_iteration_do(FALSE);
  if (!gtk_widget_get_mapped(menu)) {
    state.SkipWithError("the GTK menu did not show");
    gtk_widget_destroy(menu);
    gtk_widget_destroy(owner);
    return;
  }
  // The list of children is kept for the whole run and freed after it.
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), GTK_WIDGET(g_list_nth_data(items, 3)));
  kx2test::GtkSettle();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 900);
  cairo_t* cr = cairo_create(target);
  for (auto _ : state) {
    // Queuing a resize on every item makes the preferred size be measured anew instead of read
    // from cached sizes.
    for (GList* item = items; item; item = item->next) gtk_widget_queue_resize(GTK_WIDGET(item->data));
    GtkRequisition size;
    gtk_widget_get_preferred_size(menu, nullptr, &size);
    GtkAllocation allocation{0, 0, size.width, size.height};
    // Allocates at the origin with the preferred size; the draw is then clipped to that size.
    gtk_widget_size_allocate(menu, &allocation);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    kx2test::GtkDraw(menu, cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  g_list_free(items);
  // The menu pops down before it is destroyed, and the owner window goes last.
  gtk_menu_popdown(GTK_MENU(menu));
  gtk_widget_destroy(menu);
  gtk_widget_destroy(owner);
}
BENCHMARK(BM_GtkPopupLayoutAndDraw)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
