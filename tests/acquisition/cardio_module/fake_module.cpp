// Stand-ins for a module library in the tests, one per FAKE_KIND:
//   1  complete: its monitor delivers 2500 samples per lead (lead l holds l * 10) and ends with OK
//   2  no TfmCGTL6Monitor_Create
//   3  answers ABI version 2
// Each monitor it creates appends "mode lead_set flag" as a line to the file CM_FAKE_CALLS names, so that
// the tests see what the callers handed to the library (the library is closed after every recording).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquisition/cardio_module/cardio_module_abi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

struct cm_monitor {
  cm_data_callback callback;
  void* user;
};

FAKE_EXPORT int32_t cm_abi_version(void) { return FAKE_KIND == 3 ? 2 : CM_ABI_VERSION; }

#if FAKE_KIND != 2
FAKE_EXPORT cm_monitor* TfmCGTL6Monitor_Create(int32_t mode, int32_t lead_set, int32_t flag, cm_data_callback callback,
                                               void* user) {
  if (const char* log = std::getenv("CM_FAKE_CALLS"); log != nullptr && *log != 0) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%d %d %d\n", static_cast<int>(mode), static_cast<int>(lead_set), static_cast<int>(flag));
      std::fclose(f);
    }
  }
  return new cm_monitor{callback, user};
}
#endif

FAKE_EXPORT int32_t cm_monitor_exec(cm_monitor* m) {
  std::vector<std::vector<int16_t>> leads(12);
  cm_lead d[12];
  for (int l = 0; l < 12; ++l) {
    leads[l].assign(2500, static_cast<int16_t>((l + 1) * 10));
    d[l] = {leads[l].data(), 2500};
  }
  m->callback(m->user, d);
  return 1;
}

FAKE_EXPORT void cm_monitor_destroy(cm_monitor* m) { delete m; }
