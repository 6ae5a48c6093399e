// The help viewer: F1 shows the topic on top of the help-topic stack from ZENTAR.HLP.
#pragma once

#include <cstdint>

namespace zentar {

struct Ui;

// Shows the topmost help topic. Returns F1 (59) when the caller should receive the F1 key
// itself (no topic, an error, or F1 pressed in the help window), otherwise the key that
// closed the window. A topic whose marker line names another after ">" ("~570 >571") goes on
// there with PgDn; PgUp goes back to the topic shown before.
uint8_t ShowHelp(Ui& ui);

// Makes F1 show help through ShowHelp.
void EnableHelpKey(Ui& ui);

}  // namespace zentar
