/*
 * Exported C entry point that runs the shared driver flow with CatiaDriverSpec and returns its
 * result.
 */
#include "cad/drivers/catiadrive/catiadrive.h"

#include "cad/drivers/catiadrive/catia_driver.h"
#include "cad/drivers/driverflow/driver_flow.h"

extern "C" int InsertPartToCatia() { return driverflow::RunDriverEntry(catiadrive::CatiaDriverSpec()); }
