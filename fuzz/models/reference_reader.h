// A deliberately simple model of the reading rules, for comparing the real
// line reader with.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krel::model {

// Calls take with each line of a file's bytes, in order. The bytes are
// walked one at a time in explicit 128-byte pieces.
void ForEachReferenceLine(std::string_view file, const std::function<void(std::string_view)>& take);

// The same lines, collected.
std::vector<std::string> ReferenceLines(std::string_view file);

// The offset of the Ctrl-Z that ends the input, if one does: the first at
// the start of a line or at a multiple of 128 bytes.
std::optional<std::size_t> ReferenceCtrlZ(std::string_view file);

}  // namespace krel::model
