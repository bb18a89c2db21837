// A strict reader of one JSON text, for tests that check what --json prints:
// it takes exactly what RFC 8259 allows, UTF-8 only, so a stray byte or a
// trailing comma fails the parse rather than passing unnoticed. The escapes
// \udc80 to \udcff, Krel's for a byte that is no part of a UTF-8 character,
// give that byte back in the string.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace krel::test {

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;

struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>>
      value;

  bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool Bool() const { return std::get<bool>(value); }
  double Number() const { return std::get<double>(value); }
  const std::string& String() const { return std::get<std::string>(value); }
  const JsonArray& Array() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
  const JsonObject& Object() const { return *std::get<std::shared_ptr<JsonObject>>(value); }
  // The member of an object; throws std::out_of_range when it has none.
  const Json& operator[](const std::string& key) const { return Object().at(key); }
};

// Nothing when text is not one JSON value, blanks around it allowed.
std::optional<Json> ParseJson(std::string_view text);

}  // namespace krel::test
