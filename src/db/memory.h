// What happens when memory runs out: price series are given back (written first when
// changed), and when that is not enough the program ends in an orderly way.
#pragma once

#include <functional>

#include "db/database.h"

namespace zentar {

struct MemoryShortage {
  Database* db = nullptr;
  // Shows why the program ends (interactive) or logs it (batch); must not return normally
  // in an interactive run.
  std::function<void()> out_of_memory;
  bool active = false;
};

// Makes the handler the one the memory manager calls when an allocation fails.
void InstallMemoryShortageHandler(MemoryShortage* state);
// One attempt to make room: true when series were released (the allocation is tried again).
bool ReleaseMemory(MemoryShortage& state);

}  // namespace zentar
