/*
 * Maps a CadType number to its CAD name and first-run key, and to its two settings file names,
 * with one switch each.
 */
#include "cad/clientcfg/cad_type.h"

namespace clientcfg {

CadTypeNames CadTypeName(int cadType) {
  switch (cadType) {
    case kCadProE: return {"ProE", "PROEIsFirst"};
    case kCadInventor: return {"Inventor", "IVTIsFirst"};
    case kCadUG: return {"UG", "UGIsFirst"};
    case kCadCAXA: return {"CAXA", "CAXAIsFirst"};
    case kCadCATIA: return {"CATIA", "CATIAIsFirst"};
    case kCadAutoCAD: return {"AutoCAD", "ATCADIsFirst"};
    // Every value without a case gets the SolidWorks names: kCadSolidWorks itself and also numbers
    // such as 0 or 8.
    default: return {"SolidWorks", "SWIsFirst"};
  }
}

CadSettingsFiles CadSettingsFileNames(int cadType) {
  switch (cadType) {
    case kCadProE: return {L"ProEUserSet.xml", L"ProeCustomBom.xml"};
    case kCadInventor: return {L"IvtUserSet.xml", L"IvtCustomBom.xml"};
    case kCadUG: return {L"UGUserSet.xml", L"UGCustomBom.xml"};
    case kCadCAXA: return {L"CaxaUserSet.xml", L"CaxaCustomBom.xml"};
    case kCadCATIA: return {L"CatiaUserSet.xml", L"CatiaCustomBom.xml"};
    case kCadAutoCAD: return {L"AtCadUserSet.xml", L"AtCadCustomBom.xml"};
    // The same fallback as CadTypeName, so 0 or 8 give "SwUserSet.xml" and "SwCustomBom.xml".
    default: return {L"SwUserSet.xml", L"SwCustomBom.xml"};
  }
}

}  // namespace clientcfg
