#include "cad/acadplug/insert_idle.h"

#include "cad/acadplug/waiting_dlg.h"

int InsertIdle = 1;

void* AcadPlugInstance() {
  // The address of a module-wide object stands for the module's handle.
  static char instance;
  return &instance;
}
