// The point a mouse message carries in its lParam: signed, so that a point left of or above
// the window (a captured drag) stays negative.
#pragma once

#include <win/types.h>
#include <win/user_message.h>

inline POINT PointOfLParam(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
