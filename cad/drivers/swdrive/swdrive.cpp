/*
 * Exports InsertPartToSw, running the shared driver flow over the SolidWorks driver spec.
 */
#include "cad/drivers/swdrive/swdrive.h"

#include "cad/drivers/driverflow/driver_flow.h"
#include "cad/drivers/swdrive/sw_driver.h"

extern "C" int InsertPartToSw() { return driverflow::RunDriverEntry(swdrive::SolidWorksDriverSpec()); }
