// The parts of the text forms that depend on no type.
#include "Vask/Text.h"

#include <array>

namespace Vask {
namespace {

std::string_view trim(std::string_view text) {
   const auto first = text.find_first_not_of(" \t");
   if (first == std::string_view::npos) {
      return {};
   }
   return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Enumerator {
   std::string_view name;
   std::string_view number;
};

// Walks "a = 0, b = 1" in place, for the first enumerator that matches: names are looked up on
// every trace and every status text, and this allocates nothing.
template <class Matches>
std::optional<Enumerator> findEnumerator(std::string_view declaration, Matches matches) {
   while (!declaration.empty()) {
      const auto comma = declaration.find(',');
      const auto enumerator = declaration.substr(0, comma);
      declaration = comma == std::string_view::npos ? "" : declaration.substr(comma + 1);
      const auto equals = enumerator.find('=');
      VASK_ASSERT(equals != std::string_view::npos);
      const Enumerator found{trim(enumerator.substr(0, equals)),
                             trim(enumerator.substr(equals + 1))};
      if (matches(found)) {
         return found;
      }
   }
   return std::nullopt;
}

} // namespace

std::vector<std::string_view> split(std::string_view text, char separator) {
   std::vector<std::string_view> pieces;
   std::size_t start = 0;
   std::ptrdiff_t nesting = 0;
   bool quoted = false;
   for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
         quoted = c != '"';
         i += c == '\\' ? 1 : 0;
      } else if (c == separator && nesting <= 0) {
         pieces.push_back(trim(text.substr(start, i - start)));
         start = i + 1;
      } else if (c == '(' || c == '[') {
         ++nesting;
      } else if (c == ')' || c == ']') {
         --nesting;
      } else {
         quoted = c == '"';
      }
   }
   pieces.push_back(trim(text.substr(start)));
   return pieces;
}

void refuse(std::string_view text, const std::string& wanted) {
   constexpr std::size_t longest = 60;
   std::string shown;
   for (const char c : text.substr(0, longest)) {
      shown += c >= ' ' && c <= '~' ? c : '?';
   }
   throw RangeException("'" + shown + (text.size() > longest ? "..." : "") + "' is not " + wanted);
}

namespace Detail {

std::string quote(std::string_view text) {
   std::string quoted = "\"";
   for (const char c : text) {
      if (c == '\n' || c == '"' || c == '\\') {
         quoted += '\\';
      }
      quoted += c == '\n' ? 'n' : c;
   }
   return quoted + '"';
}

std::string unquote(std::string_view text) {
   std::string plain;
   for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      const bool escaped = text[i] == '\\';
      i += escaped ? 1 : 0;
      plain += escaped && text[i] == 'n' ? '\n' : text[i];
   }
   if (quote(plain) != text) {
      refuse(text, R"(a text in double quotes, with \n, \" and \\ as its only escapes)");
   }
   return plain;
}

std::string printDouble(double value) {
   std::array<char, 400> buffer{}; // The longest double without an exponent has 326 characters.
   const auto result = std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed);
   return {buffer.begin(), result.ptr};
}

std::optional<std::string_view> enumeratorName(std::string_view enumerators,
                                               std::string_view digits) {
   const auto found =
      findEnumerator(enumerators, [&](const Enumerator& each) { return each.number == digits; });
   return found ? std::optional(found->name) : std::nullopt;
}

std::optional<std::string_view> enumeratorNumber(std::string_view enumerators,
                                                 std::string_view name) {
   const auto found =
      findEnumerator(enumerators, [&](const Enumerator& each) { return each.name == name; });
   return found ? std::optional(found->number) : std::nullopt;
}

std::string printCompound(const std::vector<std::string>& pieces) {
   return '(' + join(pieces, ",") + ')';
}

std::vector<std::string_view> splitCompound(std::string_view text) {
   if (!text.starts_with('(') || !text.ends_with(')')) {
      refuse(text, "a compound value such as (a,b)");
   }
   return text == "()" ? std::vector<std::string_view>()
                       : split(text.substr(1, text.size() - 2), ',');
}

std::vector<std::string_view> splitFields(std::string_view text, std::string_view fieldNames) {
   const auto names = split(fieldNames, ',');
   if (!text.starts_with('(') || splitCompound(text).size() != names.size()) {
      refuse(text, "of the form (" + join(names, ",") + ")");
   }
   return splitCompound(text);
}

} // namespace Detail
} // namespace Vask
