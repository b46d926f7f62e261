// What a file that is no map is instead, told from its first bytes, for refusals a user
// can act on ("the file is a PNG image, not a map").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foliant {

// "a PNG image", "a zip package", "text", ... from the file's first bytes (a few dozen are
// enough); "empty" for a file of no bytes; empty when the bytes say nothing known.
std::u16string FileKindOf(std::string_view head, int64_t length);

// "the file is <kind>, not a map", or "the file is not a map" when the kind is unknown.
std::u16string NotAMapText(std::string_view head, int64_t length);

}  // namespace foliant
