// Reading and writing a model file of 2000 features through the model document,
// against TinyXML's own parse and print of the same file, in one run with the
// repetitions interleaved. Prints the ratio of the medians (ours / TinyXML's):
// the overhead of the bounded loader and the record layer.
//
// Run by hand: build/bin/featstore_document_bench
#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "modeler/featstore/KVXRecords.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "platform/base/files.h"
#include "tests/support/bench_ratio.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFeatures = 2000;
fs::path g_folder;

std::string windowsPath(const char* name) {
  return platform::base::fromHostPathA((g_folder / name).string());
}

KVXContour rectangle(double w, double h) {
  KVXContour c;
  c.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(w, 0, 0)));
  c.AddLine(KVXLine(KVXPoint(w, 0, 0), KVXPoint(w, h, 0)));
  c.AddLine(KVXLine(KVXPoint(w, h, 0), KVXPoint(0, h, 0)));
  bool sense = true;
  c.AddArc(KVXArc(h / 2, KVXPoint(0, h, 0), KVXPoint(0, 0, 0), KVXPoint(0, h / 2, 0),
                  KVXVector(0, 0, 1), sense, false));
  return c;
}

// A coloured model of extrudes, revolves and fillets in turn, with parameters
// and a feature table of groups of ten.
void writeModel(const std::string& path) {
  KVXXMLOperation doc;
  doc.m_bColor = true;
  for (int i = 0; i < 5; ++i) doc.m_paramSteps.push_back({"P" + std::to_string(i), "", 10.0 + i});
  for (int i = 0; i < kFeatures; ++i) {
    std::string name;
    KVXBaseData* record = nullptr;
    switch (i % 3) {
      case 0: {
        auto* e = new KVXExtrudeData();
        e->m_vecContours.push_back(rectangle(40 + i, 20));
        ExtrudeDirData d;
        d.m_vecDir = KVXVector(0, 0, 1);
        d.m_nEndType = ExtrudeDirData::kBlind;
        d.m_pEndValue = new double(5 + i * 0.01);
        e->m_vecDirData.push_back(d);
        name = "Boss" + std::to_string(i);
        record = e;
        break;
      }
      case 1: {
        auto* r = new KVXRevolveData();
        r->m_vecContours.push_back(rectangle(10, 30 + i));
        r->m_vecAxisDir = KVXVector(0, 1, 0);
        r->m_dAngle1 = 3.14159265358979;
        name = "Revolve" + std::to_string(i);
        record = r;
        break;
      }
      default: {
        auto* f = new KVXFilletData();
        f->m_vecContours.push_back(rectangle(5, 5));
        f->m_dRadius = 1.5;
        name = "Fillet" + std::to_string(i);
        record = f;
        break;
      }
    }
    record->m_strName = name;
    record->m_pParser = &doc.m_parser;
    record->m_bColor = true;
    record->m_color = KVXColor(i % 256, 100, 200);
    doc.m_records.push_back(record);
    if (i % 10 == 0) {
      doc.m_featureTable.emplace_back();
      doc.m_groupColors.emplace_back(i % 256, 0, 0);
    }
    doc.m_featureTable.back().push_back(name);
  }
  doc.WriteXML();
  if (!doc.SaveXML(path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The length of the document printed as SaveXML prints it. The printed text
// stays in the printer: a copy of it is no part of either side's job, and its
// 7 MB allocation would be measured as if it were.
size_t printedDocument(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  doc.Accept(&printer);
  benchmark::DoNotOptimize(printer.Str().data());
  return printer.Str().size();
}

// Ours: the whole model read into records and written back as text.
void DocumentReadWrite(benchmark::State& state) {
  const std::string path = windowsPath("model.xml");
  size_t records = 0;
  for (auto _ : state) {
    KVXXMLOperation doc;
    if (!doc.ReadXML(path)) state.SkipWithError("model not read");
    records = doc.m_records.size();
    doc.m_parser.clear();
    doc.WriteXML();
    benchmark::DoNotOptimize(printedDocument(*doc.m_parser.document()));
  }
  state.counters["records"] = static_cast<double>(records);
}

// TinyXML alone: the same file parsed and printed. Like the model document's
// loader it keeps no rows and columns of the nodes, which neither job reports.
void TinyXmlParsePrint(benchmark::State& state) {
  const std::string host = (g_folder / "model.xml").string();
  for (auto _ : state) {
    TiXmlDocument doc;
    doc.SetTabSize(0);
    if (!doc.LoadFile(host.c_str(), TIXML_ENCODING_UNKNOWN)) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(printedDocument(doc));
  }
}

// For reference: ours with the save to a file (written beside and renamed).
void DocumentReadWriteSave(benchmark::State& state) {
  const std::string path = windowsPath("model.xml");
  const std::string out = windowsPath("saved.xml");
  for (auto _ : state) {
    KVXXMLOperation doc;
    doc.ReadXML(path);
    doc.m_parser.clear();
    doc.WriteXML();
    if (!doc.SaveXML(out)) state.SkipWithError("not saved");
  }
}

BENCHMARK(DocumentReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TinyXmlParsePrint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DocumentReadWriteSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  kvx::bench::InitializeSideBySide(argc, argv);
  g_folder = fs::temp_directory_path() / ("kvx-featstore-bench-" + std::to_string(::getpid()));
  fs::create_directories(g_folder);
  writeModel(windowsPath("model.xml"));
  std::printf("model file: %d features, %ju bytes\n", kFeatures,
              static_cast<uintmax_t>(fs::file_size(g_folder / "model.xml")));

  kvx::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.seconds("DocumentReadWrite"), theirs = reporter.seconds("TinyXmlParsePrint");
  if (ours > 0 && theirs > 0)
    std::printf("\nread + write: ours %.1f ms, TinyXML parse + print %.1f ms, time ratio %.2f (target <= 1.20)\n",
                ours * 1e3, theirs * 1e3, ours / theirs);
  std::error_code ec;
  fs::remove_all(g_folder, ec);
  benchmark::Shutdown();
  return 0;
}
