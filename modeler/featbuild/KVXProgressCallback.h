// Progress reporting of the model build. The modeller and its feature manager
// keep the address of the caller's function-pointer variable, not the function
// itself, so a caller that changes its variable later changes what is called.
#pragma once
#include <string>

// Codes sent through the callback, with the text that goes with each.
enum KVXProgressCode : unsigned int {
  KVX_PROGRESS_RECORD = 0,        // a record's name, before its feature takes it
  KVX_PROGRESS_INIT_DONE = 1,     // "InitilizeDone", at the end of a good initialisation
  KVX_PROGRESS_FEATURE_BEGIN = 2, // a feature's name, before it runs
  KVX_PROGRESS_FEATURE_FAILED = 3,// the same name, when it failed or made nothing
  KVX_PROGRESS_FEATURE_END = 4,   // the same name, after it ran
};

typedef void (*KVXProgressCallback)(unsigned int code, std::string text);

// Text that goes with KVX_PROGRESS_INIT_DONE (spelled as the callers expect it).
inline constexpr const char* KVX_INIT_DONE_TEXT = "InitilizeDone";

// Calls the function that the caller's variable holds at this moment; nothing
// happens when there is no variable or when it holds no function.
inline void KVXReportProgress(KVXProgressCallback* callback, unsigned int code,
                              const std::string& text) {
  if (callback != nullptr && *callback != nullptr) (*callback)(code, text);
}
