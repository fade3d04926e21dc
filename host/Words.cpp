// Cuts a script line into words and reads the kinds of word that several commands share.
#include "Words.h"

#include <algorithm>

namespace Host {

// Quotes and backslashes stay part of the word: x="a b" c gives the two words x="a b" and c.
Words::Words(std::string_view line) {
   bool inWord = false;
   bool quoted = false;
   bool escaped = false;
   for (const char c : line) {
      // An unquoted '#' ends the line even in the middle of a word, so ab#c gives just ab.
      if (!quoted && c == '#') {
         break;
      }
      if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
         inWord = false;
         continue;
      }
      if (!std::exchange(inWord, true)) {
         words_.emplace_back();
      }
      words_.back() += c;
      // The order matters: quoted is updated first, so escaped can be true only inside quotes. In
      // "a\"b" the backslash keeps the middle quote from closing the word; a second backslash
      // would cancel the first.
      quoted = quoted != (c == '"' && !escaped);
      escaped = quoted && c == '\\' && !escaped;
   }
}

std::string Words::next() {
   if (words_.empty()) {
      throw Vask::RangeException("too few words; usage: " + std::string(usage_));
   }
   std::string word = std::move(words_.front());
   words_.pop_front();
   return word;
}

bool Words::skip(std::string_view word) {
   const bool found = !words_.empty() && words_.front() == word;
   if (found) {
      words_.pop_front();
   }
   return found;
}

std::optional<std::string> Words::trailing(std::string_view keyword) {
   // The size is tested first because it is unsigned, and subtracting 2 from less would wrap. From
   // a b KEY v, this returns v and leaves a b.
   if (words_.size() < 2 || words_[words_.size() - 2] != keyword) {
      return std::nullopt;
   }
   std::string value = std::move(words_.back());
   words_.resize(words_.size() - 2);
   return value;
}

std::string Words::rest() {
   std::string text = next();
   while (!empty()) {
      text += ' ' + next();
   }
   return text;
}

std::string Words::name() {
   std::string word = next();
   // The parameter is unsigned because std::isalnum is undefined for the negative values that a
   // plain char may hold.
   const auto allowed = [](unsigned char c) {
      return std::isalnum(c) || c == '-' || c == '_' || c == '.';
   };
   if (!std::all_of(word.begin(), word.end(), allowed)) {
      Vask::refuse(word, "a name made of letters, digits, '-', '_' and '.'");
   }
   return word;
}

Brix::IntfId Words::interface(Brix::IntfId::Kind kind) {
   constexpr std::uint32_t most = 65535;
   const std::string word = next();
   const Brix::IntfId intfId(word);
   if (intfId < Brix::IntfId(kind, 1) || intfId > Brix::IntfId(kind, most)) {
      Vask::refuse(word, "one of " + Brix::IntfId(kind, 1).stringValue() + " to " +
                            Brix::IntfId(kind, most).stringValue());
   }
   return intfId;
}

std::optional<std::string> Words::option(std::string_view key) {
   const std::string prefix = std::string(key) + '=';
   const auto isOption = [&](const std::string& word) {
      // A bare KEY= does not count as given. It stays among the words, as does a second KEY=VALUE,
      // for end() to refuse.
      return word.starts_with(prefix) && word != prefix;
   };
   const auto found = std::find_if(words_.begin(), words_.end(), isOption);
   if (found == words_.end()) {
      return std::nullopt;
   }
   std::string value = found->substr(prefix.size());
   words_.erase(found);
   return value;
}

void Words::end() const {
   if (!words_.empty()) {
      Vask::refuse(words_.front(), "expected here; usage: " + std::string(usage_));
   }
}

} // namespace Host
