/*
 * A simulated CAD program for the host's tests. kvxCreateCadProgram builds a TestCad, which
 * publishes itself in g_running so that TestCadRecord, called by a loaded add-in, can parse JSON
 * text and append it to the records. loadAddin resolves the add-in's entry points and keeps the
 * unload one for unloadAddin. The records and the host's arguments make up the model state.
 */
#include "testcad.h"

#include <atomic>
#include <string>

#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/framework/cad_program.h"

namespace pc = platform::cad;
using nlohmann::json;

namespace {

class TestCad;
// Null while no TestCad exists; TestCadRecord reads it to find the program to record into.
std::atomic<TestCad*> g_running{nullptr};

class TestCad : public pc::Simulation, public pc::CadProgram {
 public:
  explicit TestCad(const pc::CadHostContext& host) : Simulation("testcad"), arguments_(host.arguments) {
    g_running = this;
  }
  ~TestCad() override { g_running = nullptr; }

  pc::Simulation& simulation() override { return *this; }

  bool loadAddin(void* library, const std::wstring& addinPath, std::string& error) override {
    // The scripted LoadAddin call runs first, so a scripted failure refuses before the library's
    // entry points are looked up.
    if (!call("LoadAddin", {{"path", platform::base::wideToUtf8(addinPath)}})) {
      error = "loading add-ins fails (scripted)";
      return false;
    }
    auto load = reinterpret_cast<int (*)()>(platform::base::getProcAddress(library, kTestAddinLoad));
    if (!load) {
      error = std::string("the add-in has no entry point ") + kTestAddinLoad;
      return false;
    }
    // The unload entry point is optional; when it is missing, unload_ stays null and unloadAddin
    // skips it.
    unload_ = reinterpret_cast<void (*)()>(platform::base::getProcAddress(library, kTestAddinUnload));
    const int result = load();
    if (result != 0) {
      error = std::string(kTestAddinLoad) + " answered " + std::to_string(result);
      return false;
    }
    return true;
  }

  void unloadAddin() override {
    call("UnloadAddin");
    if (unload_) unload_();
  }

  bool record(json value) {
    // Always returns true. The Simulation mutex guards records_ against concurrent records from
    // add-in threads.
    std::lock_guard lock(mutex());
    records_.push_back(std::move(value));
    return true;
  }

 protected:
  json modelState() const override { return {{"records", records_}, {"arguments", arguments_}}; }
  void seedModel(const json& model) override {
    // Only the records are seeded; the arguments always come from the host context.
    if (model.contains("records")) records_ = model.at("records");
  }

 private:
  std::vector<std::string> arguments_;
  json records_ = json::array();
  void (*unload_)() = nullptr;
};

}  // namespace

extern "C" CADSIM_PROGRAM_API pc::CadProgram* kvxCreateCadProgram(const pc::CadHostContext* host) {
  return host ? new TestCad(*host) : nullptr;
}

extern "C" bool TestCadRecord(const char* text) {
  TestCad* cad = g_running.load();
  if (!cad || !text) return false;
  // Parses without exceptions. Text that is not JSON gives a discarded value and a false result.
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return false;
  return cad->record(std::move(value));
}
