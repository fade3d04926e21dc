// The fixtures' set-up and tear-down.
#include "SwitchTest.h"

#include "Vask/Log.h"
#include "Vask/Trace.h"

// Puts a test on virtual time and gathers its log lines, then lets it play script lines and look
// at what was printed, logged or sent. The sink holds `this`, so the destructor has to take it
// out.
PlatformTest::PlatformTest() {
   Vask::activityManager().clock().startVirtual();
   Vask::diagnosticSinkIs([this](const std::string& line) { diagnostics_.push_back(line); });
}

PlatformTest::~PlatformTest() {
   Vask::diagnosticSinkIs(nullptr);
   for (const auto& facility : Vask::TraceHandle::facilities()) {
      Vask::TraceHandle::levelsIs(facility, "");
   }
}

std::vector<std::string> PlatformTest::logged(std::string_view text) const {
   std::vector<std::string> lines = diagnostics_;
   std::erase_if(lines, [&](const auto& line) { return line.find(text) == std::string::npos; });
   return lines;
}

SwitchTest::SwitchTest() {
   play("switch left");
}

SwitchTest::~SwitchTest() {
   EXPECT_THAT(logged("exception in a handler"), testing::IsEmpty());
}

std::string SwitchTest::play(std::string_view lines) {
   // Emptied so that the result holds this call's output alone.
   out_.str("");
   std::istringstream in{std::string(lines)};
   for (std::string line; std::getline(in, line);) {
      try {
         script_.execute(line);
      } catch (const std::runtime_error& error) {
         throw std::runtime_error(line + "\n" + error.what());
      }
   }
   return out_.str();
}

const std::vector<SentFrame>& SwitchTest::capture(Brix::IntfId port) {
   // A list, so that the reference returned and the one in the tap stay valid as more captures
   // join. Being declared before script_, it also outlives it.
   auto& frames = captures_.emplace_back();
   sw().port(port).tapIs([&frames](Brix::Frame frame) {
      frames.push_back({Vask::activityManager().clock().elapsed(), {frame.begin(), frame.end()}});
   });
   return frames;
}
