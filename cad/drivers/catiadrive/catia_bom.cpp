// Writing the catalogue attributes onto an opened model: every attribute
// mapping becomes a user property of the model's reference product, named by
// CusName and holding Value.
#include "cad/drivers/catiadrive/catia_driver.h"
#include "platform/base/trace.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace catiadrive {

int CatiaDriver::WriteBomInfo(cat::Product* product) {
  pb::trace(L"WriteBomInfo\r\n");
  if (!product) return 0;
  try {
    ComPtr<cat::Product> reference;
    pc::check(product->get_ReferenceProduct(reference.put()), cat::Product::iid);
    if (!reference) return 0;
    ComPtr<cat::Parameters> properties;
    pc::check(reference->get_UserRefProperties(properties.put()), cat::Product::iid);
    if (!properties) return 0;

    for (const clientcfg::BomItem& item : clientcfg::PartAttributes(m_bomItems, m_settings)) {
      pc::Bstr name(item.CusName), value(item.Value);
      pc::BSTR nameRef = name.get(), valueRef = value.get();
      // A property of that name is changed; a missing one is made.
      ComPtr<cat::Parameter> existing;
      try {
        ComPtr<pc::IDispatch> found;
        pc::check(properties->GetItem(&nameRef, found.put()), cat::Collection::iid);
        existing = found.as<cat::Parameter>();
      } catch (const pc::ComError&) {
        existing = nullptr;
      }
      if (existing) {
        pc::check(existing->ValuateFromString(&valueRef), cat::Parameter::iid);
      } else {
        ComPtr<cat::Parameter> created;
        pc::check(properties->CreateString(&nameRef, &valueRef, created.put()), cat::Parameters::iid);
        if (!created) pb::trace(L"写属性失败，Name:" + item.CusName + L"Value:" + item.Value + L"\r\n");
      }
    }
  } catch (const pc::ComError&) {
    return 0;
  }
  return 1;
}

}  // namespace catiadrive
