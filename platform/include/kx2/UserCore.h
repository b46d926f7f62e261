// What the system window procedures (libKx2User32.so) need of the window core beyond the
// Win32 calls: the text a window keeps for DefWindowProcW's WM_SETTEXT and WM_GETTEXT.
#pragma once

#include "win/types.h"

// Stores the window's text without sending anything (raises EVENT_OBJECT_NAMECHANGE).
KX2_EXPORT BOOL Kx2WindowKeepText(HWND hWnd, LPCWSTR text);
// The length of the kept text.
KX2_EXPORT int Kx2WindowTextLength(HWND hWnd);
// The thread's WH_CBT hooks for a code; non-zero: a hook refused the operation.
KX2_EXPORT LRESULT Kx2CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);
// The keyboard menu took the Alt press the thread holds (Alt with a character asked for
// it): until Alt is released, key-ups arrive as WM_KEYUP.
KX2_EXPORT void Kx2MenuTookAlt();
// The system window procedures' library is being unmapped: every address the window core
// keeps into it is looked up again before its next use.
KX2_EXPORT void Kx2SystemProceduresUnloading();
