// The volume of a document from the program's mass properties.
#include "modeler/modelpanel/SwModeler.h"

#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace modelpanel {

namespace pc = platform::com;

std::optional<double> CSwModeler::GetModelVolume(pc::ComPtr<sw::IModelDoc2> document) {
  if (!document) return std::nullopt;
  pc::ComPtr<sw::IModelDocExtension> extension;
  if (document->GetExtension(extension.put()) != pc::S_OK || !extension) return std::nullopt;
  // Accuracy 1; the values are centre of mass (3), volume, area, mass, ...
  // in metres and cubic metres.
  int32_t status = 0;
  pc::Variant values;
  if (extension->GetMassProperties(1, &status, values.put()) != pc::S_OK) return std::nullopt;
  if (values.vt != (pc::VT_ARRAY | pc::VT_R8) || !values.parray) return std::nullopt;
  int32_t lower = 0, upper = -1;
  pc::safeArrayGetLBound(values.parray, 1, &lower);
  pc::safeArrayGetUBound(values.parray, 1, &upper);
  if (upper - lower < 3) return std::nullopt;
  double volume = 0;
  if (pc::safeArrayGetElement(values.parray, lower + 3, &volume) != pc::S_OK) return std::nullopt;
  return volume * 1000000000.0;
}

}  // namespace modelpanel
