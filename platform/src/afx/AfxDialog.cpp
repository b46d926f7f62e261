// CDialog over the dialog manager of libKx2User32.so, which this library reaches by name
// (it never links that library).
#include <win/afx.h>

#include "AfxHook.h"
#include "module/SystemExport.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

// Looks up the export of that name in user32.dll and casts it to the caller's function-pointer
// type; every caller tests the pointer and fails or does nothing when it is null.
template <class Fn>
Fn UserEntry(const char* name) {
  return reinterpret_cast<Fn>(kx2::module::SystemExport(u"user32.dll", name));
}
// The pointer type comes from the header's declaration of the same function, so the signature
// stays in step with it: KX2_USER_CALL(EndDialog) asks for "EndDialog" typed as
// decltype(&::EndDialog).
#define KX2_USER_CALL(function) UserEntry<decltype(&::function)>(#function)

// Null unless the handle has a permanent CWnd that is a CDialog or a class derived from it.
CDialog* DialogOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  return wnd && wnd->IsKindOf(RUNTIME_CLASS(CDialog)) ? static_cast<CDialog*>(wnd) : nullptr;
}

HWND HandleOf(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT idTemplate, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(idTemplate)), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // A modeless dialog still up goes with its object.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// The owner is the explicit parent, else the active window, lifted to its top-level root; with
// neither, the dialog gets no owner.
HWND CDialog::PreModal() const {
  HWND parent = HandleOf(m_pParentWnd);
  if (!parent) parent = ::GetActiveWindow();
  return parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
}

// Only the pointer is kept, so the template must outlive the DoModal call that uses it; a null
// template returns FALSE.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
  return dialogTemplate != nullptr;
}

// Returns -1 when a window already exists, when there is no template, or when the entry is
// missing; an indirect template wins over a template name.
INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;  // already running
  HWND owner = PreModal();
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  INT_PTR result = -1;
  // A failed run leaves -1 here rather than the result of an earlier run.
  m_nModalResult = -1;
  if (m_lpDialogTemplate) {
    auto run = KX2_USER_CALL(DialogBoxIndirectParamW);
    if (!run) return -1;
    kx2::afx::CreationHook hook(this);
    // The dialog manager runs the whole modal loop inside this call, so it returns only once the
    // dialog has ended.
    result = run(AfxGetResourceHandle(), m_lpDialogTemplate, owner, &AfxDlgProc, self);
  } else if (m_lpszTemplateName) {
    auto run = KX2_USER_CALL(DialogBoxParamW);
    if (!run) return -1;
    // A named template is looked up in whichever module holds that RT_DIALOG resource, while an
    // indirect one uses the current resource handle.
    HINSTANCE instance = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    kx2::afx::CreationHook hook(this);
    result = run(instance, m_lpszTemplateName, owner, &AfxDlgProc, self);
  } else {
    return -1;
  }
  // The loop destroyed the window; an object whose window never came lets go of nothing.
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  if (result != -1) m_nModalResult = static_cast<int>(result);
  return result;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
  auto create = KX2_USER_CALL(CreateDialogIndirectParamW);
  // The new window is owned by the parent's own handle; unlike DoModal, it is not lifted to the
  // root.
  if (!create || !dialogTemplate || m_hWnd) return FALSE;
  m_pParentWnd = parent;
  kx2::afx::CreationHook hook(this);
  HWND hwnd =
      create(AfxGetResourceHandle(), dialogTemplate, HandleOf(parent), &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  auto create = KX2_USER_CALL(CreateDialogParamW);
  if (!create || !templateName || m_hWnd) return FALSE;
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
  HINSTANCE instance = AfxFindResourceHandle(templateName, RT_DIALOG);
  kx2::afx::CreationHook hook(this);
  HWND hwnd = create(instance, templateName, HandleOf(parent), &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) { return Create(MAKEINTRESOURCEW(idTemplate), parent); }

// TRUE lets the dialog manager give focus to the first control; AfxDlgProc returns this value for
// WM_INITDIALOG.
BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The result is recorded even without a window; for a modal dialog, DoModal later takes the value
// the loop returns.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (auto end = KX2_USER_CALL(EndDialog); end && m_hWnd) end(m_hWnd, result);
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// lParam 1 makes wParam a control handle rather than a direction; a null control sends nothing.
void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}
void CDialog::SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT rect) const {
  if (auto map = KX2_USER_CALL(MapDialogRect)) map(m_hWnd, rect);
}

void CDialog::SetDlgItemText(int id, LPCWSTR text) {
  if (HWND item = ::GetDlgItem(m_hWnd, id)) ::SetWindowTextW(item, text);
}
int CDialog::GetDlgItemText(int id, LPWSTR buffer, int max) const {
  auto get = KX2_USER_CALL(GetDlgItemTextW);
  return get ? static_cast<int>(get(m_hWnd, id, buffer, max)) : 0;
}
void CDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  if (auto set = KX2_USER_CALL(SetDlgItemInt)) set(m_hWnd, id, value, isSigned);
}
UINT CDialog::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  auto get = KX2_USER_CALL(GetDlgItemInt);
  if (!get) {
    if (translated) *translated = FALSE;
    return 0;
  }
  return get(m_hWnd, id, translated, isSigned);
}
void CDialog::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check, 0); }
UINT CDialog::IsDlgButtonChecked(int id) const { return static_cast<UINT>(SendDlgItemMessage(id, BM_GETCHECK)); }
// A missing control yields 0, so IsDlgButtonChecked reports it as unchecked.
LRESULT CDialog::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  return item ? ::SendMessageW(item, message, wParam, lParam) : 0;
}

// Only WM_INITDIALOG is answered; every other message returns FALSE, and a window with no CDialog
// object returns TRUE.
INT_PTR AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* dialog = DialogOf(hwnd);
  return dialog ? dialog->OnInitDialog() : TRUE;
}
