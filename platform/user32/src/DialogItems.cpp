// The helpers that reach a dialog's control by its id.
#include <algorithm>
#include <string>

#include "DialogState.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"

namespace {

// Decimal digits between optional spaces; a sign only when signed. False for anything
// else or a value out of range.
bool ParseInteger(const std::u16string& text, bool isSigned, UINT* value) {
  // Leading spaces are skipped before any sign or digit.
  size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  bool negative = false;
  // A sign is read only when signed, so unsigned "-5" stops at the '-' and fails for having no
  // digits.
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+') && isSigned) {
    negative = text[at] == u'-';
    ++at;
  }
  const size_t digitsStart = at;
  unsigned long long magnitude = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
    magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - u'0');
    // Checked after each digit, so the accumulator never grows past 32 bits plus one digit;
    // "4294967296" fails here.
    if (magnitude > 0xFFFFFFFFull) return false;
    ++at;
  }
  // Empty text, only spaces, or a lone sign gives no digits and fails.
  if (at == digitsStart) return false;
  while (at < text.size() && text[at] == u' ') ++at;
  // Anything after the trailing spaces fails the whole text, e.g. "12a".
  if (at != text.size()) return false;
  if (isSigned) {
    // The negative limit is one larger: "-2147483648" passes, "2147483648" fails.
    if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull) return false;
    // The value goes through INT to UINT, so "-1" comes back as 0xFFFFFFFF.
    const long long signedValue = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    *value = static_cast<UINT>(static_cast<INT>(signedValue));
  } else {
    *value = static_cast<UINT>(magnitude);
  }
  return true;
}

std::u16string ItemText(HWND item) {
  const int length = GetWindowTextLengthW(item);
  // One extra slot leaves room for the terminator GetWindowTextW writes; a negative length counts
  // as zero.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  // Trimmed to the count actually copied, dropping the terminator and any slack if the text shrank
  // meanwhile.
  text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

KX2_EXPORT BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
  });
}

KX2_EXPORT UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  if (kx2::RejectNotAPointer(lpString)) return 0;
  return kx2::Guard(UINT{0}, [&]() -> UINT {
    // The buffer is emptied first, so every failure below still leaves an empty string.
    if (lpString && cchMax > 0) lpString[0] = 0;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item || !lpString || cchMax <= 0) return 0;
    return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
  });
}

KX2_EXPORT BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
    const std::string digits =
        bSigned ? std::to_string(static_cast<INT>(uValue)) : std::to_string(static_cast<unsigned>(uValue));
    // The digits and '-' are ASCII, so widening each char is exact.
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
  });
}

KX2_EXPORT UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  return kx2::Guard(UINT{0}, [&]() -> UINT {
    if (kx2::RejectBadOptional(lpTranslated)) return 0;
    // Set FALSE first because a failed parse also returns 0, which only this flag tells apart from
    // a real zero.
    if (lpTranslated) *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    UINT value = 0;
    if (!item || !ParseInteger(ItemText(item), bSigned != FALSE, &value)) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return value;
  });
}

KX2_EXPORT BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return FALSE;
    // TRUE whatever the control does with the message, once it exists.
    SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
  });
}

KX2_EXPORT UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return kx2::Guard(UINT{0}, [&]() -> UINT {
    HWND item = GetDlgItem(hDlg, nIDButton);
    // 0 means both unchecked and no such control.
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
  });
}

KX2_EXPORT BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!IsWindow(hDlg)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Walks the dialog's controls rather than every id of the range, which may be wide.
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(c);
      // The range is inclusive; if the id to check lies outside it, every button in range is
      // unchecked.
      if (id < nIDFirstButton || id > nIDLastButton) continue;
      SendMessageW(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
  });
}

KX2_EXPORT LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(LRESULT{0}, [&]() -> LRESULT {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
  });
}
