// The fixture for tests of real devices and sockets: the process, and whatever it starts, works in
// an empty network namespace that goes with the test, and on the real clock. Where no namespace can
// be made the test is skipped; with CI=true it fails instead.
#pragma once

#include "Namespace.h"
#include "SwitchTest.h"

class NetworkNamespaceTest : public PlatformTest {
protected:
   void SetUp() override;
   void TearDown() override;

   static void ip(const std::string& commands) { runIp(commands); }
   // Two joined devices, which have carrier on return.
   static void addVethPair(const std::string& one, const std::string& other);

   // Turns the loop until `done` holds, for that long at most, and tells whether it does.
   static bool eventually(const std::function<bool()>& done, double seconds = 10);

private:
   int outerNamespace_ = -1;
};

// While it lives, this process has no capabilities in effect.
class WithoutPrivileges {
public:
   WithoutPrivileges() { effectiveIs(false); }
   WithoutPrivileges(const WithoutPrivileges&) = delete;
   WithoutPrivileges& operator=(const WithoutPrivileges&) = delete;
   ~WithoutPrivileges() { effectiveIs(true); }

private:
   static void effectiveIs(bool effective);
};
