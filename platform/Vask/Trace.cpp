// The list of trace handles. Several source files may share a facility.
#include "Vask/Trace.h"

#include <vector>

namespace Vask {
namespace {

// Keeps a list of the live trace handles, so that a facility's levels can be set by name while
// each handle tests only its own bit mask. The list is a local static because handles are static
// objects in several source files, and it must exist before the first one registers.
std::vector<const TraceHandle*>& handles() {
   static std::vector<const TraceHandle*> all;
   return all;
}

} // namespace

TraceHandle::TraceHandle(const char* facility) : facility_(facility) {
   handles().push_back(this);
}

TraceHandle::~TraceHandle() {
   std::erase(handles(), this);
}

std::set<std::string> TraceHandle::facilities() {
   std::set<std::string> names;
   for (const TraceHandle* handle : handles()) {
      names.insert(handle->facility_);
   }
   return names;
}

void TraceHandle::levelsIs(std::string_view facility, std::string_view digits) {
   unsigned levels = 0;
   for (const char digit : digits) {
      if (digit < '0' || digit > '9') {
         refuse(digits, "a list of trace levels, such as 158");
      }
      // "158" sets bits 1, 5 and 8, which gives 0x122. No handle changes until the whole text has
      // been read, so a refused text leaves the levels alone.
      levels |= 1U << (digit - '0');
   }
   for (const TraceHandle* handle : handles()) {
      if (handle->facility_ == facility) {
         handle->levels_ = levels;
      }
   }
}

std::ostringstream TraceHandle::startLine(int level) const {
   std::ostringstream line;
   line.precision(12);
   line << facility_ << '/' << level << ' ';
   return line;
}

} // namespace Vask
