// CDialogBuilder: builds a control tree from a skin file (UTF-8 XML read
// from the kit's archive or resource folder). Window, Font and Default
// elements set the paint manager's window attributes, fonts and default
// attributes; every other element is a control: the kit's own tags
// (Control, Container, VerticalLayout, HorizontalLayout, Label, Button,
// List, ListContainerElement, ScrollBar) or, for any other tag, what the
// builder callback makes. An element the callback does not know is skipped
// with its children.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/skin/control.h"

class TiXmlDocument;
class TiXmlElement;

namespace platform::ui::skin {

class CPaintManagerUI;

class PLATFORMSKIN_API CDialogBuilder {
 public:
  CDialogBuilder();
  ~CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // Reads and parses the skin file, then builds it. Null when the file is
  // missing, not XML or yields no control. The parsed file is kept.
  CControlUI* Create(const std::wstring& xmlFile, IDialogBuilderCallback* callback = nullptr,
                     CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
  // Builds again from the file parsed by the first Create.
  CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                     CControlUI* parent = nullptr);
  // Parses skin text given in memory (UTF-8) instead of a file.
  bool LoadText(const std::string& utf8);
  bool IsLoaded() const;

 private:
  CControlUI* Parse(TiXmlElement* root, CControlUI* parent, CPaintManagerUI* manager);
  void ApplyWindowElement(TiXmlElement* window, CPaintManagerUI* manager);

  std::unique_ptr<TiXmlDocument> m_xml;
  IDialogBuilderCallback* m_pCallback = nullptr;
};

// A control of the kit by its tag (without regard to case); null for a tag
// the kit does not know.
PLATFORMSKIN_API CControlUI* CreateKitControl(const std::wstring& tag);

}  // namespace platform::ui::skin
