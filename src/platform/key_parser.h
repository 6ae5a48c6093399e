// Turns the bytes a terminal sends into PC key events: a pure parser with no terminal behind it.
// An unfinished sequence is left unconsumed until more bytes come or the caller says none will;
// an unknown sequence is swallowed whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input.h"

namespace zentar {

struct ParseResult {
  std::size_t consumed = 0;  // 0: the bytes are the start of a sequence; wait for more
  bool has_event = false;
  InputEvent event;
};

struct TerminalInputParser {
  uint8_t held_buttons = 0;  // mouse buttons down, from press and release reports
  bool in_paste = false;     // between the terminal's paste markers ESC [200~ and ESC [201~

  // more_may_follow: the input did not pause after these bytes, so an unfinished sequence may
  // still be completed. Without it a lone ESC is the Esc key.
  ParseResult Parse(std::string_view bytes, bool more_may_follow);

 private:
  ParseResult ParsePasted(std::string_view bytes, bool more_may_follow);
  ParseResult ParseEscape(std::string_view bytes, bool more_may_follow);
  ParseResult ParseCsi(std::string_view bytes, bool more_may_follow);
  ParseResult ModifiedKey(std::size_t consumed, int key_code, int mods);
  ParseResult MouseEvent(std::size_t consumed, int code, int col, int row, bool release);
};

}  // namespace zentar
