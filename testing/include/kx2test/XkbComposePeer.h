// The outside peer of the keyboard-input benchmarks (the input bridge's and the platform's):
// libxkbcommon's compose state fed the same keys, whose table turns each run of five letters
// into the committed character; the result is read as UTF-8 and counted. Benchmark-only.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <string>

namespace kx2test {

struct XkbComposePeer {
  XkbComposePeer() {
    std::string rules;
    for (int start = 0; start < 26; ++start) {
      for (int k = 0; k < 5; ++k) rules += std::string("<") + static_cast<char>('A' + (start + k) % 26) + "> ";
      rules += ": \"\xE6\x84\x9B\"\n";
    }
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    table = xkb_compose_table_new_from_buffer(context, rules.data(), rules.size(), "C", XKB_COMPOSE_FORMAT_TEXT_V1,
                                              XKB_COMPOSE_COMPILE_NO_FLAGS);
    state = table ? xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS) : nullptr;
  }
  ~XkbComposePeer() {
    xkb_compose_state_unref(state);
    xkb_compose_table_unref(table);
    xkb_context_unref(context);
  }
  // Types the keys; returns the number of committed characters.
  size_t Type(int keys) {
    size_t committed = 0;
    char utf8[8];
    for (int i = 0; i < keys; ++i) {
      xkb_compose_state_feed(state, XKB_KEY_A + static_cast<xkb_keysym_t>(i % 26));
      if (xkb_compose_state_get_status(state) == XKB_COMPOSE_COMPOSED) {
        committed += xkb_compose_state_get_utf8(state, utf8, sizeof utf8) > 0;
        xkb_compose_state_reset(state);
      }
    }
    return committed;
  }
  xkb_context* context = nullptr;
  xkb_compose_table* table = nullptr;
  xkb_compose_state* state = nullptr;
};

}  // namespace kx2test
