// Opening the downloaded model in CATIA, inserting it into the selected
// product of the active assembly, and placing it at a picked point.
#include <memory>

#include "cad/drivers/catiadrive/catia_driver.h"
#include "cad/drivers/catiadrive/catia_messages.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/activation.h"
#include "platform/com/safearray.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace catiadrive {

namespace {

// A SAFEARRAY of VARIANTs that is destroyed with its owner.
struct ArrayDeleter {
  void operator()(pc::SAFEARRAY* array) const { pc::safeArrayDestroy(array); }
};
using Array = std::unique_ptr<pc::SAFEARRAY, ArrayDeleter>;

Array DoubleVariants(const double* values, size_t count) {
  std::vector<pc::Variant> list;
  for (size_t i = 0; i < count; ++i) list.emplace_back(values[i]);
  return Array(pc::makeVariantArray(list));
}

void ReadDoubles(pc::SAFEARRAY* array, double* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    pc::Variant v;
    if (pc::succeeded(pc::safeArrayGetElement(array, static_cast<int32_t>(i), v.put()))) values[i] = v.toDouble();
  }
}

// True when the product's reference product belongs to a part document.
bool IsPartProduct(cat::Product* product) {
  ComPtr<cat::Product> reference;
  pc::check(product->get_ReferenceProduct(reference.put()), cat::Product::iid);
  if (!reference) return false;
  ComPtr<pc::IDispatch> parent;
  pc::check(reference->get_Parent(parent.put()), cat::BaseObject::iid);
  return static_cast<bool>(parent.as<cat::PartDocument>());
}

}  // namespace

// What names a component in this CAD session: the session, as the time at
// which this CATIA registered itself as running (a CATIA started later is
// another session, whose user may select the same component of the same
// assembly), the full name of its assembly's document and the component's
// instance name; empty when CATIA does not answer.
std::string CatiaDriver::ComponentKey(cat::Document* document, cat::Product* component) const {
  uint64_t session = 0;
  if (!m_app || pc::failed(pc::getActiveObjectTime(m_app.get(), &session))) return {};
  try {
    pc::Bstr fullName, name;
    pc::check(document->get_FullName(fullName.put()), cat::Document::iid);
    pc::check(component->get_Name(name.put()), cat::BaseObject::iid);
    if (fullName.empty() || name.empty()) return {};
    return std::to_string(session) + "\n" + pb::wideToUtf8(fullName.str()) + "\n" + pb::wideToUtf8(name.str());
  } catch (const pc::ComError&) {
    return {};
  }
}

std::wstring CatiaDriver::LeftSelectedRecordPath() const {
  return m_userSetPath.empty() ? std::wstring() : pb::joinPath(pb::folderOf(m_userSetPath), kLeftSelectedRecord);
}

void CatiaDriver::RecordLeftSelected(cat::Document* document, cat::Product* component) const {
  const std::wstring path = LeftSelectedRecordPath();
  if (path.empty()) return;
  const std::string key = ComponentKey(document, component);
  if (key.empty() || !pb::writeFileAtomically(path, key)) pb::deleteFile(path);
}

bool CatiaDriver::WasLeftSelected(cat::Document* document, cat::Product* product) const {
  const std::wstring path = LeftSelectedRecordPath();
  std::string recorded;
  // A record is one document name and one instance name: far below 1 MiB.
  if (path.empty() || !pb::readFile(path, recorded, uint64_t(1) << 20) || recorded.empty()) return false;
  return ComponentKey(document, product) == recorded;
}

bool CatiaDriver::LoadAndOpenStep(ComPtr<cat::PartDocument>& partDoc, ComPtr<cat::ProductDocument>& productDoc,
                                  ComPtr<cat::Product>& product, bool deleteDownload) {
  pb::trace(L"LoadAndOpenStep\r\n");
  partDoc = nullptr;
  productDoc = nullptr;
  product = nullptr;
  if (!m_app) return false;

  LoadBomItems();
  if (m_settings.DownPartPath.empty()) ReadSettings();
  const clientcfg::PartFileNameChoice name = EffectiveFileName();
  m_fileName = name.name;
  m_downPartPath = m_settings.DownPartPath;
  pb::trace(L"LoadAndOpenStep1\r\n");

  if (!pb::fileExists(m_downPartPath)) {
    ShowMessage(L"标准件下载失败！");
    return false;
  }
  // The download stays in place: the user can insert it again once the
  // name is mended in the settings.
  if (!name.usable) {
    ShowMessage(clientcfg::UnusableFileNameText(m_fileName));
    return false;
  }

  try {
    ComPtr<cat::Documents> documents;
    pc::check(m_app->get_Documents(documents.put()), cat::Application::iid);
    if (documents) {
      ComPtr<cat::Document> opened;
      pc::Bstr path(m_downPartPath);
      pc::check(documents->Open(path.get(), opened.put()), cat::Documents::iid);
      if (opened) {
        ComPtr<cat::Document> active;
        auto activeDocument = [&]() -> cat::Document* {
          if (!active) pc::check(m_app->get_ActiveDocument(active.put()), cat::Application::iid);
          return active.get();
        };
        partDoc = opened.as<cat::PartDocument>();
        if (!partDoc && activeDocument()) partDoc = active.as<cat::PartDocument>();
        productDoc = opened.as<cat::ProductDocument>();
        if (!productDoc && activeDocument()) productDoc = active.as<cat::ProductDocument>();
        if (partDoc) {
          pc::check(partDoc->get_Product(product.put()), cat::PartDocument::iid);
        } else if (productDoc) {
          pc::check(productDoc->get_Product(product.put()), cat::ProductDocument::iid);
        }
        if (product) {
          WriteBomInfo(product.get());
          try {
            pc::Bstr name(m_fileName);
            pc::check(product->put_PartNumber(name.get()), cat::Product::iid);
          } catch (const pc::ComError&) {
            // The model keeps its own part number; the opening goes on.
          }
        }
      }
    }
  } catch (const pc::ComError&) {
    partDoc = nullptr;
    productDoc = nullptr;
    product = nullptr;
  }

  const bool opened = partDoc || productDoc;
  // CATIA holds an opened model by now; a model it could not open stays for
  // another try.
  if (opened && deleteDownload) pb::deleteFile(m_downPartPath);
  if (!opened) {
    ShowMessage(L"打开标准件文件失败！");
    return false;
  }
  return true;
}

int CatiaDriver::OpenLibPart() {
  pb::trace(L"OpenLibPart\r\n");
  if (!m_app) return 0;
  ComPtr<cat::PartDocument> partDoc;
  ComPtr<cat::ProductDocument> productDoc;
  ComPtr<cat::Product> product;
  // The download goes only once the model is saved: a model that could not
  // be saved would otherwise live only in an unsaved document.
  if (!LoadAndOpenStep(partDoc, productDoc, product, false)) return 6;
  const bool saved = partDoc ? SavePartDocument(partDoc.get(), L"", true)
                             : SaveProductDocument(productDoc.get(), L"", true);
  if (saved) pb::deleteFile(m_downPartPath);
  // The opened document stays open in CATIA as the user's document.
  return saved ? 0 : -1;
}

ComPtr<cat::Product> CatiaDriver::GetSingleSelectedProduct() {
  pb::trace(L"GetSingleSelectedProduct\r\n");
  if (!m_app) return nullptr;
  ComPtr<cat::Document> active;
  pc::check(m_app->get_ActiveDocument(active.put()), cat::Application::iid);
  ComPtr<cat::ProductDocument> assembly = active.as<cat::ProductDocument>();
  if (!assembly) return nullptr;
  ComPtr<cat::Selection> selection;
  pc::check(assembly->get_Selection(selection.put()), cat::Document::iid);
  if (!selection) return nullptr;
  int32_t count = 0;
  pc::check(selection->get_Count(&count), cat::Selection::iid);
  if (count == 1) {
    ComPtr<cat::SelectedElement> element;
    pc::check(selection->Item(1, element.put()), cat::Selection::iid);
    if (!element) return nullptr;
    ComPtr<pc::IDispatch> value;
    pc::check(element->get_Value(value.put()), cat::SelectedElement::iid);
    ComPtr<cat::Product> selected = value.as<cat::Product>();
    // A part holds no components: with a part selected (as the component
    // of the previous insertion stays), the assembly's root receives it.
    // So it does when the selection is the product that the previous
    // insertion added and left selected: that is not the user's choice. A
    // product the user selected receives it.
    if (!selected || (!IsPartProduct(selected.get()) && !WasLeftSelected(active.get(), selected.get())))
      return selected;
  }
  ComPtr<cat::Product> root;
  pc::check(assembly->get_Product(root.put()), cat::ProductDocument::iid);
  return root;
}

int CatiaDriver::InsertLibPart() {
  pb::trace(L"InsertLibPart\r\n");
  if (!m_app) return 1;

  ComPtr<cat::Product> receiving = GetSingleSelectedProduct();
  if (!receiving) {
    ShowMessage(L"请在结构树上选择一个产品以容纳所插入的标准件！");
    return -1;
  }

  ComPtr<cat::Document> active;
  pc::check(m_app->get_ActiveDocument(active.put()), cat::Application::iid);
  if (!active) return 0;
  ComPtr<cat::ProductDocument> assembly = active.as<cat::ProductDocument>();
  if (!assembly) return 1;
  ComPtr<cat::Product> root;
  pc::check(assembly->get_Product(root.put()), cat::ProductDocument::iid);
  if (!root) return 0;
  ComPtr<cat::Products> rootChildren;
  pc::check(root->get_Products(rootChildren.put()), cat::Product::iid);
  if (!rootChildren) return 0;
  int32_t childrenBefore = 0;
  pc::check(rootChildren->get_Count(&childrenBefore), cat::Collection::iid);
  ComPtr<cat::Selection> selection;
  pc::check(assembly->get_Selection(selection.put()), cat::Document::iid);
  if (!selection) return 0;
  ComPtr<cat::ViewHolder> window;
  pc::check(m_app->get_ActiveWindow(window.put()), cat::Application::iid);
  if (!window) return 0;
  ComPtr<cat::View> view;
  pc::check(window->get_ActiveViewer(view.put()), cat::ViewHolder::iid);
  if (!view) return 0;

  ComPtr<cat::Product> reference;
  pc::check(receiving->get_ReferenceProduct(reference.put()), cat::Product::iid);
  if (!reference) return 0;
  pc::Bstr referenceName;
  pc::check(reference->get_Name(referenceName.put()), cat::BaseObject::iid);
  ComPtr<pc::IDispatch> parent;
  pc::check(reference->get_Parent(parent.put()), cat::BaseObject::iid);
  ComPtr<cat::Document> receivingDoc = parent.as<cat::Document>();
  if (!receivingDoc) return 0;
  pc::Bstr receivingFolder;
  pc::check(receivingDoc->get_Path(receivingFolder.put()), cat::Document::iid);

  ReadSettings();
  if (m_settings.SaveType == clientcfg::kSaveLocalAssembly && receivingFolder.empty()) {
    ShowMessage(L"插入零件需先保存当前产品: " + referenceName.str());
    return 2;
  }

  ComPtr<cat::PartDocument> partDoc;
  ComPtr<cat::ProductDocument> productDoc;
  ComPtr<cat::Product> product;
  // The download goes only once the model is in the assembly and saved.
  if (!LoadAndOpenStep(partDoc, productDoc, product, false)) return -1;

  bool added = false;
  ComPtr<cat::Product> component;
  try {
    ComPtr<cat::Products> children;
    pc::check(receiving->get_Products(children.put()), cat::Product::iid);
    if (children) {
      ComPtr<cat::Product> openedReference;
      if (product) pc::check(product->get_ReferenceProduct(openedReference.put()), cat::Product::iid);
      ComPtr<cat::Product> addedComponent;
      pc::check(children->AddComponent(openedReference.get(), addedComponent.put()), cat::Products::iid);
      added = true;
      int32_t count = 0;
      pc::check(children->get_Count(&count), cat::Collection::iid);
      pc::check(children->Item(pc::Variant(count), component.put()), cat::Products::iid);
    }
  } catch (const pc::ComError&) {
    // Counted as not added when the add itself failed.
  }

  // Save the opened model (when it went in) and close it: only the
  // receiving assembly stays open.
  const std::wstring hint = receivingFolder.str();
  bool saved = true;
  cat::Document* openedDoc = partDoc ? static_cast<cat::Document*>(partDoc.get())
                                     : static_cast<cat::Document*>(productDoc.get());
  if (added) {
    saved = partDoc ? SavePartDocument(partDoc.get(), hint, true) : SaveProductDocument(productDoc.get(), hint, true);
  }
  if (openedDoc) {
    try {
      pc::check(openedDoc->Close(), cat::Document::iid);
    } catch (const pc::ComError&) {
    }
  }
  if (!added) {
    ShowMessage(L"在当前产品\"" + referenceName.str() + L"\"中插入标准件失败！");
    return 2;
  }
  // The download goes once the part is saved: a part that could not be
  // saved lives only in the session, and the download is its only file.
  if (saved) pb::deleteFile(m_downPartPath);

  if (component) {
    pc::check(selection->Add(component.get()), cat::Selection::iid);
    RecordLeftSelected(active.get(), component.get());
    // An empty assembly keeps the component where CATIA put it.
    if (childrenBefore > 0) SetProductPosition(selection.get(), component.get());
  }
  pc::check(receiving->Update(), cat::Product::iid);
  pc::check(view->Update(), cat::View::iid);
  // The part is in the assembly, but a model that could not be saved is
  // reported (its save showed why).
  return saved ? 0 : -1;
}

bool CatiaDriver::SetProductPosition(cat::Selection* selection, cat::Product* component) {
  pb::trace(L"SetProductPosition\r\n");
  if (!m_app || !selection || !component) return false;

  ComPtr<cat::VisPropertySet> visual;
  auto setPickable = [&](int32_t state) {
    if (!visual) pc::check(selection->get_VisProperties(visual.put()), cat::Selection::iid);
    if (visual) pc::check(visual->SetPick(state), cat::VisPropertySet::iid);
  };
  auto reselectComponent = [&] {
    pc::check(selection->Clear(), cat::Selection::iid);
    pc::check(selection->Add(component), cat::Selection::iid);
  };
  reselectComponent();
  setPickable(1);

  ComPtr<cat::Position> position;
  pc::check(component->get_Position(position.put()), cat::Product::iid);
  if (!position) return false;
  double components[12] = {};
  {
    Array array = DoubleVariants(components, 12);
    pc::SAFEARRAY* raw = array.get();
    pc::check(position->GetComponents(&raw), cat::Position::iid);
    ReadDoubles(raw, components, 12);
  }

  const std::wstring prompt = L"请选择一个点、线或面对象来放置模型";
  ShowMessage(prompt);
  pc::Bstr status;
  int32_t count = 0;
  {
    std::vector<pc::Variant> filter{pc::Variant(L"AnyObject")};
    Array filterArray(pc::makeVariantArray(filter));
    pc::SAFEARRAY* raw = filterArray.get();
    pc::Bstr promptText(prompt);
    pc::check(selection->SelectElement(&raw, promptText.get(), pc::VARIANT_FALSE, status.put()), cat::Selection::iid);
    pc::check(selection->get_Count(&count), cat::Selection::iid);
  }
  if (status.view() != L"Normal" || count != 1) {
    reselectComponent();
    setPickable(0);
    return false;
  }
  ComPtr<cat::SelectedElement> picked;
  pc::check(selection->Item(1, picked.put()), cat::Selection::iid);
  if (!picked) return false;
  reselectComponent();
  setPickable(0);

  // The picked point becomes the component's origin; its orientation stays.
  {
    Array point = DoubleVariants(components + 9, 3);
    pc::SAFEARRAY* raw = point.get();
    pc::check(picked->GetCoordinates(&raw), cat::SelectedElement::iid);
    ReadDoubles(raw, components + 9, 3);
  }
  {
    Array array = DoubleVariants(components, 12);
    pc::SAFEARRAY* raw = array.get();
    pc::check(position->SetComponents(&raw), cat::Position::iid);
  }
  pc::check(component->Update(), cat::Product::iid);
  return true;
}

}  // namespace catiadrive
