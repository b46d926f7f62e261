// The user's account name, window classes and the window lookups that find no window
// yet, printers from KX2_PRINTERS, and metafile copies.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kx2/Utf.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include "win/winspool.h"

namespace shellx_user_test {

namespace {

// Checks account and window calls that answer without any real window: GetUserNameW against the
// passwd entry, class registration per module and as global classes, FindWindowW and GetClassNameW
// finding nothing, and a printer list read from KX2_PRINTERS. The ShellPrinters fixture sets that
// variable before each test and removes it after, so each printer test starts from the same three
// names; settings kept with DM_OUT_DEFAULT are checked by reopening the printer by name. Made-up
// values such as 0x1000 serve as distinct module handles, and the metafile test shows a made-up
// handle is refused.
TEST(ShellUser, UserNameFromTheAccount) {
  const passwd* account = getpwuid(geteuid());
  // The expected name comes from the effective user's passwd entry, falling back to USER when
  // there is none.
  std::string expected = account ? account->pw_name : getenv("USER");
  char16_t name[256];
  DWORD size = 256;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(kx2::Utf16ToUtf8(name), expected);
  // size comes back as the name's length in characters plus the terminator.
  EXPECT_EQ(size, expected.size() + 1);

  DWORD small = static_cast<DWORD>(expected.size());  // no room for the terminator
  EXPECT_FALSE(GetUserNameW(name, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Even on failure the size is updated to what the call needs, terminator included.
  EXPECT_EQ(small, expected.size() + 1);
  // A null size pointer is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetUserNameW(name, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Window procedure that only has to be a valid address for registering classes.
LRESULT Procedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(ShellUser, WindowClassesBelongToTheirModule) {
  auto* one = reinterpret_cast<HINSTANCE>(0x1000);
  auto* two = reinterpret_cast<HINSTANCE>(0x2000);
  char16_t menu[] = u"MainMenu";
  // In WNDCLASSW order: style, procedure, 4 class bytes, 8 window bytes, module one, no icon,
  // cursor or brush, the menu name array, the class name.
  WNDCLASSW record{CS_DBLCLKS, &Procedure, 4, 8, one, nullptr, nullptr, nullptr, menu, u"Kx2TestFrame"};
  ATOM atom = RegisterClassW(&record);
  ASSERT_NE(atom, 0);
  menu[0] = u'X';  // the class keeps its own copy of the menu name

  // The same name in the same module, in any case, is taken; another module may use it.
  record.lpszClassName = u"KX2TESTFRAME";
  // The upper-case name in the same module is refused, since class names compare without regard to
  // case.
  EXPECT_EQ(RegisterClassW(&record), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  record.hInstance = two;
  // The second module registers the same name and gets the same atom back.
  EXPECT_EQ(RegisterClassW(&record), atom);  // one atom per name

  WNDCLASSW found{};
  const char16_t* asked = u"kx2testframe";
  // Lookup ignores case too and returns the atom.
  EXPECT_EQ(GetClassInfoW(one, asked, &found), atom);
  EXPECT_EQ(found.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(found.lpfnWndProc, &Procedure);
  EXPECT_EQ(found.cbWndExtra, 8);
  EXPECT_EQ(found.hInstance, one);
  // lpszClassName is the very pointer passed in, while the menu name is the class's own copy made
  // at registration.
  EXPECT_EQ(found.lpszClassName, asked);
  EXPECT_EQ(std::u16string(found.lpszMenuName), u"MainMenu");
  // MAKEINTATOM of the returned atom finds the same class.
  EXPECT_EQ(GetClassInfoW(one, MAKEINTATOM(atom), &found), atom);

  // A module that registered nothing gets ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_FALSE(GetClassInfoW(reinterpret_cast<HINSTANCE>(0x3000), asked, &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_FALSE(GetClassInfoW(nullptr, u"Kx2NoSuchClass", &found));  // neither the module's nor a global one
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

  // Unregistering module one's class by its original spelling works once; the second try fails,
  // and module two's class is untouched.
  EXPECT_TRUE(UnregisterClassW(u"Kx2TestFrame", one));
  EXPECT_FALSE(GetClassInfoW(one, asked, &found));
  EXPECT_FALSE(UnregisterClassW(u"Kx2TestFrame", one));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_EQ(GetClassInfoW(two, asked, &found), atom);  // the other module's class stays
  // Unregistering by atom in module two removes the last class of that name.
  EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), two));
  EXPECT_FALSE(GetClassInfoW(two, MAKEINTATOM(atom), &found));  // the atom went with its last class
}

TEST(ShellUser, GlobalClassesAndTheExtendedRecord) {
  auto* owner = reinterpret_cast<HINSTANCE>(0x4000);
  // In WNDCLASSEXW order: size, style, procedure, class and window extra bytes, module, icon,
  // cursor, brush, menu as resource number 7, class name, small icon.
  WNDCLASSEXW record{sizeof(WNDCLASSEXW),
                     CS_GLOBALCLASS,
                     &Procedure,
                     0,
                     0,
                     owner,
                     nullptr,
                     nullptr,
                     nullptr,
                     MAKEINTRESOURCEW(7),
                     u"Kx2SharedClass",
                     reinterpret_cast<HICON>(0x55)};
  ATOM atom = RegisterClassExW(&record);
  ASSERT_NE(atom, 0);
  record.hInstance = reinterpret_cast<HINSTANCE>(0x5000);
  EXPECT_EQ(RegisterClassExW(&record), 0);  // a global class holds its name for every module
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASSEXW found{};
  found.cbSize = sizeof found;
  // A null module finds the global class, which reports the module that registered it and gives
  // back the small icon and numeric menu value unchanged.
  EXPECT_EQ(GetClassInfoExW(nullptr, u"Kx2SharedClass", &found), atom);
  EXPECT_EQ(found.hInstance, owner);
  EXPECT_EQ(found.hIconSm, reinterpret_cast<HICON>(0x55));
  EXPECT_EQ(found.lpszMenuName, MAKEINTRESOURCEW(7));
  // cbSize must be set on the output record; zero makes the lookup fail with
  // ERROR_INVALID_PARAMETER.
  found.cbSize = 0;
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"Kx2SharedClass", &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  struct Bad {
    const char* what;
    WNDCLASSEXW record;
  };
  // A name of 257 characters, which the registration refuses.
  std::u16string tooLong(257, u'n');
  // Each record is refused with ERROR_INVALID_PARAMETER: a null class name, a name too long,
  // cbClsExtra of -1, an atom never registered, and cbSize 12.
  const Bad bad[] = {
      {"no name",
       {sizeof(WNDCLASSEXW), 0, &Procedure, 0, 0, owner, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
      {"a name too long",
       {sizeof(WNDCLASSEXW), 0, &Procedure, 0, 0, owner, nullptr, nullptr, nullptr, nullptr, tooLong.c_str(), nullptr}},
      {"negative extra bytes",
       {sizeof(WNDCLASSEXW), 0, &Procedure, -1, 0, owner, nullptr, nullptr, nullptr, nullptr, u"Kx2Bad", nullptr}},
      {"an atom nobody made",
       {sizeof(WNDCLASSEXW), 0, &Procedure, 0, 0, owner, nullptr, nullptr, nullptr, nullptr, MAKEINTATOM(0xFEEE),
        nullptr}},
      {"a wrong record size", {12, 0, &Procedure, 0, 0, owner, nullptr, nullptr, nullptr, nullptr, u"Kx2Bad", nullptr}},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(RegisterClassExW(&b.record), 0) << b.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << b.what;
  }
  // The global class is removed through the module that registered it.
  EXPECT_TRUE(UnregisterClassW(u"Kx2SharedClass", owner));
}

TEST(ShellUser, NoWindowIsEverFound) {
  WNDCLASSW record{0, &Procedure, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"Kx2LonelyClass"};
  ASSERT_NE(RegisterClassW(&record), 0);
  // The last error is set to something else first, so the test sees FindWindowW clear it when the
  // class exists but has no window.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(FindWindowW(u"Kx2LonelyClass", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(FindWindowW(nullptr, u"Some Title"), nullptr);
  // An unregistered class name sets ERROR_CLASS_DOES_NOT_EXIST instead.
  EXPECT_EQ(FindWindowW(u"Kx2NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  char16_t name[16] = u"stale";
  // A made-up window handle gives 0 and ERROR_INVALID_WINDOW_HANDLE, and the buffer's "stale" text
  // is cleared.
  EXPECT_EQ(GetClassNameW(reinterpret_cast<HWND>(0x1234), name, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(name[0], 0);
  EXPECT_TRUE(UnregisterClassW(u"Kx2LonelyClass", nullptr));
}

class ShellPrinters : public ::testing::Test {
 protected:
  // The list is split at semicolons: the tests show "Plotter" opens despite the spaces around it,
  // the empty entry between ";;" names no printer, and names match without regard to case but
  // never by prefix.
  void SetUp() override { setenv("KX2_PRINTERS", "Office Laser; Plotter ;;Kept", 1); }
  void TearDown() override { unsetenv("KX2_PRINTERS"); }
  // The printer calls take LPWSTR, so string literals have their const cast away.
  static LPWSTR W(const char16_t* text) { return const_cast<LPWSTR>(text); }
};

TEST_F(ShellPrinters, NoPrinterListedMeansNone) {
  // With the variable removed no name opens, and the handle preset to 1 is reset to null.
  unsetenv("KX2_PRINTERS");
  HANDLE printer = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(W(u"Office Laser"), &printer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(printer, nullptr);
  // DocumentPropertiesW reports failure as -1 and sets the same error.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, W(u"Office Laser"), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(ShellPrinters, DocumentSettings) {
  HANDLE printer = nullptr;
  for (const char16_t* unknown : {u"", u"Office", u"Plotter2"}) {
    EXPECT_FALSE(OpenPrinterW(W(unknown), &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  }
  EXPECT_FALSE(OpenPrinterW(nullptr, &printer, nullptr));
  ASSERT_TRUE(OpenPrinterW(W(u"office laser"), &printer, nullptr));
  // Mode 0 with no buffers returns the size the caller must allocate: one DEVMODEW with no
  // driver-extra bytes.
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEW)));

  DEVMODEW mode{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &mode, nullptr, DM_OUT_BUFFER), IDOK);
  // The device name is spelled as listed in KX2_PRINTERS, not as passed to OpenPrinterW.
  EXPECT_EQ(std::u16string(mode.dmDeviceName), u"Office Laser");
  EXPECT_EQ(mode.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(mode.dmDriverExtra, 0);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(mode.dmCopies, 1);
  // Either A4 or Letter is accepted as the default paper.
  EXPECT_TRUE(mode.dmPaperSize == DMPAPER_A4 || mode.dmPaperSize == DMPAPER_LETTER);
  EXPECT_TRUE(mode.dmFields & DM_ORIENTATION);

  // Changes come back in the output but stay off the handle unless kept.
  DEVMODEW change = mode;
  // Only fields flagged in dmFields are taken from the input record.
  change.dmFields = DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE;
  change.dmOrientation = DMORIENT_LANDSCAPE;
  change.dmCopies = 3;
  change.dmPaperSize = DMPAPER_A3;
  DEVMODEW out{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, &change, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 3);
  // The form name is derived from the paper size given.
  EXPECT_EQ(std::u16string(out.dmFormName), u"A3");
  // Without DM_IN_BUFFER the query returns portrait again, so the earlier change was not stored on
  // the handle; DM_IN_PROMPT still yields IDOK.
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_OUT_BUFFER | DM_IN_PROMPT), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);

  struct Bad {
    const char* what;
    DWORD field;
    void (*spoil)(DEVMODEW*);
  };
  // Each row flags one field and spoils it: an orientation outside the known values, zero copies,
  // a dmSize of 40, or a dmSize ending two bytes into dmFormName so the flagged form name does not
  // fit.
  const Bad bad[] = {
      {"orientation 7", DM_ORIENTATION, [](DEVMODEW* m) { m->dmOrientation = 7; }},
      {"no copies", DM_COPIES, [](DEVMODEW* m) { m->dmCopies = 0; }},
      {"a record too short", DM_COPIES, [](DEVMODEW* m) { m->dmSize = 40; }},
      {"a form name past the record", DM_FORMNAME, [](DEVMODEW* m) { m->dmSize = offsetof(DEVMODEW, dmFormName) + 2; }},
  };
  for (const Bad& b : bad) {
    DEVMODEW wrong = mode;
    wrong.dmFields = b.field;
    b.spoil(&wrong);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, &wrong, DM_IN_BUFFER | DM_OUT_BUFFER), -1) << b.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << b.what;
  }
  // Asking for output without an output record fails with -1.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, DM_OUT_BUFFER), -1);

  EXPECT_TRUE(ClosePrinter(printer));
  // A second close of the same handle fails, and the closed handle no longer answers queries.
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_OUT_BUFFER), -1);
  // An event is a real handle of another kind, and ClosePrinter must refuse it.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ClosePrinter(event));  // not a printer
  CloseHandle(event);
}

TEST_F(ShellPrinters, KeptSettingsAndOpeningDefaults) {
  DEVMODEW change{};
  change.dmSize = sizeof change;
  change.dmFields = DM_COPIES | DM_COLOR;
  change.dmCopies = 2;
  change.dmColor = DMCOLOR_MONOCHROME;
  // No data type, the change as starting settings, no access mask; opening applies copies 2 and
  // monochrome to the handle.
  PRINTER_DEFAULTSW defaults{nullptr, &change, 0};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(W(u"Plotter"), &printer, &defaults));
  DEVMODEW out{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmCopies, 2);
  EXPECT_EQ(out.dmColor, DMCOLOR_MONOCHROME);
  ClosePrinter(printer);

  // DM_OUT_DEFAULT keeps the settings for the printer; a null handle names it by name.
  change.dmFields = DM_ORIENTATION;
  change.dmOrientation = DMORIENT_LANDSCAPE;
  // The printer is named in other capitals than listed; the kept settings still show up after a
  // fresh open of "Kept".
  ASSERT_EQ(DocumentPropertiesW(nullptr, nullptr, W(u"KEPT"), nullptr, &change, DM_IN_BUFFER | DM_OUT_DEFAULT), IDOK);
  ASSERT_TRUE(OpenPrinterW(W(u"Kept"), &printer, nullptr));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  ClosePrinter(printer);
}

TEST(ShellMetafile, ThereIsNoMetafileToCopy) {
  SetLastError(0);
  // No metafile is ever made, so a made-up handle gives null with ERROR_INVALID_HANDLE, and null
  // arguments give null.
  EXPECT_EQ(CopyMetaFileW(reinterpret_cast<HMETAFILE>(0x1234), u"C:\\copy.wmf"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CopyMetaFileW(nullptr, nullptr), nullptr);
}

}  // namespace

}  // namespace shellx_user_test
