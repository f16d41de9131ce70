// Class objects, CoCreateInstance, aggregation, server registration in the
// registry stand-in, connection points and 64-bit VARIANTs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "platform/base/registry.h"
#include "platform/com/activation.h"
#include "platform/com/aggregate.h"
#include "platform/com/class_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/persist.h"
#include "platform/com/picture.h"
#include "platform/com/variant.h"
#include "tests/support/com_outer.h"

namespace {

namespace pc = platform::com;
namespace reg = platform::base::registry;
using platform::base::RegistryRoot;

// A test interface with a fixed IID. Thing always answers 42, so an object created through the
// class object is recognisable.
struct IThing : pc::IUnknown {
  static constexpr pc::IID iid = pc::guid("11111111-2222-3333-4444-555555555555");
  virtual int value() = 0;
};
class Thing final : public pc::Object<IThing> {
 public:
  int value() override { return 42; }
};
// The class id under which Thing's class object is registered and written to the registry.
constexpr pc::CLSID kThingClass = pc::guid("AAAAAAAA-0000-0000-0000-000000000001");

class RegistryFile : public ::testing::Test {
 protected:
  // Points the registry at a JSON file in a directory named by the process id, so concurrent runs
  // do not share it. TearDown unsets the variable and deletes the directory.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kvxcom-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("KVX_REGISTRY_FILE", (dir_ / "registry.json").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KVX_REGISTRY_FILE");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(RegistryFile, CreateInstanceThroughARegisteredClassObject) {
  pc::ComPtr<pc::IUnknown> out;
  // Before any class object is registered, creation fails and the out pointer stays empty.
  EXPECT_EQ(pc::REGDB_E_CLASSNOTREG,
            pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, out.putVoid()));
  EXPECT_FALSE(out);

  auto factory = pc::make<pc::ClassFactory<Thing>>();
  // The nonzero cookie is what revokeClassObject takes back at the end.
  uint32_t cookie = pc::registerClassObject(kThingClass, factory.get());
  ASSERT_NE(0u, cookie);
  pc::ComPtr<IThing> a, b;
  ASSERT_EQ(pc::S_OK, pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, a.putVoid()));
  ASSERT_EQ(pc::S_OK, pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, b.putVoid()));
  EXPECT_EQ(42, a->value());
  EXPECT_NE(a, b);  // a new object each time
  // Aggregation is refused, an unknown interface leaves the out pointer null.
  pc::ComPtr<pc::IUnknown> outer = a.as<pc::IUnknown>(), none;
  // A non-null outer IUnknown asks for aggregation, which this class refuses.
  EXPECT_EQ(pc::CLASS_E_NOAGGREGATION,
            pc::coCreateInstance(kThingClass, outer.get(), pc::CLSCTX_ALL, IThing::iid, none.putVoid()));
  EXPECT_EQ(pc::E_NOINTERFACE,
            pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, pc::IPersistStream::iid, none.putVoid()));
  EXPECT_FALSE(none);
  // A null out pointer is answered with E_POINTER.
  EXPECT_EQ(pc::E_POINTER, pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, nullptr));

  EXPECT_EQ(pc::S_OK, pc::revokeClassObject(cookie));
  // A cookie works once: revoking it again is E_INVALIDARG, and afterwards the class is no longer
  // registered.
  EXPECT_EQ(pc::E_INVALIDARG, pc::revokeClassObject(cookie));
  EXPECT_EQ(pc::REGDB_E_CLASSNOTREG,
            pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, none.putVoid()));
}

// An object that can be aggregated, counting the instances alive.
class Part : public pc::Object<IThing> {
 public:
  // alive rises in the constructor and falls in the destructor, so tests can see when an
  // aggregated Part is freed along with its outer object.
  Part() { ++alive; }
  ~Part() override { --alive; }
  int value() override { return 7; }
  static inline int alive = 0;
};

struct IOuter : pc::IUnknown {
  static constexpr pc::IID iid = pc::guid("11111111-2222-3333-4444-666666666666");
  virtual int outerValue() = 0;
};

// An outer object that aggregates a Part.
class Whole final : public kvxtest::OuterObject<IOuter> {
 public:
  // The Part is created with this Whole as its outer object, asking for IUnknown. created keeps
  // the result and starts at E_FAIL, so a creation that never ran shows as a failure.
  Whole() { created = pc::createInstance<Part>(Self(), pc::IID_IUnknown, inner.putVoid()); }
  int outerValue() override { return 1; }
  pc::HRESULT created = pc::E_FAIL;
};

TEST(Aggregation, AnAggregatedObjectIsPartOfItsOuterObject) {
  {
    auto whole = pc::make<Whole>();
    ASSERT_EQ(whole->created, pc::S_OK);
    ASSERT_TRUE(whole->inner);
    EXPECT_EQ(Part::alive, 1);
    // Later counts are compared against this baseline instead of a fixed number.
    const uint32_t wholeRefs = whole->referenceCount();

    // The part's interface, reached through the outer object, is the part's
    // own; asked for IUnknown or the outer object's interfaces it answers as
    // the outer object, and its references are the outer object's.
    pc::ComPtr<IThing> thing = whole.as<IThing>();
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->value(), 7);
    // Getting the part's interface adds a reference to the whole, not to the part.
    EXPECT_EQ(whole->referenceCount(), wholeRefs + 1);
    EXPECT_EQ(thing.as<pc::IUnknown>().get(), static_cast<pc::IUnknown*>(static_cast<IOuter*>(whole.get())));
    pc::ComPtr<IOuter> outer = thing.as<IOuter>();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->outerValue(), 1);

    // The non-delegating IUnknown answers for the part alone: IUnknown is
    // itself, and the part's interfaces hold the outer object.
    pc::ComPtr<pc::IUnknown> self;
    // inner holds the part's non-delegating IUnknown. Asking it for IUnknown gives back the same
    // pointer, and it knows nothing of IOuter.
    ASSERT_EQ(whole->inner->QueryInterface(pc::IID_IUnknown, self.putVoid()), pc::S_OK);
    EXPECT_EQ(self.get(), whole->inner.get());
    pc::ComPtr<IOuter> none;
    EXPECT_EQ(whole->inner->QueryInterface(IOuter::iid, none.putVoid()), pc::E_NOINTERFACE);
    EXPECT_FALSE(none);
    self.reset();
    thing.reset();
    outer.reset();
    // Releasing the three pointers returns the whole to its baseline count.
    EXPECT_EQ(whole->referenceCount(), wholeRefs);
  }
  // The part goes with the outer object that held it.
  EXPECT_EQ(Part::alive, 0);
}

TEST(Aggregation, CreationAsksForTheNonDelegatingUnknownOnly) {
  auto whole = pc::make<Whole>();
  pc::ComPtr<IThing> thing;
  // An aggregated Part may only be asked for IUnknown. Asking for IThing fails and creates
  // nothing, so alive stays at the whole's one part.
  EXPECT_EQ(pc::createInstance<Part>(whole.get(), IThing::iid, thing.putVoid()), pc::CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(thing);
  EXPECT_EQ(Part::alive, 1);  // the whole's own part only
  EXPECT_EQ(pc::createInstance<Part>(whole.get(), pc::IID_IUnknown, nullptr), pc::E_POINTER);
  // Without an outer object it is an object of its own.
  ASSERT_EQ(pc::createInstance<Part>(nullptr, IThing::iid, thing.putVoid()), pc::S_OK);
  EXPECT_EQ(thing->value(), 7);
  EXPECT_FALSE(thing.as<IOuter>());
  // The failed request leaves thing empty. The standalone Part it held is gone too, which alive
  // reaching 0 after whole is released confirms.
  EXPECT_EQ(pc::createInstance<Part>(nullptr, IOuter::iid, thing.putVoid()), pc::E_NOINTERFACE);
  EXPECT_FALSE(thing);
  whole.reset();
  EXPECT_EQ(Part::alive, 0);
}

TEST_F(RegistryFile, ServerRegistrationWritesAndRemovesItsKeys) {
  // The test reads back the class name, the versioned and version-independent ProgIDs and the
  // threading model; the other fields are not checked here.
  pc::ServerRegistration entry{kThingClass, L"Thing Class", L"Lib.Thing.1", L"Lib.Thing", true, L"both",
                               L"{29E44FE6-E8AE-4304-9020-858A654852DC}"};
  const auto root = RegistryRoot::ClassesRoot;
  // A stale value under the class key goes: the key is rewritten.
  reg::setString(root, pc::classKey(kThingClass), L"Stale", L"x");
  ASSERT_TRUE(pc::registerInprocServer(entry, L"C:\\bin\\lib.dll"));
  const std::wstring key = L"CLSID\\{AAAAAAAA-0000-0000-0000-000000000001}";
  EXPECT_EQ(L"Thing Class", reg::getString(root, key, L""));
  EXPECT_FALSE(reg::getString(root, key, L"Stale"));
  EXPECT_EQ(L"Lib.Thing.1", reg::getString(root, key + L"\\ProgID", L""));
  EXPECT_EQ(L"Lib.Thing", reg::getString(root, key + L"\\VersionIndependentProgID", L""));
  EXPECT_EQ(L"C:\\bin\\lib.dll", reg::getString(root, key + L"\\InprocServer32", L""));
  EXPECT_EQ(L"both", reg::getString(root, key + L"\\InprocServer32", L"ThreadingModel"));
  EXPECT_EQ(L"Lib.Thing.1", reg::getString(root, L"Lib.Thing\\CurVer", L""));
  // The ProgID resolves through the registry.
  pc::CLSID clsid;
  // The ProgID lookup ignores case, so a lower-case name finds the class.
  EXPECT_EQ(pc::S_OK, pc::clsidFromProgId(L"lib.thing.1", &clsid));
  EXPECT_EQ(kThingClass, clsid);
  // A registered library that cannot be loaded serves nothing.
  pc::ComPtr<pc::IUnknown> out;
  EXPECT_EQ(pc::REGDB_E_CLASSNOTREG,
            pc::coCreateInstance(kThingClass, nullptr, pc::CLSCTX_ALL, IThing::iid, out.putVoid()));

  // Unregistering removes the CLSID key and both ProgID keys, after which the ProgID no longer
  // resolves.
  ASSERT_TRUE(pc::unregisterInprocServer(entry));
  EXPECT_FALSE(reg::keyExists(root, key));
  EXPECT_FALSE(reg::keyExists(root, L"Lib.Thing.1"));
  EXPECT_FALSE(reg::keyExists(root, L"Lib.Thing"));
  EXPECT_EQ(pc::CO_E_CLASSSTRING, pc::clsidFromProgId(L"Lib.Thing.1", &clsid));
}

struct IEvents : pc::IUnknown {
  static constexpr pc::IID iid = pc::guid("22222222-2222-3333-4444-555555555555");
  virtual void fired(int n) = 0;
};
class Sink final : public pc::Object<IEvents> {
 public:
  // Records each event, then runs onFire, which the connection test uses to unadvise from inside
  // an event.
  void fired(int n) override {
    got.push_back(n);
    if (onFire) onFire();
  }
  std::vector<int> got;
  std::function<void()> onFire;
};
class Source final : public pc::Object<pc::IConnectionPointContainer> {
 public:
  // The point is created for IEvents with this object as its container. The destructor disconnects
  // every sink, so none is still held after the source goes.
  Source() : point(new pc::ConnectionPoint(IEvents::iid, this)) {}
  ~Source() override { point->disconnectAll(); }
  pc::HRESULT FindConnectionPoint(const pc::IID& iid, pc::IConnectionPoint** out) override {
    if (!out) return pc::E_POINTER;
    *out = nullptr;
    // Only IEvents has a point. Any other IID gets CONNECT_E_NOCONNECTION with *out already set to
    // null.
    if (iid != IEvents::iid) return pc::CONNECT_E_NOCONNECTION;
    *out = pc::ComPtr<pc::IConnectionPoint>(point.get()).detach();
    return pc::S_OK;
  }
  void fire(int n) {
    // raise calls the lambda once for each sink connected at the time.
    point->raise([n](pc::IUnknown* s) { static_cast<IEvents*>(s)->fired(n); });
  }
  pc::ComPtr<pc::ConnectionPoint> point;
};

TEST(ConnectionPoints, AdviseRaiseAndUnadviseEvenDuringAnEvent) {
  auto source = pc::make<Source>();
  auto first = pc::make<Sink>(), second = pc::make<Sink>();
  uint32_t c1 = 0, c2 = 0, none = 0;
  ASSERT_EQ(pc::S_OK, pc::advise(source.get(), first.get(), IEvents::iid, &c1));
  ASSERT_EQ(pc::S_OK, pc::advise(source.get(), second.get(), IEvents::iid, &c2));
  // Each connection gets its own cookie.
  EXPECT_NE(c1, c2);
  // A sink without the interface, an interface without a point.
  EXPECT_EQ(pc::CONNECT_E_CANNOTCONNECT, pc::advise(source.get(), source.get(), IEvents::iid, &none));
  EXPECT_EQ(pc::CONNECT_E_NOCONNECTION, pc::advise(source.get(), first.get(), IThing::iid, &none));

  source->fire(1);
  // The first sink unadvises the second during the event: the second is not
  // called, and nothing it held is used after it went.
  first->onFire = [&] { pc::unadvise(source.get(), IEvents::iid, c2); };
  // Dropping the test's reference leaves the connection as the only holder of the second sink.
  second.reset();
  source->fire(2);
  EXPECT_EQ(std::vector<int>({1, 2}), first->got);
  // One sink is left, because unadvising during raise removed the second connection at once.
  EXPECT_EQ(1u, source->point->sinkCount());
  EXPECT_EQ(pc::CONNECT_E_NOCONNECTION, pc::unadvise(source.get(), IEvents::iid, c2));
  first->onFire = [&] { pc::unadvise(source.get(), IEvents::iid, c1); };
  source->fire(3);
  // The first sink unadvised itself during event 3, so event 4 reaches no sink.
  source->fire(4);
  EXPECT_EQ(std::vector<int>({1, 2, 3}), first->got);
  // A count of 1 shows the connection released its reference when the sink unadvised.
  EXPECT_EQ(1u, first->referenceCount());  // the point holds nothing
}

TEST(Variant64, AValueBeyond32BitsSurvivesCopiesAndReferences) {
  // A value that needs more than 32 bits makes the Variant VT_I8.
  const int64_t big = int64_t(0x7FEDCBA987654321);
  pc::Variant v(big);
  EXPECT_EQ(pc::VT_I8, v.vt);
  pc::Variant copy(v);
  EXPECT_EQ(big, copy.toInt64());
  int64_t target = -5;
  auto ref = pc::Variant::reference(&target);
  EXPECT_EQ(-5, ref.toInt64());
  // toInt64 widens a 32-bit value; for the string here it returns the fallback argument, 9.
  EXPECT_EQ(7, pc::Variant(int32_t(7)).toInt64());
  EXPECT_EQ(9, pc::Variant(L"x").toInt64(9));
}

TEST(Picture, KeepsItsModuleAndResource) {
  auto p = pc::createPictureDisp(L"C:\\bin\\caxaplug.dll", 238);
  std::wstring module;
  int id = 0;
  // pictureSource returns the module and id given at creation, and the picture also answers as
  // IDispatch.
  ASSERT_TRUE(pc::pictureSource(p.get(), &module, &id));
  EXPECT_EQ(L"C:\\bin\\caxaplug.dll", module);
  EXPECT_EQ(238, id);
  EXPECT_TRUE(p.as<pc::IDispatch>());
}

}  // namespace
