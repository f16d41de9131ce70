// The catalogue side as a program: it prepares an insertion of a sample part
// (the download, the insert job, the settings files), runs the road through
// the system's driver or add-in for the CAD, answering the dialogs as a
// scripted user, and prints what the CAD holds afterwards. The roads are in
// road.h; this file only reads the options.
//
//   catalogue --cad catia --part bolt|bearing|<file> [--part ...] [options]
//   catalogue --cad inventor --part bolt|bearing|<file> [options]
//   catalogue --cad sldworks --part bolt|bearing|<file> [options]
//   catalogue --cad acad --part flange|bracket|<file> [options]
//   catalogue --cad caxa --part bolt|bearing|<file> [options]
//   catalogue --cad nx --part bolt|bearing|<file> [options]
//   catalogue --cad proe --part bolt|bearing|hexnut|<file> [options]
//
//   --part P             for CATIA may be given more than once: the parts
//                        are inserted one after the other in one session,
//                        the settings confirmed (if at all) for the first
//   --work DIR           host folder for the download and the user's
//                        assemblies (default: the current folder)
//   --assembly NAME      the CAD runs with a saved assembly NAME open (CAXA:
//                        the active scene document, default Scene1)
//   --component NAME     ... holding a component NAME (repeatable)
//   --select NAME        ... with that component selected in its tree
//   --target K           the insert-option answer: 0 opens the part on its
//                        own, K the K-th listed assembly (default 1)
//   --save-type 0|1|2    user settings written before (omitted: none yet, so
//   --save-folder DIR    the driver makes them and shows the first-run
//   --file-name NAME     settings dialog)
//   --not-running        the CAD is not running: the wait hint starts it
//   --pick X,Y,Z         the point picked to place the part (default: Escape)
//   --pictures DIR       PNGs of the dialogs shown
//   --state FILE         the CAD's state as JSON
//
// AutoCAD, CAXA, UG NX and Pro/ENGINEER run as the host program with their
// add-in loaded (a real process); the catalogue starts the launcher, which
// signals the add-in (Pro/ENGINEER: the catalogue sends the message itself),
// and the scripted user in the host answers its dialogs:
//   --new-drawing        AutoCAD: "插入到新文件" in the type dialog (default: current)
//   --3d                 AutoCAD: "生成3D模型" (default: 2D views)
//   --cancel             AutoCAD: Cancel in the type dialog
//   --settings-done      AutoCAD, CAXA: user settings written before (no
//                        first-run dialog)
//   --drop X,Y,Z         CAXA: afterwards the part is dropped onto the scene
//                        at that point too (CAXA's data-transfer event)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/win/gui_thread.h"
#include "tools/catalogue/road.h"

namespace {

using catalogue::Options;

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "catalogue: " << why << "\n"
            << "usage: catalogue --cad catia|inventor|sldworks --part bolt|bearing|<file> [--work DIR] [--assembly NAME]\n"
            << "       catalogue --cad acad --part flange|bracket|<file> [--new-drawing] [--3d] [--cancel]\n"
            << "       catalogue --cad caxa --part bolt|bearing|<file> [--assembly NAME] [--target K] [--drop X,Y,Z]\n"
            << "                 [--settings-done] [--pick X,Y,Z] [--pictures DIR] [--state FILE]\n"
            << "       [--component NAME]... [--select NAME] [--target K] [--save-type 0|1|2]\n"
            << "       [--save-folder DIR] [--file-name NAME] [--not-running] [--pick X,Y,Z]\n"
            << "       [--pictures DIR] [--state FILE]\n";
  std::exit(2);
}

// X,Y,Z into `point`; the usage when the text is not three numbers.
void ReadPoint(const std::string& option, const std::string& text, double point[3]) {
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf", &point[0], &point[1], &point[2]) != 3) Usage(option + " takes X,Y,Z");
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--cad") o.cad = value();
    else if (a == "--part") o.parts.push_back(value());
    else if (a == "--work") o.work = value();
    else if (a == "--assembly") o.assembly = value();
    else if (a == "--component") o.components.push_back(value());
    else if (a == "--select") o.select = value();
    else if (a == "--target") o.target = std::atoi(value().c_str());
    else if (a == "--save-type") o.saveType = std::atoi(value().c_str());
    else if (a == "--save-folder") o.saveFolder = value();
    else if (a == "--file-name") o.fileName = value();
    else if (a == "--not-running") o.notRunning = true;
    else if (a == "--new-drawing") o.newDrawing = true;
    else if (a == "--3d") o.threeD = true;
    else if (a == "--cancel") o.cancel = true;
    else if (a == "--settings-done") o.settingsDone = true;
    else if (a == "--pictures") o.pictures = value();
    else if (a == "--state") o.state = value();
    else if (a == "--drop") {
      o.drop = true;
      ReadPoint(a, value(), o.dropPoint);
    } else if (a == "--pick") {
      o.pick = true;
      ReadPoint(a, value(), o.point);
    } else Usage("unknown option " + a);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const catalogue::CadEntry* cad = catalogue::FindCad(o.cad);
  if (!cad) Usage("the CAD is one of: " + catalogue::CadOptions());
  if (o.parts.empty()) Usage("--part is needed");
  if (o.parts.size() > 1 && !cad->manyParts) Usage("--part is given once for this CAD");
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::win::ensureGuiThread();
  return cad->inProcess ? catalogue::RunInProcess(o, *cad) : catalogue::RunHost(o, *cad);
}
