// Small stateless helpers over AutoCAD's database, editor and automation
// interfaces that the insertion code shares: new drawings, model space,
// anonymous blocks, groups, selection sets, extents, erasing, visual styles,
// system variables and command lines.
//
// Results are AutoCAD's own status, passed on unchanged (0 success), or one
// of the numbers below.
#pragma once
#include <string>
#include <vector>

#include "platform/cad/acad/acdb.h"
#include "platform/cad/acad/aced.h"

// Invalid input (an empty list, a null name) or a failed system-variable call.
constexpr int kAcadInvalidInput = 3;
// No database was given and there is no working database.
constexpr int kAcadNoDatabase = 15;
// The group dictionary refused the group's name.
constexpr int kAcadGroupNameRefused = 26;

// The folder of acadplug's own module file, without a trailing backslash.
void GetModuleFolder(std::wstring& folder);

int GetIntSysVar(const wchar_t* name, int& value);
int SetIntSysVar(const wchar_t* name, int value);

// Makes a new drawing from "acadiso.dwt" when the document manager can make
// one now. True when a current document exists afterwards.
bool CreateNewDrawing();
void RefreshDrawingDisplay();

// Appends a new entity to model space; on success the entity is closed and
// belongs to the database, on failure it stays the caller's.
int AppendToModelSpace(AcDbEntity* entity, AcDbObjectId& id, AcDbDatabase* db = nullptr);
// Adds a new anonymous block ("*U") and hands it back open for write.
int NewAnonymousBlock(AcDbBlockTableRecord*& record, AcDbDatabase* db = nullptr);

int GetEntitiesExtents(const AcDbObjectIdArray& ids, double extents[6]);
int EraseEntities(const AcDbObjectIdArray& ids, bool goOnAfterFailure);

int ListNamedGroups(AcDbObjectIdArray& ids, std::vector<std::wstring>& names, AcDbDatabase* db = nullptr);
int MakeUniqueGroupName(const std::vector<std::wstring>& names, std::wstring& name);
int CreateNamedGroup(const AcDbObjectIdArray& ids, const wchar_t* name, AcDbObjectId& groupId,
                     AcDbDatabase* db = nullptr);

void AddIdsToSelectionSet(const AcDbObjectIdArray& ids, const ads_name set);
// The transformation callback of acedDragGen: a translation to the cursor
// point, turned from user to world coordinates.
int DragTranslationMatrix(ads_point point, ads_matrix matrix);

int SetCurrentVisualStyle(const wchar_t* name);
// Hands a command line to AutoCAD's active document. 1 when handed over.
int SendCommandString(const wchar_t* command);
