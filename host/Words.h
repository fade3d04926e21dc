// The words of one script line, which a command takes from the left. Whatever is missing, left over
// or unreadable raises a RangeException that says what would be right.
#pragma once

#include <deque>
#include <optional>

#include "Brix/IntfId.h"

namespace Host {

// The spellings that a word may have, each with its meaning.
template <class T>
using Choices = std::vector<std::pair<std::string_view, T>>;

template <class T>
T choose(std::string_view word, const Choices<T>& choices) {
   std::vector<std::string_view> spellings;
   for (const auto& [spelling, meaning] : choices) {
      if (spelling == word) {
         return meaning;
      }
      spellings.push_back(spelling);
   }
   Vask::refuse(word, "one of " + Vask::join(spellings, ", "));
}

class Words {
public:
   // Blanks part the words, and '#' starts a comment, unless they are inside double quotes.
   explicit Words(std::string_view line);

   bool empty() const { return words_.empty(); }
   // The command's synopsis, for the messages.
   void usageIs(std::string_view usage) { usage_ = usage; }

   std::string next();
   // Takes the next word only if it is this one.
   bool skip(std::string_view word);
   // Takes "KEYWORD VALUE" from the end, if it is there, and gives the value.
   std::optional<std::string> trailing(std::string_view keyword);
   // All that is left, which must be something.
   std::string rest();

   // A switch's or a group's name.
   std::string name();
   Brix::IntfId port() { return interface(Brix::IntfId::Kind::ethernet); }
   Brix::IntfId channel() { return interface(Brix::IntfId::Kind::portChannel); }

   // Takes "KEY=VALUE" from anywhere, if it is there.
   std::optional<std::string> option(std::string_view key);
   template <class T>
   std::optional<T> option(std::string_view key, const Choices<T>& choices) {
      const auto word = option(key);
      return word ? std::optional(choose(*word, choices)) : std::nullopt;
   }
   template <class T>
   std::optional<T> option(std::string_view key, T least, T most = std::numeric_limits<T>::max()) {
      const auto word = option(key);
      return word ? std::optional(Vask::strepToNumber(*word, least, most)) : std::nullopt;
   }

   // A command calls this before it changes anything.
   void end() const;

private:
   Brix::IntfId interface(Brix::IntfId::Kind kind);

   std::deque<std::string> words_;
   std::string_view usage_;
};

} // namespace Host
