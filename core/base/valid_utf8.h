#pragma once

// validUtf8: any bytes as valid UTF-8, the form every shown text takes.

#include <string>
#include <string_view>

namespace quillfen {

// `text` as valid UTF-8, for a label or the accessibility tree: each byte that does not belong to
// a well-formed sequence (a stray continuation byte, a cut-off or overlong sequence, a surrogate,
// a code point beyond U+10FFFF) and each NUL becomes U+FFFD; everything else stays as it is.
std::string validUtf8(std::string_view text);

}  // namespace quillfen
