// The simulated Pro/ENGINEER's programming interface: the C functions an
// add-in in DLL mode calls, over the session that platform/cad/proe keeps
// (models in session, assemblies with their components, string parameters,
// windows, the working folder, message dialogs). The names of the functions
// are those the add-in calls; types, constants and error values are this
// simulation's own.
//
// Every function logs its call on the simulation (proesim.h) and answers
// kProOk or a negative error; a scripted failure answers the script's error
// (an integer) or kProGeneralError.
#pragma once
#include <cstdint>

#include "platform/base/kvx_export.h"

#define PROTK_API KVX_EXPORT

typedef int ProError;

// Error values.
inline constexpr ProError kProOk = 0;
inline constexpr ProError kProGeneralError = -1;
inline constexpr ProError kProBadInputs = -2;
inline constexpr ProError kProNotFound = -4;
inline constexpr ProError kProExists = -5;        // a parameter or model of that name exists
inline constexpr ProError kProInSession = -22;    // the model was in session already; it is handed out

// Model types, the STEP interface type, the string parameter type and the
// message dialog's values.
inline constexpr int kProTypeAssembly = 1;
inline constexpr int kProTypePart = 2;
inline constexpr int kProIntfStep = 6;
inline constexpr int kProParamString = 51;
inline constexpr int kProDialogInfo = 1;
inline constexpr int kProButtonOk = 6;

// Buffer sizes of names, lines and paths (with the terminator).
inline constexpr int kProNameSize = 32;   // 31 characters
inline constexpr int kProLineSize = 80;   // 79 characters
inline constexpr int kProPathSize = 260;

struct ProModel;
typedef ProModel* ProMdl;
typedef ProMdl ProSolid;
typedef ProMdl ProAssembly;
typedef double ProPoint3d[3];
typedef double ProMatrix[4][4];  // row vectors: the translation is the fourth row
typedef int ProWindowId;

// A model or one of its items (a component is an item of its assembly).
struct ProModelitem {
  int type = 0;       // kProTypePart, kProTypeAssembly, or kProItemComponent
  int id = 0;
  ProMdl owner = nullptr;
};
inline constexpr int kProItemComponent = 1000;
typedef ProModelitem ProAsmcomp;

// The path from an assembly down to a component.
struct ProAsmcomppath {
  ProMdl owner = nullptr;
  int comp_id_table[25] = {};
  int table_num = 0;
};

// Where a model's file is: device "C", path "\work\asm\", name, type "asm"
// or "prt", version (0 when never saved).
struct ProMdldata {
  wchar_t name[kProNameSize];
  wchar_t type[5];
  int version;
  wchar_t device[20];
  wchar_t path[kProPathSize];
};

struct ProParamvalue {
  int type = 0;
  union {
    wchar_t s_val[kProLineSize];
    double d_val;
    int i_val;
  } value{};
};

struct ProParameter {
  ProModelitem owner;
  wchar_t id[kProNameSize];
};

extern "C" {
PROTK_API ProError ProMdlCurrentGet(ProMdl* model);
PROTK_API ProError ProMdlTypeGet(ProMdl model, int* type);
PROTK_API ProError ProMdlDataGet(ProMdl model, ProMdldata* data);
PROTK_API ProError ProMdlNameGet(ProMdl model, wchar_t name[kProNameSize]);
PROTK_API ProError ProMdlInit(const wchar_t* name, int type, ProMdl* model);
PROTK_API ProError ProSessionMdlList(int type, ProMdl** models, int* count);
PROTK_API ProError ProMdlLoad(const wchar_t* path, int type, bool askRepresentation, ProMdl* model);
PROTK_API ProError ProIntfimportModelCreate(const wchar_t* path, int interfaceType, int createType,
                                            const wchar_t* newName, void* layerFilter, void* data, ProMdl* model);
PROTK_API ProError ProMdlSave(ProMdl model);
PROTK_API ProError ProMdlDisplay(ProMdl model);
PROTK_API ProError ProMdlWindowGet(ProMdl model, ProWindowId* window);
PROTK_API ProError ProMdlToModelitem(ProMdl model, ProModelitem* item);

PROTK_API ProError ProSolidOutlineGet(ProSolid solid, ProPoint3d outline[2]);
PROTK_API ProError ProSolidRegenerate(ProSolid solid, int flags);

PROTK_API ProError ProAsmcompAssemble(ProAssembly assembly, ProSolid component, ProMatrix initialPosition,
                                      ProAsmcomp* out);
PROTK_API ProError ProAsmcompMdlGet(ProAsmcomp* component, ProMdl* model);
PROTK_API ProError ProAsmcompPositionSet(ProAsmcomppath* path, ProAsmcomp* component, ProMatrix position);
PROTK_API ProError ProAsmcomppathInit(ProAssembly assembly, const int* idTable, int tableSize, ProAsmcomppath* path);
PROTK_API ProError ProAsmcomppathTrfGet(ProAsmcomppath* path, bool bottomUp, ProMatrix transform);
PROTK_API ProError ProPntTrfEval(const ProPoint3d in, ProMatrix transform, ProPoint3d out);

PROTK_API ProError ProParameterCreate(ProModelitem* owner, const wchar_t* name, ProParamvalue* value,
                                      ProParameter* parameter);
PROTK_API ProError ProParameterInit(ProModelitem* owner, const wchar_t* name, ProParameter* parameter);
PROTK_API ProError ProParameterValueSet(ProParameter* parameter, ProParamvalue* value);
PROTK_API ProError ProParameterValueGet(ProParameter* parameter, ProParamvalue* value);

PROTK_API ProError ProDirectoryCurrentGet(wchar_t path[kProPathSize]);
PROTK_API ProError ProDirectoryChange(const wchar_t* folder);

PROTK_API ProError ProObjectwindowCreate(const wchar_t* objectName, int type, ProWindowId* window);
PROTK_API ProError ProWindowCurrentSet(ProWindowId window);
PROTK_API ProError ProWindowActivate(ProWindowId window);
PROTK_API ProError ProWindowRefit(ProWindowId window);
PROTK_API ProError ProViewReset(ProMdl model, void* view);
PROTK_API ProError ProViewRefit(ProMdl model, void* view);

// Arrays of the toolkit: count elements of size bytes, freed with ProArrayFree.
PROTK_API ProError ProArrayAlloc(int count, int size, int reallocSize, void** array);
PROTK_API ProError ProArrayFree(void** array);

// A message dialog with the buttons of a toolkit array of ints; waits.
PROTK_API ProError ProUIMessageDialogDisplay(int type, const wchar_t* title, const wchar_t* text, int* buttons,
                                             int defaultButton, int* pressed);
}
