// The host's side of the file dialog: the engine's table of states and folders, the host's
// menu 10003, and vantorel file-dialog run as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <kx2/Ref.h>
#include <kx2test/TempFiles.h>
#include <kx2test/VantorelRun.h>
#include <vantorel/host_engine.h>
#include <vantorel/object_census.h>
#include <win/afx.h>
#include <win/menu.h>
#include <win/resource.h>

namespace host_file_dialog_test {

namespace {

TEST(HostEngine, GivesTheFolderOfAStateAndNothingOnceReleased) {
  const size_t before = vantorel::TakeCensus().liveObjects;
  {
    kx2::Ref<IVtlEngine> engine(vantorel::CreateHostEngine());
    ASSERT_TRUE(engine);
    EXPECT_EQ(vantorel::TakeCensus().liveObjects, before + 2);  // the engine and its folders
    IVtlEngineFolders* folders = engine->GetFolders();
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(vantorel::SetEngineStateFolder(engine.get(), static_cast<StateID>(3), u"C:\\Maps"));
    std::u16string folder = u"left over";
    folders->GetStateFolder(static_cast<StateID>(3), folder);
    EXPECT_EQ(folder, u"C:\\Maps");
    folders->GetStateFolder(kStateDefault, folder);
    EXPECT_EQ(folder, u"");
    EXPECT_EQ(engine->NotImplementedSlot03(), E_NOTIMPL);
    EXPECT_EQ(folders->NotImplementedSlot15(), E_NOTIMPL);
  }
  EXPECT_EQ(vantorel::TakeCensus().liveObjects, before);
}

TEST(HostEngine, TheHostsResourcesLabelTheOpenChoices) {
  const HINSTANCE previous = vantorel::UseHostResources();
  HINSTANCE holder = AfxFindResourceHandle(MAKEINTRESOURCEW(10003), RT_MENU);
  HMENU menu = holder ? LoadMenuW(holder, MAKEINTRESOURCEW(10003)) : nullptr;
  ASSERT_NE(menu, nullptr);
  for (UINT command : {1u, 10001u, 10002u}) {
    WCHAR label[260] = {};
    EXPECT_GT(GetMenuStringW(menu, command, label, 260, MF_BYCOMMAND), 0) << command;
  }
  DestroyMenu(menu);
  AfxSetResourceHandle(previous);
}

TEST(VantorelFileDialog, PrintsTheChosenPathFormatExtensionAndOpenType) {
  kx2test::TempFolder folder("vantorel-file-dialog");
  std::ofstream(folder.File("plan.map")) << "m";
  std::ofstream(folder.File("notes.xmind")) << "x";
  std::filesystem::create_directory(folder.path / "old");
  const std::string types = " --filter Maps '*.map' MAP map --filter XMind '*.xmind' XMIND xmind";
  const std::string state = " --state 5 '" + folder.path.string() + "'";
  const std::string win =
      kx2test::RunVantorelIn(folder.path.string(), "file-dialog --choices" + types + state +
                                                       " --script 'type 2;select notes.xmind;choice 10001;ok'");
  // The person's own path, not the Windows form the dialog holds it in.
  EXPECT_EQ(win, "path " + folder.File("notes.xmind") + "\nformat XMIND\nextension xmind\nopen type 1\nexit 0\n");
  // A folder selected greys the choices: choosing one then is a bad step, said as such.
  EXPECT_EQ(kx2test::RunVantorelIn(folder.path.string(),
                                   "file-dialog --choices" + state + " --script 'select old;choice 10002;ok'"),
            "file dialog script: line 2: the choice 10002 is disabled; the dialog answers Cancel\nexit 1\n");
  // With only XMind maps offered, the FreeMind map is not listed: selecting it is a bad step.
  EXPECT_EQ(kx2test::RunVantorelIn(folder.path.string(), "file-dialog --filter XMind '*.xmind' XMIND xmind" + state +
                                                             " --script 'select plan.map;ok'"),
            "file dialog script: line 1: \"plan.map\" is not of the chosen file type; the dialog answers "
            "Cancel\nexit 1\n");
  EXPECT_EQ(kx2test::RunVantorelIn(folder.path.string(), "file-dialog --save"), "cancelled\nexit 0\n");
  // Mistakes say what was wrong.
  const std::string state_x = kx2test::RunVantorelIn(folder.path.string(), "file-dialog --state x y");
  EXPECT_EQ(state_x.rfind("vantorel file-dialog: --state takes a number", 0), 0u) << state_x;
  EXPECT_NE(state_x.find("exit 2"), std::string::npos) << state_x;
  const std::string bogus = kx2test::RunVantorelIn(folder.path.string(), "file-dialog --bogus");
  EXPECT_EQ(bogus.rfind("vantorel file-dialog: no option --bogus", 0), 0u) << bogus;
}

}  // namespace

}  // namespace host_file_dialog_test
