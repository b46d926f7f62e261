// Showing the item dialog: its window on the calling thread, the modal loop, and the user's
// steps from the script, each firing the events the dialog fires for it.
#include "ItemDialog.h"
#include "ItemDialogWindow.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/IdleHandler.h"
#include "kx2/Utf.h"
#include "win/user.h"

namespace kx2::shell {
namespace {

// A sink's answer that lets the dialog go on: S_OK, or a sink that does not handle the event.
bool Accepts(HRESULT hr) { return hr == S_OK || hr == E_NOTIMPL; }

// A second unit of ':' ("C:name" too) or a leading slash or backslash counts as absolute; any
// other name is joined to the shown folder.
bool IsAbsolute(std::u16string_view path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

// The extension of the first pattern of a file type ("*.txt;*.text" gives "txt"); empty for
// a wildcard extension.
std::u16string ExtensionOfPattern(std::u16string_view pattern) {
  pattern = pattern.substr(0, pattern.find(u';'));
  size_t dot = pattern.rfind(u'.');
  // A pattern without a dot, such as "README", gives no extension; "*.*" gives "*", which the
  // wildcard check below turns into none.
  if (dot == std::u16string_view::npos) return {};
  std::u16string_view ext = pattern.substr(dot + 1);
  if (ext.empty() || ext.find_first_of(u"*?") != std::u16string_view::npos) return {};
  return std::u16string(ext);
}

// Whether the name matches a wildcard pattern ("*" any run, "?" one unit), case-insensitive.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  // starP remembers the last '*' and starN the name position it began absorbing; on a mismatch the
  // star takes one more unit and matching resumes after it. "*.txt" against "a.b.txt" first fails
  // at ".b.", then the star absorbs "a.b" and ".txt" matches.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || FoldLower16(pattern[p]) == FoldLower16(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Only spaces are trimmed, from both ends of each pattern.
std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool ItemDialog::MatchesChosenType(std::u16string_view name) const {
  // typeIndex_ is 1-based; zero or an index past the types shows every file.
  if (typeIndex_ < 1 || typeIndex_ > types_.size()) return true;
  std::u16string_view patterns = types_[typeIndex_ - 1].second;
  for (;;) {
    const size_t cut = patterns.find(u';');
    const std::u16string_view pattern = Trimmed(patterns.substr(0, cut));
    // "*.*" names every file, also one without a dot, as in the system's dialog.
    if (pattern == u"*.*" || (!pattern.empty() && MatchesPattern(pattern, name))) return true;
    // The last pattern has no ';' after it; when it fails, no pattern matched.
    if (cut == std::u16string_view::npos) return false;
    patterns.remove_prefix(cut + 1);
  }
}

void ItemDialog::KeepShownEntries(std::vector<FolderEntry>* entries) const {
  // Folders always stay listed so the user can still navigate; only files are filtered by type.
  std::erase_if(*entries, [this](const FolderEntry& e) { return !e.folder && !MatchesChosenType(e.name); });
}

HRESULT ItemDialog::Show(HWND owner) {
  return GuardCom([&]() -> HRESULT {
    // A second Show while the window exists is refused, since the showing state is single.
    if (hwnd_) return E_UNEXPECTED;
    // A result from an earlier showing is dropped, so GetResult answers only for this one.
    result_.reset();
    resultFinal_ = false;
    std::optional<FileDialogScript> script = TakeFileDialogScript();
    if (!script) {
      // No user to play: the dialog answers as one who cancels at once, and never waits.
      ReportFileDialogScriptEnd(0, {});
      return kDialogCancelled;
    }
    return RunModal(owner, *script);
  });
}

std::u16string ItemDialog::StartFolder() const {
  // folder_ is tried before defaultFolder_; the first that names an existing folder wins, and
  // otherwise the current directory is used.
  for (IShellItem* item : {folder_.get(), defaultFolder_.get()}) {
    std::u16string path = PathOfItem(item);
    if (!path.empty() && IsExistingFolder(path)) return path;
  }
  return FullPathOf(u".");
}

std::u16string ItemDialog::PathInFolder(const std::u16string& name) const {
  return FullPathOf(IsAbsolute(name) ? name : JoinPath(shownFolder_, name));
}

std::u16string ItemDialog::WithDefaultExtension(const std::u16string& path) const {
  if (defaultExtension_.empty()) return path;
  size_t nameStart = path.find_last_of(u"\\/");
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  // The dot search starts at the leaf, so "C:\a.b\notes" still gets an extension; with default
  // "txt" and a chosen type "*.md" it becomes "C:\a.b\notes.md".
  if (path.find(u'.', nameStart) != std::u16string::npos) return path;
  // The chosen file type's own extension wins over the default one, as in the system's dialog.
  std::u16string ext;
  if (typeIndex_ >= 1 && typeIndex_ <= types_.size()) ext = ExtensionOfPattern(types_[typeIndex_ - 1].second);
  return path + u"." + (ext.empty() ? defaultExtension_ : ext);
}

HRESULT ItemDialog::RunModal(HWND owner, const FileDialogScript& script) {
  // When types are set but none was chosen, the first type is chosen, as the listing is filtered
  // by it.
  if (typeIndex_ == 0 && !types_.empty()) typeIndex_ = 1;
  shownFolder_ = StartFolder();
  // A folder that cannot be listed is shown empty rather than failing Show.
  if (!ListFolder(shownFolder_, &listing_)) listing_.clear();
  KeepShownEntries(&listing_);
  selected_ = -1;
  closing_ = false;
  // Until a step or the window says otherwise, ending the dialog means cancel.
  closeResult_ = kDialogCancelled;

  hwnd_ = CreateItemDialogWindow(owner, ItemDialogTexts{title_, nameLabel_, okLabel_}, this);
  // GetLastError may be zero after a failed creation, so a fixed error code stands in for it.
  if (!hwnd_) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE);
  // The owner is disabled for the showing and re-enabled afterwards only if it was enabled before.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowFileName();
  // The loop below reads the mouse for the dialog: whoever was tracking it lets go now.
  if (GetCapture()) ReleaseCapture();
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);

  int badLine = 0;
  std::string why;
  HRESULT hr = kDialogCancelled;
  auto pump = [&] {
    MSG msg;
    // Every queued message is drained before the next step, so each step sees the window in a
    // settled state.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The thread is quitting: the dialog ends and the quit goes on to the outer loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        closing_ = true;
        closeResult_ = kDialogCancelled;
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  size_t next = 0;
  for (;;) {
    pump();
    // The idle handler runs only while the dialog stays open, and a second pump delivers what it
    // posted.
    if (!closing_) {
      Kx2RunIdleHandler();
      pump();
    }
    // A default-button press is handled before the next script step and may close the dialog.
    if (okFromWindow_ && !closing_ && IsWindow(hwnd_)) {
      // The default button: the user's own step, between the script's.
      okFromWindow_ = false;
      if (Confirm(&why) == StepEnd::kClosed) {
        hr = closeResult_;
        break;
      }
      continue;
    }
    // A window destroyed without a close request counts as a cancel.
    if (closing_ || !IsWindow(hwnd_)) {
      hr = closing_ ? closeResult_ : kDialogCancelled;
      break;
    }
    // The script ran out with the dialog still open: the script's own bad line and reason are
    // reported, and Show answers cancelled.
    if (next >= script.steps.size()) {
      badLine = script.badLine;
      why = script.why;
      break;
    }
    const FileDialogStep& step = script.steps[next++];
    StepEnd end = Play(step, &why);
    if (end == StepEnd::kBad) {
      badLine = step.line;
      break;
    }
    if (end == StepEnd::kClosed) {
      hr = closeResult_;
      break;
    }
  }

  // The name box is read before the window is destroyed, so GetFileName later answers what was
  // typed.
  ReadFileName();
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  DestroyItemDialogWindow(hwnd_);
  hwnd_ = nullptr;
  listing_.clear();
  selected_ = -1;
  // The folder shown last is where the next showing starts.
  if (!shownFolder_.empty()) folder_ = MakeShellItem(shownFolder_);
  ReportFileDialogScriptEnd(badLine, why);
  // The result survives only an S_OK that came with an item; any other end drops it.
  resultFinal_ = hr == S_OK && result_;
  if (!resultFinal_) result_.reset();
  return hr;
}

ItemDialog::StepEnd ItemDialog::Play(const FileDialogStep& step, std::string* why) {
  using K = FileDialogStep::Kind;
  StepEnd end = StepEnd::kGoOn;
  switch (step.kind) {
    case K::kFolder:
      end = GoToFolder(FullPathOf(step.text), why);
      break;
    case K::kSelect:
      end = Select(step.text, why);
      break;
    case K::kType:
      end = ChooseType(step.number, why);
      break;
    case K::kChoice:
      end = Choose(step.number, why);
      break;
    case K::kName:
      // Typing a name fires no events; it only fills the name box.
      fileName_ = step.text;
      ShowFileName();
      break;
    case K::kOk:
      end = Confirm(why);
      break;
    case K::kCancel:
      closing_ = true;
      closeResult_ = kDialogCancelled;
      break;
  }
  // A step that went on but led a sink to close the dialog, for example through Close, reports the
  // close.
  if (end == StepEnd::kGoOn && closing_) return StepEnd::kClosed;
  return end;
}

ItemDialog::StepEnd ItemDialog::GoToFolder(const std::u16string& path, std::string* why) {
  if (path.empty() || !IsExistingFolder(path)) {
    *why = "no folder \"" + Utf16ToUtf8(path) + "\"";
    return StepEnd::kBad;
  }
  Ref<IShellItem> item = MakeShellItem(path);
  for (const Sink& sink : SinksNow()) {
    // The first sink that refuses ends the step as a success with the folder unchanged, and later
    // sinks are not asked; SinksNow iterates a copy, so a sink may Unadvise during its callback.
    if (!Accepts(sink.events->OnFolderChanging(Self(), item.get()))) return StepEnd::kGoOn;  // refused
  }
  std::vector<FolderEntry> entries;
  // OnFolderChanging has already been fired when a listing failure is reported.
  if (!ListFolder(path, &entries)) {
    *why = "cannot list \"" + Utf16ToUtf8(path) + "\"";
    return StepEnd::kBad;
  }
  shownFolder_ = path;
  KeepShownEntries(&entries);
  listing_ = std::move(entries);
  // The selection is always cleared, but the selection event fires only if there was one to lose.
  bool hadSelection = selected_ >= 0;
  selected_ = -1;
  for (const Sink& sink : SinksNow()) sink.events->OnFolderChange(Self());
  if (hadSelection) FireSelectionChange();
  return StepEnd::kGoOn;
}

ItemDialog::StepEnd ItemDialog::Select(const std::u16string& name, std::string* why) {
  for (size_t i = 0; i < listing_.size(); ++i) {
    // Names are compared case-insensitively; a selected file fills the name box, a selected folder
    // does not.
    if (!EqualsI16(listing_[i].name, name)) continue;
    selected_ = static_cast<int>(i);
    if (!listing_[i].folder) {
      fileName_ = listing_[i].name;
      ShowFileName();
    }
    FireSelectionChange();
    return StepEnd::kGoOn;
  }
  // The full, unfiltered listing tells a name hidden by the file type apart from one that is
  // absent, for the reported reason.
  std::vector<FolderEntry> everything;
  if (ListFolder(shownFolder_, &everything))
    for (const FolderEntry& e : everything)
      if (EqualsI16(e.name, name)) {
        *why = "\"" + Utf16ToUtf8(name) + "\" is not of the chosen file type";
        return StepEnd::kBad;
      }
  *why = "no \"" + Utf16ToUtf8(name) + "\" in the folder";
  return StepEnd::kBad;
}

ItemDialog::StepEnd ItemDialog::ChooseType(UINT index, std::string* why) {
  // Indices are 1-based, as in SetFileTypeIndex.
  if (index < 1 || index > types_.size()) {
    *why = "no file type " + std::to_string(index);
    return StepEnd::kBad;
  }
  typeIndex_ = index;
  // The folder is listed again for the type: a selected file of another type is let go.
  const std::u16string selectedName = selected_ >= 0 ? listing_[static_cast<size_t>(selected_)].name : u"";
  std::vector<FolderEntry> entries;
  // If the folder cannot be listed again, the old listing stays.
  if (ListFolder(shownFolder_, &entries)) {
    KeepShownEntries(&entries);
    listing_ = std::move(entries);
  }
  selected_ = -1;
  // The exact-case name is searched again in the new listing; the selection is kept only if the
  // file is still of the type.
  for (size_t i = 0; i < listing_.size() && !selectedName.empty(); ++i)
    if (listing_[i].name == selectedName) selected_ = static_cast<int>(i);
  for (const Sink& sink : SinksNow()) sink.events->OnTypeChange(Self());
  // The selection event fires only when the type change lost the selection.
  if (!selectedName.empty() && selected_ < 0) FireSelectionChange();
  return StepEnd::kGoOn;
}

void ItemDialog::FireSelectionChange() {
  for (const Sink& sink : SinksNow()) sink.events->OnSelectionChange(Self());
}

ItemDialog::StepEnd ItemDialog::Choose(DWORD item, std::string* why) {
  DWORD control = 0;
  if (!controls_.ChooseItem(item, &control)) {
    *why = controls_.ItemGreyed(item) ? "the choice " + std::to_string(item) + " is disabled"
                                      : "no item " + std::to_string(item) + " to choose";
    return StepEnd::kBad;
  }
  auto* customize = static_cast<IFileDialogCustomize*>(this);
  for (const Sink& sink : SinksNow()) {
    Ref<IFileDialogControlEvents> controlEvents;
    // Only sinks that also answer IFileDialogControlEvents are told of the choice.
    if (SUCCEEDED(sink.events->QueryInterface(IID_IFileDialogControlEvents, controlEvents.put_void())) && controlEvents)
      controlEvents->OnItemSelected(customize, control, item);
  }
  return StepEnd::kGoOn;
}

void ItemDialog::ShowFileName() {
  if (HWND box = NameBoxOf(hwnd_)) SetWindowTextW(box, fileName_.c_str());
}

void ItemDialog::ReadFileName() {
  HWND box = NameBoxOf(hwnd_);
  if (!box) return;
  // One extra unit leaves room for the terminator; the string is then cut to the count actually
  // copied.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(box)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
  fileName_ = std::move(text);
}

ItemDialog::StepEnd ItemDialog::Confirm(std::string*) {
  ReadFileName();
  std::u16string name = fileName_;
  if (name.empty()) {
    // Nothing typed: a selected folder is opened, otherwise the button does nothing.
    if (selected_ >= 0 && listing_[selected_].folder) {
      std::string ignored;
      GoToFolder(JoinPath(shownFolder_, listing_[selected_].name), &ignored);
    }
    return StepEnd::kGoOn;
  }
  std::u16string path = PathInFolder(name);
  if (path.empty()) return StepEnd::kGoOn;
  // A typed folder name is opened like a navigation, and the name box is emptied.
  if (IsExistingFolder(path)) {
    fileName_.clear();
    ShowFileName();
    std::string ignored;
    GoToFolder(path, &ignored);
    return StepEnd::kGoOn;
  }
  // The default extension is added only when the typed path does not exist as typed, so an
  // existing "notes" is kept as is.
  if (!IsExisting(path)) path = WithDefaultExtension(path);
  bool exists = IsExisting(path);
  // What the system's dialog would refuse with a message keeps it open here.
  if ((options_ & FOS_FILEMUSTEXIST) && !exists) return StepEnd::kGoOn;
  std::u16string parent = ContainingFolder(path);
  // The parent check applies only when the path has a parent.
  if ((options_ & FOS_PATHMUSTEXIST) && !parent.empty() && !IsExistingFolder(parent)) return StepEnd::kGoOn;
  Ref<IShellItem> item = MakeShellItem(path);
  if (save_ && exists && (options_ & FOS_OVERWRITEPROMPT)) {
    for (const Sink& sink : SinksNow()) {
      FDE_OVERWRITE_RESPONSE response = FDEOR_DEFAULT;
      HRESULT hr = sink.events->OnOverwrite(Self(), item.get(), &response);
      // Any sink answering FDEOR_REFUSE keeps the dialog open without a result.
      if (SUCCEEDED(hr) && response == FDEOR_REFUSE) return StepEnd::kGoOn;
    }
  }
  // result_ is set before OnFileOk, so a sink's GetResult inside the callback sees the item;
  // inFileOk_ marks that window.
  result_ = item;
  inFileOk_ = true;
  bool accepted = true;
  for (const Sink& sink : SinksNow()) {
    if (!Accepts(sink.events->OnFileOk(Self()))) {
      accepted = false;
      break;
    }
  }
  inFileOk_ = false;
  // A sink that closed the dialog during OnFileOk decides the outcome through the result it passed
  // to Close.
  if (closing_) return StepEnd::kClosed;
  if (!accepted) {
    // A refusal drops the pending item and keeps the dialog open for another try.
    result_.reset();
    return StepEnd::kGoOn;
  }
  closing_ = true;
  closeResult_ = S_OK;
  return StepEnd::kClosed;
}

}  // namespace kx2::shell
