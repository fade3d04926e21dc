// The engine's handlers note their entry twice: as a trace, and as a record in the flight recorder.
#pragma once

#include "Rapilog/Rapilog.h"
#include "Vask/Trace.h"

#define LACP_TRACE_ENTRY() (VASK_TRACE_ENTRY(), RAPILOG("{}", __PRETTY_FUNCTION__))

#define LACP_TRACE_ENTRY_FOR(intf) \
   (VASK_TRACE_ENTRY(intf), RAPILOG("{} for {}", __PRETTY_FUNCTION__, intf))

// The same, with one labelled value behind it.
#define LACP_TRACE_ENTRY_WITH(intf, label, value) \
   (VASK_TRACE_ENTRY(intf, label, value), \
    RAPILOG("{} for {}" label "{}", __PRETTY_FUNCTION__, intf, value))
