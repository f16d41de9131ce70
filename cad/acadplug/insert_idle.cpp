#include "cad/acadplug/insert_idle.h"

int InsertIdle = 1;
