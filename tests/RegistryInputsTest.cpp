// Every registered type that is built from inputs, built by name with each of its references left
// out in turn, and with all of them left out. It is built and lives through a second of timers, or
// it is refused with a range error that names the type and the input; it never crashes.
// Also which inputs a component waits for.
#include <regex>

#include "Vask/Register.h"
#include "support/SwitchTest.h"

namespace {

class RegistryInputsTest : public PlatformTest {};

struct Reference {
   std::string input;
   const Vask::Type* type;
};

// The inputs of a type that are references, with what they refer to.
std::vector<Reference> referencesOf(const Vask::Type& type) {
   std::vector<Reference> references;
   for (const auto& [input, gather] : type.inputs) {
      const auto* attribute = type.attribute(input);
      if (attribute && attribute->type && attribute->type().isObject) {
         references.push_back({input, &attribute->type()});
      }
   }
   return references;
}

// A type that can stand for `type`: itself, or the first creatable type derived from it.
const Vask::Type* creatable(const Vask::Type& type) {
   if (type.create) {
      return &type;
   }
   for (const auto& [name, registered] : Vask::registeredTypes()) {
      if (registered->create && registered->derivesFrom(type)) {
         return registered;
      }
   }
   return nullptr;
}

// An object of the type, built from a sample of each of its inputs; none if that can't be done.
Vask::Value sample(const Vask::Type& type, int depth = 0);

Vask::Arguments samplesFor(const Vask::Type& type, int depth) {
   Vask::Arguments arguments;
   for (const auto& [input, referred] : referencesOf(type)) {
      arguments[input] = sample(*referred, depth + 1);
   }
   return arguments;
}

Vask::Value sample(const Vask::Type& type, int depth) {
   const Vask::Ptr<Vask::PtrInterface> none;
   const auto* built = creatable(type);
   if (!built || depth > 2) {
      return none;
   }
   try {
      if (built->inputs.empty() && built->derivesFrom(Vask::Entity::staticType())) {
         return Vask::create(built->name, {{"name", Vask::Name("sample")}});
      }
      auto arguments = samplesFor(*built, depth);
      if (built->name == "Ulvo::TimerWheel") {
         arguments["tickMsecs"] = std::uint32_t(10);
      }
      return Vask::create(built->name, arguments);
   } catch (const Vask::RangeException&) {
      return none;
   }
}

// Built, or refused for an input that it was not given. A refusal must name the type and that
// input: one that was left out, or one that the generic interface can't give.
void expectBuiltOrRefused(const Vask::Type& type, const Vask::Arguments& given,
                          std::vector<std::string> leftOut) {
   for (const auto& input : type.required) {
      if (!type.inputs.contains(input)) {
         leftOut.push_back(input);
      }
   }
   try {
      const auto object = Vask::create(type.name, given);
      EXPECT_TRUE(object);
      Vask::activityManager().run(1);
   } catch (const Vask::RangeException& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(type.name), std::string::npos) << what;
      EXPECT_TRUE(std::ranges::any_of(leftOut, [&](const auto& input) {
         return std::regex_search(what,
                                  std::regex("(^|[^A-Za-z0-9])" + input + "([^A-Za-z0-9]|$)"));
      })) << what;
   }
}

TEST_F(RegistryInputsTest, NoTypeCrashesWhenBuiltWithoutSomeOfItsInputs) {
   std::size_t walked = 0;
   for (const auto& [name, type] : Vask::registeredTypes()) {
      const auto references = referencesOf(*type);
      if (!type->create || references.empty()) {
         continue;
      }
      ++walked;
      SCOPED_TRACE(name);
      std::vector<std::string> all;
      all.reserve(references.size());
      for (const auto& reference : references) {
         all.push_back(reference.input);
      }
      expectBuiltOrRefused(*type, {}, all);
      for (const auto& reference : references) {
         SCOPED_TRACE("without " + reference.input);
         auto given = samplesFor(*type, 0);
         given.erase(reference.input);
         expectBuiltOrRefused(*type, given, {reference.input});
      }
   }
   EXPECT_GT(walked, 50u);
}

// The generic interface refuses a required input that is left out or given as none, and builds
// the object once it is given.
TEST_F(RegistryInputsTest, ARequiredInputIsRefusedUntilItIsGiven) {
   const std::string type = "Lag::ELISDCounterReactor";
   const Vask::Value none = Vask::Ptr<Vask::PtrInterface>();
   const Vask::Value wheel = sample(*Vask::registeredTypes().at("Ulvo::TimerWheel"));
   for (const auto& given : {Vask::Arguments{}, Vask::Arguments{{"periodicCounterUpdate", none}}}) {
      EXPECT_THAT([&] { Vask::create(type, given); },
                  testing::ThrowsMessage<Vask::RangeException>(testing::AllOf(
                     testing::HasSubstr("'periodicCounterUpdate'"), testing::HasSubstr(type))));
   }
   EXPECT_TRUE(Vask::create(type, {{"periodicCounterUpdate", wheel}}));
}

} // namespace

namespace Testing {

// A component that waits for some of its inputs and works without others.
class Gate : public Vask::PtrInterface {
public:
   struct VaskStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Gate> {
      using Watcher::Watcher;
   };

   VASK_COMPONENT(Gate, Vask::PtrInterface,
      VASK_INPUT(config, Vask::Ptr<const Vask::Entity>)
      VASK_WATCHED_INPUT(status, VaskStatus)
      VASK_REQUIRED_INPUT(wheel, Vask::Ptr<const Vask::Entity>)
      VASK_INPUT(parent, Vask::PtrInterface*)
      VASK_OPTIONAL_INPUT(debug, Vask::Ptr<const Vask::Entity>)
      VASK_OPTIONAL_WATCHED_INPUT(peer, VaskStatus)
      VASK_INPUT(count, std::uint32_t));

   explicit Gate(Inputs inputs) : inputs_(std::move(inputs)) {}
};

VASK_REGISTER(Gate);

} // namespace Testing

namespace {

using Testing::Gate;

// Every reference or way back counts, whatever else it is, but for those declared optional; a
// value does not. A watched input that is re-pointed counts as what it now watches.
TEST_F(RegistryInputsTest, AComponentsInputsAreGivenWhenEveryOneThatItWaitsForIsThere) {
   const auto entity = Vask::make<Vask::Entity>("entity");
   const auto status = Vask::make<Interface::EthLagIntfStatus>(po1);
   const Gate::Inputs all{.config = entity,
                          .status = status,
                          .wheel = entity,
                          .parent = entity.get(),
                          .debug = entity,
                          .peer = status,
                          .count = 1};
   using Change = void (*)(Gate::Inputs&);
   for (const auto& [what, change, given] : {
           std::tuple<const char*, Change, bool>{"all", [](Gate::Inputs&) {}, true},
           {"without config", [](Gate::Inputs& in) { in.config = nullptr; }, false},
           {"without status", [](Gate::Inputs& in) { in.status = nullptr; }, false},
           {"without wheel", [](Gate::Inputs& in) { in.wheel = nullptr; }, false},
           {"without parent", [](Gate::Inputs& in) { in.parent = nullptr; }, false},
           {"without the optional ones",
            [](Gate::Inputs& in) {
               in.debug = nullptr;
               in.peer = nullptr;
            },
            true},
           {"without a count", [](Gate::Inputs& in) { in.count = 0; }, true},
           {"without anything", [](Gate::Inputs& in) { in = {}; }, false},
        }) {
      SCOPED_TRACE(what);
      Gate::Inputs inputs = all;
      change(inputs);
      EXPECT_EQ(Vask::make<Gate>(inputs)->inputsGiven(), given);
   }
   const auto gate = Vask::make<Gate>(all);
   gate->statusIs(nullptr);
   EXPECT_FALSE(gate->inputsGiven());
   gate->peerIs(nullptr);
   gate->statusIs(status);
   EXPECT_TRUE(gate->inputsGiven());
}

} // namespace
