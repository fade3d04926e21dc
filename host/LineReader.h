// The lines of a script, from a file, a pipe or a terminal. What fails raises a std::runtime_error.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Host {

class LineReader {
public:
   // "-" is the standard input.
   explicit LineReader(const std::string& file);
   LineReader(const LineReader&) = delete;
   LineReader& operator=(const LineReader&) = delete;
   ~LineReader();

   bool isTerminal() const;

   // From now on the loop turns while a line is awaited, and once at least for each line. The input
   // ends as soon as `interrupted` holds.
   void turnLoopUntil(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }

   // Nothing at the end of the input.
   std::optional<std::string> next();

private:
   bool isInterrupted() const { return interrupted_ && interrupted_(); }
   void awaitInput() const;
   bool fill();

   int fd_;
   std::string pending_;
   std::function<bool()> interrupted_;
};

} // namespace Host
