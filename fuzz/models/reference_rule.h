// The line rule in its pattern form, as a model for IsValidLine.
#pragma once

#include <string_view>

namespace krel::model {

// At least 5 bytes matching  "{" digits [ "}" "{" digits [ "}" text ] ].
bool ReferenceIsValidLine(std::string_view line);

}  // namespace krel::model
