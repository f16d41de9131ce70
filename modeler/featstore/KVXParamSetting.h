// The parameter interface of a model file: lists and sets the parameters of
// a model XML file in place, without reading the model. The parameter section
// is the root's child "Parameters"; each of its children is one parameter,
// named by it, holding "ParameterValue" (current value) and
// "ParameterDefault" (default value).
//
// Callers that bind featstore at run time use the three plain functions below
// by their unmangled names; their signatures must not change.
#pragma once

#include "modeler/featstore/featstore_export.h"

class XMLParser;

// One parameter as callers exchange it.
struct KVXParam {
  char m_szName[100];  // zero-terminated, at most 99 characters
  double m_dValue;
};

class FEATSTORE_API KVXParamSetting {
 public:
  XMLParser* m_pParser;  // owned; lengths are read as written
  char m_szPath[260];    // the file, for saving

  // Loads the model file (Windows-form path, ANSI code page). A path of 260
  // characters or more is refused: the file is not loaded and nothing is ever
  // saved, rather than saving to the path cut short.
  explicit KVXParamSetting(const char* path);
  ~KVXParamSetting();
  KVXParamSetting(const KVXParamSetting&) = delete;
  KVXParamSetting& operator=(const KVXParamSetting&) = delete;

  // -1 when the file is no valid model, 0 without a "Parameters" element,
  // else the number of its child elements.
  int GetParamCount();
  // The names and default values, in file order, into params (GetParamCount()
  // entries). False when there are none, or at the first parameter without
  // "ParameterDefault" (the entries before it are filled).
  bool GetParams(KVXParam* params);
  // Each parameter takes the value of the first of the count entries whose
  // name equals its own exactly, written "%.11f" into "ParameterValue"; then
  // the file is saved in place and the result is that of the save. False
  // without saving when there are no parameters or one lacks "ParameterValue".
  bool SetParams(const KVXParam* params, int count);
};

extern "C" {
// GetParamCount() for the file at path.
FEATSTORE_API int GetXMLParamCount(const char* path);
// Sets count parameters, names[i] to values[i] (names cut to 99 characters),
// and saves the file.
FEATSTORE_API bool SetParams(const char* path, char** names, const double* values, int count);
// The parameters' names and default values: names[i] (at least 100
// characters each) and *values[i], for each of the file's parameters.
FEATSTORE_API bool GetParams(const char* path, char** names, double** values);
}
