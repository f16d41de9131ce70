#include "cad/nxplug/lib_part_insert.h"

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/ui/message_box.h"

namespace nxplug {

namespace pb = platform::base;

namespace {

// Every text passed to NX or taken from it is in the ANSI code page.
void Trace(std::wstring_view text) { pb::trace(text); }

// NX's text for a failure code, shown to the user.
void ShowFailMessage(int code) {
  char message[kNxFailMessageSize] = {};
  UF_get_fail_message(code, message);
  uc1601(message, 1);
}
void ShowMessage(std::wstring_view text) { uc1601(pb::wideToGbk(text).c_str(), 1); }

// Without trailing backslashes, then with one.
std::wstring WithOneBackslash(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L'\\';
}

// Windows paths name one file whatever the case of their letters and the
// kind of their slashes.
std::wstring PathKey(std::wstring path) {
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  return path;
}

// Puts the download at the target: copied there unless a file of that name
// is there already, then deleted. The download is deleted only once the
// target holds a file, and never when the target is the download itself.
bool PlaceDownload(const std::wstring& download, const std::wstring& target) {
  if (PathKey(download) == PathKey(target)) return pb::fileExists(target);
  if (!pb::fileExists(target) && !pb::copyFile(download, target, true)) {
    Trace(L"the download could not be copied to its target; it is kept");
    return false;
  }
  pb::deleteFile(download);
  return true;
}

// Whether PlaceDownload will put a file of ours at the target: not when the
// target is the download itself or a file that is there already.
bool PlacesACopy(const std::wstring& download, const std::wstring& target) {
  return PathKey(download) != PathKey(target) && !pb::fileExists(target);
}

// A download NX could not read goes back where it was downloaded, so that
// nothing of it is left in the save folder and it can be inserted again.
void GiveBackDownload(const std::wstring& placed, const std::wstring& download) {
  if (pb::fileExists(placed) && !pb::fileExists(download) && !pb::moveFile(placed, download))
    Trace(L"the download could not be given back; it stays at " + placed);
}

// The user settings of UG NX, through a working copy deleted after the read.
clientcfg::CadUserSettings ReadSettings(const char* userSetPath) {
  clientcfg::CadUserSettings settings;
  clientcfg::ReadEncryptedFile(pb::gbkToWide(userSetPath), [&](const char* plain) {
    return clientcfg::ReadUserSettings(plain, settings, clientcfg::kCadUG);
  });
  return settings;
}

// Every item of the attribute mapping, in file order.
std::vector<clientcfg::BomItem> ReadAttributeList(const char* customBomPath) {
  clientcfg::CustomBomDocument mapping;
  clientcfg::ReadEncryptedFile(pb::gbkToWide(customBomPath),
                               [&](const char* plain) { return mapping.Load(pb::gbkToWide(plain)); });
  return mapping.Items();
}

bool IsStepExtension(const std::wstring& extension) {
  return pb::compareNoCase(extension, L".stp") == 0 || pb::compareNoCase(extension, L".step") == 0;
}

// Whether a loaded part is this catalogue part: it carries every attribute of
// the mapping with the text AssignPartAttributes gives it. A mapping with
// nothing to compare tells nothing, and the part is not taken for this one.
bool IsThisPart(tag_t part, const std::vector<clientcfg::BomItem>& attributes) {
  bool compared = false;
  for (const auto& item : attributes) {
    if (item.CusName.empty()) continue;
    NxAttrValue value;
    if (UF_ATTR_read_value(part, pb::wideToGbk(item.CusName).c_str(), kNxStringAttribute, &value) != 0) return false;
    const bool same = value.type == kNxStringAttribute && value.text && value.text == pb::wideToGbk(item.Value);
    UF_free(const_cast<char*>(value.text));
    if (!same) return false;
    compared = true;
  }
  return compared;
}

// The part this insertion makes when its part file is not there, loaded in
// the session already: NX holds one part of a file name, so this part,
// inserted before in this session and its file deleted since or its save
// folder changed, is that loaded part. NULL_TAG when no part of the name is
// loaded or the loaded one is another part.
tag_t LoadedPartOfName(const std::wstring& partFile, const std::vector<clientcfg::BomItem>& attributes) {
  if (pb::fileExists(partFile)) return NULL_TAG;
  const tag_t loaded = UF_PART_ask_part_tag(pb::wideToGbk(partFile).c_str());
  return loaded != NULL_TAG && IsThisPart(loaded, attributes) ? loaded : NULL_TAG;
}

// What the part leaves in the folder under its name: the download's copy and
// the NX part it becomes. NX holds one part of a file name in its session,
// wherever its file lies: a loaded part of the name that is not this part
// holds the name too.
clientcfg::PartFolder PartFilesIn(const std::wstring& folder, const std::wstring& download,
                                  const std::vector<clientcfg::BomItem>& attributes) {
  return {folder, {pb::extensionOf(download), L".prt"}, [folder, attributes](const std::wstring& name) {
            const tag_t loaded = UF_PART_ask_part_tag(pb::wideToGbk(folder + name + L".prt").c_str());
            return loaded != NULL_TAG && !IsThisPart(loaded, attributes);
          }};
}

}  // namespace

std::wstring InstanceNameOf(const std::wstring& partPath) {
  std::wstring name = pb::fileTitleOf(partPath);
  if (name.size() > 30) name.resize(28);
  return name;
}

bool GetWorkPartFolder(std::wstring& folder) {
  char name[kNxMaxFileSpec + 1] = {};
  UF_PART_ask_part_name(UF_ASSEM_ask_work_part(), name);
  folder = pb::folderOf(pb::gbkToWide(name));
  Trace(L"strTemp = " + folder);
  return !folder.empty();
}

bool Check_if_ours_part(tag_t object) {
  Trace(L"Check_if_ours_part");
  if (UF_ASSEM_is_occurrence(object)) object = UF_ASSEM_ask_prototype_of_occ(object);
  tag_t part = NULL_TAG;
  if (object != NULL_TAG) UF_OBJ_ask_owning_part(object, &part);
  if (part == NULL_TAG) return false;
  int found = 0;
  UF_ATTR_find_attribute(part, kNxStringAttribute, pb::wideToGbk(L"零件ID").c_str(), &found);
  if (found) return true;
  found = 0;
  UF_ATTR_find_attribute(part, kNxStringAttribute, "PARTID", &found);
  return found != 0;
}

int ConvertStepFileToPart(std::wstring& partPath, std::wstring stepPath) {
  Trace(L"ConvertStepFileToPart start");
  if (!pb::fileExists(stepPath)) {
    Trace(L"stp文件不存在");
    return 0;
  }
  const std::wstring stem = pb::withoutExtension(stepPath);
  const std::wstring partFile = stem + L".prt";
  if (pb::fileExists(partFile)) {
    partPath = partFile;
    Trace(L"文件已存在，返回");
    pb::deleteFile(stepPath);
    return 1;
  }
  const tag_t display = UF_PART_ask_display_part();

  Trace(L"UF_PART_open");
  tag_t part = NULL_TAG;
  NxLoadStatus status;
  const int opened = UF_PART_open(pb::wideToGbk(stepPath).c_str(), &part, &status);
  if (opened != 0) ShowFailMessage(opened);
  Trace(L"UF_PART_free_load_status");
  UF_PART_free_load_status(&status);
  // Nothing was imported: saving now would save the user's own work part
  // under the STEP file's name. The STEP file stays for another try.
  if (opened != 0 || part == NULL_TAG) return 0;

  Trace(L"UF_PART_save_as");
  const int saved = UF_PART_save_as(pb::wideToGbk(partFile).c_str());
  if (saved != 0) ShowFailMessage(saved);

  // The STEP file goes once its part file is written; the import's log and
  // the translator's intermediate part go in any case. The intermediate part
  // lies beside the STEP file, its name with "_" for every "-"; the path with
  // "_" for every "-" in its folder too is looked at as well.
  if (pb::fileExists(partFile)) pb::deleteFile(stepPath);
  if (pb::fileExists(stem + L".log")) pb::deleteFile(stem + L".log");
  std::wstring wholePath = stem, nameOnly = pb::fileNameOf(stem);
  for (auto& c : wholePath)
    if (c == L'-') c = L'_';
  for (auto& c : nameOnly)
    if (c == L'-') c = L'_';
  for (const std::wstring& leftover :
       {wholePath + L"_stp.prt",
        (pb::folderOf(stem).empty() ? nameOnly : pb::folderOf(stem) + L"\\" + nameOnly) + L"_stp.prt"})
    if (pb::fileExists(leftover)) pb::deleteFile(leftover);

  Trace(L"UF_PART_close");
  UF_PART_close(part, kNxCloseWholeTree, kNxCloseEvenIfModified);
  if (display != NULL_TAG) UF_PART_set_display_part(display);
  if (pb::fileExists(partFile)) partPath = partFile;
  return 1;
}

int Insert_to_assem(tag_t parent, std::wstring partPath, tag_t* part) {
  Trace(L"\n Insert_to_assem start ");
  Trace(partPath);
  Trace(L"Insert_to_assem 1 ");
  char parentName[kNxMaxFileSpec + 1] = {};
  UF_PART_ask_part_name(parent, parentName);
  if (UF_PART_is_loaded(parentName) == kNxPartPartiallyLoaded) {
    const tag_t previous = UF_ASSEM_ask_work_part();
    UF_ASSEM_set_work_part(parent);
    UF_ASSEM_set_work_part(previous);
  }

  Trace(L"Insert_to_assem 2 ");
  double point[3] = {0, 0, 0};
  int method = 0;
  tag_t pointObject = NULL_TAG;
  int response = 0;
  UF_UI_lock_ug_access(1);
  UF_UI_point_construct(pb::wideToGbk(L"请选择插入部件的位置").c_str(), &method, &pointObject, point, &response);
  UF_UI_unlock_ug_access(1);
  // Leaving the dialog without a point is the user's No: nothing is added.
  if (response != kNxResponseOk) {
    Trace(L"Insert_to_assem: no point picked");
    if (part) *part = NULL_TAG;
    return 0;
  }

  Trace(L"Insert_to_assem 3 ");
  int layer = 0;
  UF_LAYER_ask_work_layer(&layer);
  const double orientation[6] = {1, 0, 0, 0, 1, 0};
  tag_t instance = NULL_TAG;
  NxLoadStatus status;
  const std::string file = pb::wideToGbk(partPath);
  const int added =
      UF_ASSEM_add_part_to_assembly(parent, file.c_str(), nullptr, pb::wideToGbk(InstanceNameOf(partPath)).c_str(),
                                    point, orientation, layer, &instance, &status);
  Trace(L"Insert_to_assem 4 ");
  if (added != 0) ShowFailMessage(added);
  UF_PART_free_load_status(&status);
  if (part) *part = UF_PART_ask_part_tag(file.c_str());
  Trace(L"\n Insert_to_assem end ");
  return 1;
}

int AssignPartAttributes(tag_t part, std::vector<clientcfg::BomItem> attributes) {
  for (const auto& item : attributes) {
    const std::string title = pb::wideToGbk(item.CusName), text = pb::wideToGbk(item.Value);
    NxAttrValue value;
    value.type = kNxStringAttribute;
    value.text = text.c_str();
    UF_ATTR_assign(part, title.c_str(), value);
  }
  // The part is saved as the work part; when it cannot become the work part
  // nothing is saved, so that the user's own work part is not.
  const tag_t previous = UF_ASSEM_ask_work_part();
  if (UF_ASSEM_set_work_part(part) == 0) {
    UF_PART_save_work_only();
    UF_ASSEM_set_work_part(previous);
  }
  return 1;
}

int InsertLibPart(const char* customBomPath, const char* userSetPath) {
  const clientcfg::CadUserSettings settings = ReadSettings(userSetPath);
  const std::wstring download = settings.DownPartPath;
  if (!pb::fileExists(download)) {
    Trace(L"download stp file failed 2 !");
    return kDownloadMissing;
  }
  const tag_t workPart = UF_ASSEM_ask_work_part();
  if (Check_if_ours_part(workPart)) {
    ShowMessage(L"无法在Vantor零件下插入组件");
    return kWorkPartIsCatalogue;
  }
  std::wstring workFolder;
  if (settings.SaveType == clientcfg::kSaveLocalAssembly && !GetWorkPartFolder(workFolder)) {
    Trace(L"Get assembly path failed!");
    return kNoWorkPartFolder;
  }
  std::wstring saveFolder = settings.SaveFolder;
  if (saveFolder.empty()) saveFolder = pb::folderOf(download);
  saveFolder = WithOneBackslash(saveFolder);

  std::wstring destination;
  switch (settings.SaveType) {
    case clientcfg::kSaveLocalAssembly: destination = workFolder + L"\\"; break;
    case clientcfg::kSaveCustomLocal:
    case clientcfg::kSaveCustomNet: destination = saveFolder; break;
    default: break;
  }
  // The download stays where it is when it cannot be placed: the user can
  // mend the settings and insert it again.
  if (destination.empty() || !pb::isFolder(destination)) {
    ShowMessage(L"无法找到保存路径，请检查！");
    return kSaveFolderMissing;
  }
  // Named after the download; a name whose copy or part file in the folder
  // is not this part's is passed over, so another part's file is never taken
  // for this one.
  const auto attributes = clientcfg::PartAttributes(ReadAttributeList(customBomPath), settings);
  const std::wstring target =
      destination + clientcfg::DownloadFileNameOf(settings, PartFilesIn(destination, download, attributes)) +
      pb::extensionOf(download);
  Trace(target);
  const bool step = IsStepExtension(pb::extensionOf(download));
  // This part loaded already, its file gone: another component of it, and
  // the download goes without a copy.
  if (const tag_t loaded = LoadedPartOfName(step ? pb::withoutExtension(target) + L".prt" : target, attributes);
      loaded != NULL_TAG) {
    char loadedName[kNxMaxFileSpec + 1] = {};
    UF_PART_ask_part_name(loaded, loadedName);
    tag_t part = NULL_TAG;
    if (Insert_to_assem(workPart, pb::gbkToWide(loadedName), &part) == 0) return kNothingPlaced;
    pb::deleteFile(download);
    if (part != NULL_TAG) AssignPartAttributes(part, attributes);
    return kInsertDone;
  }
  const bool placesCopy = PlacesACopy(download, target);
  if (!PlaceDownload(download, target)) {
    ShowMessage(L"无法找到保存路径，请检查！");
    return kSaveFolderMissing;
  }

  std::wstring partPath;
  if (step) {
    Trace(L"begin to convert step file");
    if (ConvertStepFileToPart(partPath, target) == 0) {
      Trace(L"convert step file failed!");
      if (placesCopy) GiveBackDownload(target, download);
      return kConversionFailed;
    }
    Trace(L"convert step file successed!");
  } else {
    partPath = target;
  }
  if (partPath.empty()) return kConversionFailed;

  tag_t part = NULL_TAG;
  if (Insert_to_assem(workPart, partPath, &part) == 0) return kNothingPlaced;
  // A part file NX could not read was not added (NX said why).
  if (part == NULL_TAG && placesCopy && partPath == target) GiveBackDownload(target, download);
  if (part != NULL_TAG) AssignPartAttributes(part, attributes);
  return kInsertDone;
}

int OpenLibPart(const char* userSetPath, const char* customBomPath) {
  const clientcfg::CadUserSettings settings = ReadSettings(userSetPath);
  const std::wstring download = settings.DownPartPath;
  if (!pb::fileExists(download)) {
    platform::ui::messageBox(nullptr, L"下载零件失败。", L"Vantor", platform::ui::MB_OK);
    return kDownloadMissing;
  }
  std::wstring folder = settings.SaveFolder;
  if (folder.empty()) folder = pb::folderOf(download);
  folder = WithOneBackslash(folder);
  const std::wstring extension = pb::extensionOf(download);
  const auto attributes = clientcfg::PartAttributes(ReadAttributeList(customBomPath), settings);
  // The name becomes a file of the save folder: a name that could name a
  // path elsewhere is refused and the download stays. Opened on its own, a
  // part of the name loaded already is not passed over: the user is told
  // below that it is there.
  clientcfg::PartFolder where = PartFilesIn(folder, download, attributes);
  where.takenElsewhere = nullptr;
  const clientcfg::PartFileNameChoice choice = clientcfg::PartFileNameOf(settings, clientcfg::kCadUG, where);
  const std::wstring& name = choice.name;
  if (!choice.usable) {
    ShowMessage(clientcfg::UnusableFileNameText(name));
    return kSaveFolderMissing;
  }
  const std::wstring target = folder + name + extension;
  const bool placesCopy = PlacesACopy(download, target);
  if (!PlaceDownload(download, target)) {
    ShowMessage(L"无法找到保存路径，请检查！");
    return kSaveFolderMissing;
  }

  std::wstring partPath;
  if (pb::compareNoCase(extension, L".stp") == 0 || pb::compareNoCase(extension, L".step") == 0) {
    if (ConvertStepFileToPart(partPath, target) == 0 && placesCopy) GiveBackDownload(target, download);
  } else {
    partPath = target;
  }
  // No part file: nothing can be opened, which is not a success.
  if (partPath.empty()) return kConversionFailed;

  const std::string file = pb::wideToGbk(partPath);
  const int loaded = UF_PART_is_loaded(file.c_str());
  if (loaded == kNxPartNotLoaded) {
    tag_t part = NULL_TAG;
    NxLoadStatus status;
    const int opened = UF_PART_open(file.c_str(), &part, &status);
    if (opened != 0) ShowFailMessage(opened);
    UF_PART_free_load_status(&status);
    // Attributes go only onto a part that opened: with none, the save that
    // follows them would save the user's work part instead.
    if (opened != 0 || part == NULL_TAG) {
      if (placesCopy && partPath == target) GiveBackDownload(target, download);
      return kNothingPlaced;
    }
    AssignPartAttributes(part, attributes);
    return kInsertDone;
  }
  if (loaded == kNxPartFullyLoaded || loaded == kNxPartPartiallyLoaded) {
    ShowMessage(L"内存中已有同名零件，打开失败！");
    return kNothingPlaced;
  }
  ShowFailMessage(loaded);
  return kNothingPlaced;
}

}  // namespace nxplug
