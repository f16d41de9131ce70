// The C interface of the simulated UG NX that a user-function library calls:
// session, parts, assemblies, attributes, layers and the user interface.
// The functions are plain C, exported by cadsim_nx, and work on the model of
// this process's simulation (nxsim.h). Texts passed in and out are narrow
// text in the ANSI code page (GBK); paths keep their Windows form.
//
// Every function other than UF_initialize and UF_terminate belongs to an
// initialised session: called while no UF_initialize is open it does
// nothing, answers kNxErrNotInitialized (or a null tag, no parts) and is
// counted as a call outside the session (nxsim::callsOutsideSession()).
//
// The numbers and names of the constants below are this simulation's own.
#pragma once
#include <cstdint>

#include "platform/base/kvx_export.h"

#define NXOPEN_API KVX_EXPORT

using tag_t = unsigned int;
inline constexpr tag_t NULL_TAG = 0;

// Attribute types.
inline constexpr int kNxStringAttribute = 5;
// Answers of UF_PART_is_loaded other than an error code.
inline constexpr int kNxPartNotLoaded = 0;
inline constexpr int kNxPartFullyLoaded = 1;
inline constexpr int kNxPartPartiallyLoaded = 2;
// UF_PART_close: scope and mode.
inline constexpr int kNxCloseWholeTree = 0;
inline constexpr int kNxCloseEvenIfModified = 1;
// Answers of the point dialog.
inline constexpr int kNxResponseBack = 1;
inline constexpr int kNxResponseCancel = 2;
inline constexpr int kNxResponseOk = 5;
// Buffer sizes: a part's full file name (without the terminator) and a
// failure message (with it).
inline constexpr int kNxMaxFileSpec = 256;
inline constexpr int kNxFailMessageSize = 133;
// The longest instance name a component may have.
inline constexpr int kNxMaxInstanceName = 30;

// Failure codes (UF_get_fail_message gives their texts).
inline constexpr int kNxErrNotInitialized = 1000;
inline constexpr int kNxErrBadTag = 1001;
inline constexpr int kNxErrFileNotFound = 1002;
inline constexpr int kNxErrBadFile = 1003;
inline constexpr int kNxErrNameLoaded = 1004;
inline constexpr int kNxErrCannotWrite = 1005;
inline constexpr int kNxErrInstanceName = 1006;
inline constexpr int kNxErrNameTooLong = 1007;
inline constexpr int kNxErrBadArgument = 1008;
inline constexpr int kNxErrScripted = 1009;

// What opening or loading a part reports besides its result. The lists are
// the simulation's and go back with UF_PART_free_load_status.
struct NxLoadStatus {
  int failed = 0;       // non-zero when some part did not load
  int n_parts = 0;
  char** file_names = nullptr;
  int* statuses = nullptr;
};

struct NxAttrValue {
  int type = kNxStringAttribute;
  const char* text = nullptr;  // a string attribute's text
};

extern "C" {
// ---- session ----
NXOPEN_API int UF_initialize(void);
NXOPEN_API int UF_terminate(void);
NXOPEN_API int UF_get_fail_message(int code, char message[kNxFailMessageSize]);

// ---- parts ----
NXOPEN_API int UF_PART_ask_num_parts(void);
NXOPEN_API tag_t UF_PART_ask_nth_part(int index);
NXOPEN_API int UF_PART_ask_part_name(tag_t part, char name[kNxMaxFileSpec + 1]);
// The loaded part of that name: a full file name, or a file name alone.
NXOPEN_API tag_t UF_PART_ask_part_tag(const char* name);
// kNxPartNotLoaded, kNxPartFullyLoaded, kNxPartPartiallyLoaded or a failure code.
NXOPEN_API int UF_PART_is_loaded(const char* name);
// Opens a part file or imports a STEP file; the part becomes the displayed
// and the work part.
NXOPEN_API int UF_PART_open(const char* name, tag_t* part, NxLoadStatus* status);
NXOPEN_API void UF_PART_free_load_status(NxLoadStatus* status);
NXOPEN_API tag_t UF_PART_ask_display_part(void);
// The part becomes the displayed part and the work part.
NXOPEN_API int UF_PART_set_display_part(tag_t part);
// Saves the work part alone, to its file.
NXOPEN_API int UF_PART_save_work_only(void);
// Saves the work part under a new full file name, which becomes its name.
NXOPEN_API int UF_PART_save_as(const char* newName);
NXOPEN_API int UF_PART_close(tag_t part, int scope, int mode);

// ---- assemblies and objects ----
NXOPEN_API tag_t UF_ASSEM_ask_work_part(void);
NXOPEN_API int UF_ASSEM_set_work_part(tag_t part);
NXOPEN_API bool UF_ASSEM_is_occurrence(tag_t object);
NXOPEN_API tag_t UF_ASSEM_ask_prototype_of_occ(tag_t occurrence);
// Adds the part file as a component of parent (loading it when needed);
// origin is a point, orientation the X and Y axes; refset null for none.
NXOPEN_API int UF_ASSEM_add_part_to_assembly(tag_t parent, const char* partFile, const char* refset,
                                              const char* instanceName, const double origin[3],
                                              const double orientation[6], int layer, tag_t* instance,
                                              NxLoadStatus* status);
NXOPEN_API int UF_OBJ_ask_owning_part(tag_t object, tag_t* part);

// ---- attributes ----
NXOPEN_API int UF_ATTR_find_attribute(tag_t object, int type, const char* title, int* found);
// Sets or replaces the attribute of that title.
NXOPEN_API int UF_ATTR_assign(tag_t object, const char* title, NxAttrValue value);
// Reads the attribute of that title and type: value->type is the type and
// value->text a copy of a string attribute's text, freed with UF_free; type
// 0 and no text when the object has no such attribute.
NXOPEN_API int UF_ATTR_read_value(tag_t object, const char* title, int type, NxAttrValue* value);
// Frees memory that an NX function handed out.
NXOPEN_API void UF_free(void* data);

// ---- layers and user interface ----
NXOPEN_API int UF_LAYER_ask_work_layer(int* layer);
// Shows a text to the user (recorded in the model's "messages").
NXOPEN_API int uc1601(const char* text, int wait);
NXOPEN_API int UF_UI_lock_ug_access(int mode);
NXOPEN_API int UF_UI_unlock_ug_access(int mode);
// The point dialog: the scripted user's next point answer (nxsim.h) fills
// the point and gives kNxResponseOk, or answers back or cancel and leaves
// the point as it was.
NXOPEN_API int UF_UI_point_construct(const char* cue, int* method, tag_t* point, double base[3], int* response);
}
