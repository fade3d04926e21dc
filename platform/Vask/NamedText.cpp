// The parts of the named text form that depend on no type.
#include "Vask/NamedText.h"

#include <algorithm>
#include <cctype>

namespace Vask {
namespace {

// Prints and reads the text form that names a type and its fields, leaving the values' types to
// the callers. Printing pairs names and values by position. Reading moves a Cursor over the text,
// looks up each field name and hands the field's text to the reader at the same index, so names,
// values and readers must share one order.
bool isBlank(char c) {
   // isspace() is undefined for negative values, which a plain char may have.
   return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Takes pieces from the front of a text. Blanks may stand around every piece.
class Cursor {
public:
   explicit Cursor(std::string_view text) : rest_(text) { skip(0); }

   std::string_view rest() const { return rest_; }

   void need(std::initializer_list<std::string_view> pieces) {
      for (const auto piece : pieces) {
         if (!rest_.starts_with(piece)) {
            refuse(rest_, "what comes next, which is " + std::string(piece));
         }
         // Skipping also takes the blanks behind the piece, so the next one is compared from its
         // first character.
         skip(piece.size());
      }
   }

   // All up to the first of the `stops` that is outside quotes and parentheses.
   std::string_view upTo(std::string_view stops) {
      std::size_t end = 0;
      std::ptrdiff_t nesting = 0;
      for (char quote = 0; end < rest_.size(); ++end) {
         const char c = rest_[end];
         if (quote) {
            // A backslash in quotes takes the next character with it, so an escaped quote doesn't
            // end the text.
            end += c == '\\' ? 1 : 0;
            quote = c == quote ? '\0' : quote;
         } else if (nesting <= 0 && stops.find(c) != std::string_view::npos) {
            break;
         } else {
            // A nested Value('T', ** {'a': 1}) is passed over whole: its comma and braces stand
            // inside parentheses, where stops don't count.
            nesting += int(c == '(') - int(c == ')');
            quote = c == '\'' || c == '"' ? c : '\0';
         }
      }
      std::string_view piece = rest_.substr(0, end);
      // The piece's size is used because `end` may lie one past the text, when a backslash is the
      // last character of an open quote; substr() has cut that off.
      skip(piece.size());
      while (!piece.empty() && isBlank(piece.back())) {
         piece.remove_suffix(1);
      }
      return piece;
   }

private:
   void skip(std::size_t count) {
      rest_ = {std::find_if_not(rest_.begin() + count, rest_.end(), isBlank), rest_.end()};
   }

   std::string_view rest_;
};

} // namespace

std::string readQuoted(std::string_view text) {
   if (text.starts_with('"')) {
      return Detail::unquote(text);
   }
   // The first quote or backslash after the opening quote must be the last character, so this form
   // has no escapes. A lone ' fails because nothing is found; a quote followed by just a backslash
   // gets past that test and fails at ends_with.
   if (!text.starts_with('\'') || text.find_first_of("'\\", 1) != text.size() - 1 ||
       !text.ends_with('\'')) {
      refuse(text, "a text in quotes");
   }
   return std::string(text.substr(1, text.size() - 2));
}

void readField(std::string_view name, const std::function<void()>& read) {
   try {
      read();
   } catch (const RangeException& error) {
      throw RangeException("in attribute " + std::string(name) + ": " + error.what());
   }
}

namespace Detail {

std::string printNamed(std::string_view type, std::string_view fieldNames,
                       const std::vector<std::string>& values) {
   std::vector<std::string> fields;
   for (const auto name : split(fieldNames, ',')) {
      // Before the push, fields.size() is the index of the name in hand.
      fields.push_back('\'' + std::string(name) + "': " + values[fields.size()]);
   }
   return "Value('" + std::string(type) + "', ** {" + join(fields, ", ") + "})";
}

void readNamed(std::string_view text, std::string_view type, std::string_view fieldNames,
               const std::vector<FieldReader>& readers) {
   // 'Lacp::TlvTypeLen' has its last colon at 5, so the short name starts at 6. Without a colon,
   // npos + 1 wraps to 0 and the whole name stays.
   const std::string shortName(type.substr(type.rfind(':') + 1));
   const auto names = split(fieldNames, ',');
   Cursor cursor(text);
   cursor.need({"Value", "(", '\'' + std::string(type) + '\'', ",", "**", "{"});
   for (bool first = true; !cursor.rest().starts_with('}'); first = false) {
      // Tested before a comma or a name is demanded, so a text that was cut off here gets its own
      // message.
      if (cursor.rest().empty()) {
         throw RangeException("premature end of value type " + shortName);
      }
      if (!first) {
         cursor.need({","});
      }
      const std::string name = readQuoted(cursor.upTo(":"));
      cursor.need({":"});
      const auto found = std::find(names.begin(), names.end(), name);
      if (found == names.end()) {
         throw RangeException(shortName + " has no such attribute: " + name);
      }
      // The cursor moves past the value inside the callback, so readField() must run it exactly
      // once.
      readField(name, [&] { readers[found - names.begin()](cursor.upTo(",}")); });
   }
   cursor.need({"}", ")"});
   if (!cursor.rest().empty()) {
      // The column is the number of characters consumed, counted from 0.
      throw RangeException("junk at column " + std::to_string(text.size() - cursor.rest().size()) +
                           " deserializing " + std::string(text));
   }
}

} // namespace Detail
} // namespace Vask
