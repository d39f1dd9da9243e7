#ifndef VELTRUM_CARDIO_MODULE_ABI_H
#define VELTRUM_CARDIO_MODULE_ABI_H
/* The cardio module's library as the workstation loads it at run time (CommDll/<name>.so beside the
 * program). Plain C, so that a module library needs nothing of ours to be built.
 *
 *   cm_abi_version()                 must answer CM_ABI_VERSION, else the library is not used
 *   TfmCGTL6Monitor_Create(...)      the library's monitor for one recording, or null (no module)
 *   cm_monitor_exec(monitor)         runs the monitor modally: 1 = OK (a recording was taken), 2 otherwise
 *   cm_monitor_destroy(monitor)      frees it; called after every create that returned a monitor
 *   cm_simulated()                   optional: a simulated module answers 1, and the examinations it
 *                                    records carry the simulator's mark; a module library leaves it out
 *
 * The data callback is called on exec's thread before exec returns, with `user` and twelve leads in the
 * order I, II, III, aVR, aVL, aVF, V1..V6; the arrays are valid only during the call. When it is called
 * more than once, the last call is the recording. A null `samples` is an empty lead whatever `count` says.
 * Samples: 100 units = 1 mV, 250 per second (modes 4 and 5: every second sample is kept). */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CM_ABI_VERSION 1
#define CM_LEAD_COUNT 12

typedef struct cm_lead {
  const int16_t* samples;
  int32_t count;
} cm_lead;

typedef void (*cm_data_callback)(void* user, const cm_lead* leads);

typedef struct cm_monitor cm_monitor;

int32_t cm_abi_version(void);
/* mode 0..255, lead_set 0..65535 (bit n = lead n), flag 0..255 as the caller gives them. */
cm_monitor* TfmCGTL6Monitor_Create(int32_t mode, int32_t lead_set, int32_t flag, cm_data_callback callback,
                                   void* user);
int32_t cm_monitor_exec(cm_monitor* monitor);
void cm_monitor_destroy(cm_monitor* monitor);
int32_t cm_simulated(void);

typedef int32_t (*cm_abi_version_fn)(void);
typedef cm_monitor* (*cm_monitor_create_fn)(int32_t, int32_t, int32_t, cm_data_callback, void*);
typedef int32_t (*cm_monitor_exec_fn)(cm_monitor*);
typedef void (*cm_monitor_destroy_fn)(cm_monitor*);
typedef int32_t (*cm_simulated_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
