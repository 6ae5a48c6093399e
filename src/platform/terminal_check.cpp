// Whether the terminal named by TERM can show the program. Apart from terminal.cpp because
// <term.h> defines macros (lines, columns ...) that would clash with names there.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/terminal.h"

// last: the macros of <term.h> would change names in the headers above
#include <curses.h>
#include <term.h>

namespace zentar {

std::string TerminalProblem() {
  constexpr const char* kNeed = "ZENTAR braucht ein Terminal mit Cursorsteuerung, z. B. xterm.";
  const char* term = std::getenv("TERM");
  if (!term || !*term) return std::string("TERM ist nicht gesetzt. ") + kNeed;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return "Das Terminal ist unbekannt (TERM=" + std::string(term) + "). " + kNeed;
  const char* cup = tigetstr("cup");
  bool moves_cursor = cup && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!moves_cursor)
    return "Dieses Terminal kann den Cursor nicht setzen (TERM=" + std::string(term) + "). " +
           kNeed;
  return {};
}

}  // namespace zentar
