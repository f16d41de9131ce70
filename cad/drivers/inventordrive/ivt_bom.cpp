// Writing the catalogue attributes into the user-defined properties of a
// document that was opened or inserted: every attribute mapping becomes a
// property named by CusName and holding Value.
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/inventordrive/inventordrive_app.h"
#include "cad/drivers/inventordrive/ivt_dispatch.h"
#include "cad/drivers/inventordrive/ivt_driver.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace inventordrive {

namespace {

// The format id of the user-defined property set.
constexpr const wchar_t* kUserDefinedSet = L"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

}  // namespace

void IvtDriver::WriteBomInfo(IDispatch* document, const clientcfg::CadUserSettings& settings) {
  if (!document) return;
  ComPtr<IDispatch> sets = GetObject(document, dispid::kDocPropertySets);
  if (!sets) return;
  // Called with the library's null name and empty value; what it gives is
  // not used.
  {
    const LibraryValues& values = TheLibraryValues();
    pc::Variant name;
    name.vt = pc::VT_BSTR;
    name.bstrVal = pc::allocString(values.name);  // a null name stays null
    Call(sets.get(), dispid::kSetsAdd, {name, pc::Variant(values.values[0])});
  }
  ComPtr<IDispatch> userDefined;
  {
    Variant found;
    const Variant args[] = {Variant(kUserDefinedSet)};
    if (pc::succeeded(pc::getProperty(sets.get(), dispid::kItem, &found, args))) userDefined = found.dispatch();
  }
  if (!userDefined) return;
  const int32_t count = GetInt(userDefined.get(), dispid::kCount);

  std::vector<clientcfg::BomItem> items;
  clientcfg::ReadEncryptedFile(m_customBomPath, [&](const char* plain) {
    clientcfg::CustomBomDocument mapping;
    mapping.Load(pb::gbkToWide(plain));
    items = mapping.Items();
    return true;
  });
  items = clientcfg::PartAttributes(std::move(items), settings);

  // Identifiers follow the set's count: the first property gets count + 3.
  int32_t id = count + 2;
  for (const clientcfg::BomItem& item : items) {
    ++id;
    Variant added = Call(userDefined.get(), dispid::kSetAdd, {Variant(item.Value), Variant(item.CusName), Variant(id)});
    // A name the set holds already is refused and only reported here.
    if (!added.dispatch()) pb::trace(L"写属性失败，Name:" + item.CusName + L"Value:" + item.Value + L"\r\n");
  }
  Call(sets.get(), dispid::kSetsFlush);
  Put(document, dispid::kDocDirty, Variant(true));
}

}  // namespace inventordrive
