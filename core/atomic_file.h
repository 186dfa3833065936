#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace quillfen {

// Replaces `target` with `contents` as a whole: a temporary file beside it is written, flushed to
// disk and renamed over it. Readers see the old file or the complete new one; on any failure the
// old file stays as it was and the temporary is removed.
Status writeFileAtomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace quillfen
