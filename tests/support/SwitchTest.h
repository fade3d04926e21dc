// The fixture for what a script can't reach: the host's own switches, driven by script lines and,
// in between, by C++. The audit is on, and time starts afresh for each test.
#pragma once

#include <gmock/gmock.h>

#include <list>

#include "Script.h"
#include "Vask/Path.h"

// The interfaces that tests speak of most.
inline const Brix::IntfId et1("Ethernet1");
inline const Brix::IntfId et2("Ethernet2");
inline const Brix::IntfId et3("Ethernet3");
inline const Brix::IntfId po1("Port-Channel1");
inline const Brix::IntfId po2("Port-Channel2");

// A fresh virtual clock, and the diagnostic output collected.
class PlatformTest : public testing::Test {
protected:
   PlatformTest();
   ~PlatformTest() override;

   static void run(double seconds) { Vask::activityManager().run(seconds); }

   // The log and trace lines so far that contain the text. Each begins with its time and switch.
   std::vector<std::string> logged(std::string_view text) const;

private:
   std::vector<std::string> diagnostics_;
};

using Bytes = std::vector<std::uint8_t>;

struct SentFrame {
   double time; // Since the start.
   Bytes bytes;
};

// Starts with one switch, "left", whose agent runs. A handler that throws fails the test.
class SwitchTest : public PlatformTest {
protected:
   SwitchTest();
   ~SwitchTest() override;

   // Plays script lines and gives what they print. A line that fails ends the test.
   std::string play(std::string_view lines);

   Host::Switch& sw() const { return script_.current(); }
   Host::Switch& sw(const Vask::Name& name) const { return script_.named(name); }
   Vask::Path path(std::string_view text) const { return {&sw(), text}; }
   std::string get(std::string_view text) const { return path(text).text(); }

   // From now on, every frame that this port of the current switch sends is added to the list.
   const std::vector<SentFrame>& capture(Brix::IntfId port);

private:
   std::list<std::vector<SentFrame>> captures_;
   std::ostringstream out_;
   Host::Script script_{out_, {.audit = true}};
};
