/*
 * Exports InsertPartToIvt, which runs the shared driver flow with the Inventor driver spec.
 */
#include "cad/drivers/inventordrive/inventordrive.h"

#include "cad/drivers/driverflow/driver_flow.h"
#include "cad/drivers/inventordrive/ivt_driver.h"

extern "C" int InsertPartToIvt() { return driverflow::RunDriverEntry(inventordrive::InventorDriverSpec()); }
