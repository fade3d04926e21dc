// The ring and its reader.
#include "Rapilog/Rapilog.h"

#include <deque>

#include "Vask/Activity.h"

namespace Rapilog {
namespace {

struct Record {
   double time;
   const char* file;
   int line;
   const char* format;
   std::vector<Field> fields;
};

std::size_t ringCapacity = 0;
std::deque<Record> ring;

std::string inWords(const Record& record) {
   std::ostringstream out;
   out.precision(12);
   out << record.time << ' ' << record.file << ':' << record.line << ' ';
   std::string_view rest = record.format;
   for (const auto& field : record.fields) {
      const auto slot = std::min(rest.find("{}"), rest.size());
      out << rest.substr(0, slot);
      std::visit([&](const auto& value) { out << value; }, field);
      rest.remove_prefix(std::min(slot + 2, rest.size()));
   }
   out << rest;
   return out.str();
}

} // namespace

void open(std::size_t capacity) {
   ringCapacity = capacity;
   ring.clear();
}

bool present() {
   return ringCapacity != 0;
}

void append(const char* file, int line, const char* format, std::vector<Field> fields) {
   ring.push_back({Vask::now(), file, line, format, std::move(fields)});
   if (ring.size() > ringCapacity) {
      ring.pop_front();
   }
}

std::vector<std::string> read() {
   std::vector<std::string> lines;
   lines.reserve(ring.size());
   for (const auto& record : ring) {
      lines.push_back(inWords(record));
   }
   return lines;
}

} // namespace Rapilog
