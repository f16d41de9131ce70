/*
 * Turns UTF-8 skin XML into a tree of controls. The builder parses the text into a TinyXML
 * document that it keeps, so the second Create can build again from the same document. A Window
 * root first hands its size attributes, fonts and default attribute lists to the paint manager,
 * and then its children are built. Any other root is wrapped in a temporary holder so that Parse
 * sees it as a child. Parse makes each control from its tag, applies the manager's defaults and
 * then the element's attributes, recurses into containers and adds the result to the parent.
 */
#include "platform/ui/skin/dialog_builder.h"

#include <tinyxml.h>

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/base/xml_file.h"
#include "platform/ui/skin/container.h"
#include "platform/ui/skin/label_button.h"
#include "platform/ui/skin/list.h"
#include "platform/ui/skin/paint_manager.h"

namespace pb = platform::base;

namespace platform::ui::skin {
namespace {

// Reuses ParseRect and keeps only its first two numbers: a value whose left reads 400 and top
// reads 300 gives a 400x300 size.
QSize parseSize(const std::wstring& value) {
  const RECT r = ParseRect(value);
  return QSize(r.left, r.top);
}

}  // namespace

// Each call returns a new object that the caller owns. A null result lets Parse ask the callback
// instead.
CControlUI* CreateKitControl(const std::wstring& tag) {
  if (EqualNoCase(tag, L"Control")) return new CControlUI;
  if (EqualNoCase(tag, L"Container")) return new CContainerUI;
  if (EqualNoCase(tag, L"VerticalLayout")) return new CVerticalLayoutUI;
  if (EqualNoCase(tag, L"HorizontalLayout")) return new CHorizontalLayoutUI;
  if (EqualNoCase(tag, L"Label")) return new CLabelUI;
  if (EqualNoCase(tag, L"Button")) return new CButtonUI;
  if (EqualNoCase(tag, L"List")) return new CListUI;
  if (EqualNoCase(tag, L"ListContainerElement")) return new CListContainerElementUI;
  if (EqualNoCase(tag, L"ScrollBar")) return new CScrollBarUI;
  return nullptr;
}

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

// True only after a parse that produced a root element. A failed LoadText leaves an earlier
// document in place, so this can stay true after a failure.
bool CDialogBuilder::IsLoaded() const { return m_xml && m_xml->RootElement(); }

// Parses into a fresh document and replaces m_xml only on success, so a bad text never discards a
// document that is already usable.
bool CDialogBuilder::LoadText(const std::string& utf8) {
  auto doc = std::make_unique<TiXmlDocument>();
  const auto status = pb::parseXml(*doc, utf8, TIXML_ENCODING_UTF8);
  if (status != pb::XmlStatus::Ok || !doc->RootElement()) {
    pb::tracef("skin: the skin file is not usable: %s", pb::xmlStatusText(status));
    return false;
  }
  m_xml = std::move(doc);
  return true;
}

CControlUI* CDialogBuilder::Create(const std::wstring& xmlFile, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  std::string bytes;
  // Fails on an unreadable file or an unusable parse. In the second case the older document is
  // still kept, but this call returns null.
  if (!CPaintManagerUI::ReadSkinFile(xmlFile, bytes) || !LoadText(bytes)) return nullptr;
  return Create(callback, manager, parent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent) {
  if (!IsLoaded()) return nullptr;
  // Kept in a member because Parse reads it at every depth. Each Create replaces it, including
  // with null.
  m_pCallback = callback;
  TiXmlElement* root = m_xml->RootElement();
  if (EqualNoCase(pb::utf8ToWide(root->Value()), L"Window")) {
    // Window settings are applied only when a manager is given; the children are built either way.
    if (manager) ApplyWindowElement(root, manager);
    // Returns the first top-level control built. The Window element itself never becomes a
    // control.
    return Parse(root, parent, manager);
  }
  // A file whose root is a control (a row template): the root is built.
  TiXmlElement holder("holder");
  // InsertEndChild inserts a copy, so the stored document is unchanged and Create can run again.
  // The holder and the copy are freed on return.
  holder.InsertEndChild(*root);
  return Parse(&holder, parent, manager);
}

void CDialogBuilder::ApplyWindowElement(TiXmlElement* window, CPaintManagerUI* manager) {
  for (const TiXmlAttribute* a = window->FirstAttribute(); a; a = a->Next()) {
    const std::wstring name = pb::utf8ToWide(a->Name());
    const std::wstring value = pb::utf8ToWide(a->Value());
    if (name == L"size") {
      const QSize s = parseSize(value);
      manager->SetInitSize(s.width(), s.height());
    } else if (name == L"mininfo") {
      const QSize s = parseSize(value);
      manager->SetMinInfo(s.width(), s.height());
    } else if (name == L"maxinfo") {
      const QSize s = parseSize(value);
      manager->SetMaxInfo(s.width(), s.height());
    } else if (name == L"roundcorner") {
      const QSize s = parseSize(value);
      manager->SetRoundCorner(s.width(), s.height());
    }
    // Every attribute reaches SetWindowAttribute, including the four handled above.
    manager->SetWindowAttribute(name, value);
  }
  for (TiXmlElement* child = window->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::wstring tag = pb::utf8ToWide(child->Value());
    if (EqualNoCase(tag, L"Font")) {
      const std::wstring face = pb::utf8ToWide(child->Attribute("name"));
      const int size = ParseInt(pb::utf8ToWide(child->Attribute("size")));
      // A missing, zero or negative size falls back to 12.
      manager->AddFont(face, size > 0 ? size : 12, ParseBool(pb::utf8ToWide(child->Attribute("bold"))),
                       ParseBool(pb::utf8ToWide(child->Attribute("underline"))),
                       ParseBool(pb::utf8ToWide(child->Attribute("italic"))));
    } else if (EqualNoCase(tag, L"Default")) {
      const char* name = child->Attribute("name");
      const char* value = child->Attribute("value");
      // A Default without both name and value is ignored.
      if (name && value) manager->AddDefaultAttributeList(pb::utf8ToWide(name), pb::utf8ToWide(value));
    }
  }
}

CControlUI* CDialogBuilder::Parse(TiXmlElement* root, CControlUI* parent, CPaintManagerUI* manager) {
  CControlUI* first = nullptr;
  for (TiXmlElement* node = root->FirstChildElement(); node; node = node->NextSiblingElement()) {
    const std::wstring tag = pb::utf8ToWide(node->Value());
    // These are settings elements, which are applied only at the Window level by
    // ApplyWindowElement. Here they are skipped at any depth.
    if (EqualNoCase(tag, L"Image") || EqualNoCase(tag, L"Font") || EqualNoCase(tag, L"Default") ||
        EqualNoCase(tag, L"Window")) {
      continue;
    }
    CControlUI* control = CreateKitControl(tag);
    // The callback is asked only for tags the kit does not know, so a kit tag cannot be replaced.
    if (!control && m_pCallback) control = m_pCallback->CreateControl(tag.c_str());
    // Skipping here drops the element's whole subtree.
    if (!control) {
      pb::trace(L"skin: no control for the element " + tag);
      continue;
    }
    if (manager) control->SetManager(manager, nullptr, false);
    // The class's defaults first, then the element's own attributes.
    if (manager) {
      // Defaults are looked up by the tag exactly as written in the file.
      const std::wstring defaults = manager->GetDefaultAttributeList(tag);
      if (!defaults.empty()) control->ApplyAttributeList(defaults);
    }
    // Element attributes come after the defaults, so an attribute named in both takes the
    // element's value.
    for (const TiXmlAttribute* a = node->FirstAttribute(); a; a = a->Next()) {
      control->SetAttribute(pb::utf8ToWide(a->Name()), pb::utf8ToWide(a->Value()));
    }
    // Children are built only into controls that expose IContainer; under any other control they
    // are ignored.
    if (node->FirstChildElement()) {
      if (control->GetInterface(L"IContainer")) Parse(node, control, manager);
    }
    // A control that the parent cannot hold is deleted together with any children added to it, and
    // is not counted as first.
    if (parent) {
      auto* container = static_cast<IContainerUI*>(parent->GetInterface(L"IContainer"));
      if (!container || !container->Add(control)) {
        delete control;
        continue;
      }
    }
    // If the first element fails, the next successful one becomes the result.
    if (!first) first = control;
  }
  return first;
}

}  // namespace platform::ui::skin
