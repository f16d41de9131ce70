// The simulated AutoCAD's process-wide state (internal).
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/acad/acadsim.h"
#include "platform/cad/acad/aced.h"

namespace acadsim::detail {

// Only the field matching type carries the value: modelJson reads shortValue for RTSHORT,
// realValue for RTREAL, text for RTSTR and pointValue otherwise.
struct SysVar {
  short type = RTSHORT;
  short shortValue = 0;
  double realValue = 0;
  AcGePoint3d pointValue;
  std::wstring text;
  bool readOnly = false;
};

// One whole simulated session; reset() returns every field to its starting value except
// nextSelectionSet, which keeps counting.
struct State {
  std::vector<std::unique_ptr<AcApDocument>> documents;
  // Points into documents without owning; null when no document is current.
  AcApDocument* current = nullptr;
  int documentsMade = 0;
  bool canCreateDocument = true;
  bool layoutManagerAvailable = true;
  AcGeMatrix3d ucsToWcs;
  std::map<std::wstring, SysVar> sysVars;  // upper-case names
  std::map<std::wstring, std::function<void()>> getVarActions;
  std::deque<PointAnswer> pointAnswers;
  std::vector<std::wstring> prompts;
  std::function<void()> pointPromptHook;
  std::vector<std::string> misuses;
  std::wstring printed;
  std::vector<std::wstring> commands;
  std::function<void(const std::wstring&)> commandHandler;
  // Selection sets keyed by number, each holding the ids added to it.
  std::map<int64_t, std::vector<AcDbObjectId>> selectionSets;
  int64_t nextSelectionSet = 1;
  // Ids of blanked entities; modelJson marks them with "blanked": true.
  std::vector<uint64_t> blanked;
  std::vector<void*> resourceStack;
  std::vector<AcGeMatrix3d> dragPreviews;
};

State& state();
// Every object of every database, by id value.
std::map<uint64_t, AcDbObject*>& objects();
uint64_t nextObjectId();
std::wstring upper(std::wstring_view text);
std::string narrow(std::wstring_view text);  // UTF-8, for logs

}  // namespace acadsim::detail
