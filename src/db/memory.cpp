#include "db/memory.h"

#include <new>

namespace zentar {

namespace {

MemoryShortage* g_shortage = nullptr;

void OnAllocationFailure() {
  if (!g_shortage || g_shortage->active) throw std::bad_alloc();
  if (ReleaseMemory(*g_shortage)) return;  // the allocation is tried again
  g_shortage->active = true;
  if (g_shortage->out_of_memory) g_shortage->out_of_memory();
  g_shortage->active = false;
  throw std::bad_alloc();  // a batch run: the allocation fails as a run-time error
}

}  // namespace

bool ReleaseMemory(MemoryShortage& state) {
  Database* db = state.db;
  if (!db || db->loading || state.active) return false;
  state.active = true;
  bool released = false;
  // first the series nobody changed, then the changed ones after writing them
  for (int pass = 0; pass < 2 && !released; ++pass) {
    for (int i = 1; i <= db->Count(); ++i) {
      SecurityRecord& r = db->Record(i);
      if (!r.series_loaded || i == db->working_security) continue;
      if (r.modified) {
        if (pass == 0 || !WriteSecurity(*db, i, false, true)) continue;
      } else {
        UnloadPrices(*db, i);
      }
      released = true;
    }
  }
  state.active = false;
  return released;
}

void InstallMemoryShortageHandler(MemoryShortage* state) {
  g_shortage = state;
  std::set_new_handler(state ? OnAllocationFailure : nullptr);
}

}  // namespace zentar
