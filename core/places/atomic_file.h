#pragma once

// Files written whole: writeFileAtomically(target, contents) leaves the old file or the new one,
// never a part.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace quillfen {

enum class Durability {
  // Flushed to disk before and after the rename: the new contents survive a power loss.
  flushed,
  // Only replaced atomically: for files that are rebuilt before every use, where a flush buys
  // nothing but time.
  replaceOnly,
};

// The start of the name of a file's temporary stand-in beside it, ".<name>.tmp-", which a
// random part or a pid completes; the stand-in is renamed onto the name once it is whole.
std::string temporaryNamePrefix(std::string_view name);

// Replaces `target` with `contents` as a whole: a temporary file beside it is written and renamed
// over it. Readers see the old file or the complete new one; on any failure the old file stays as
// it was and the temporary is removed. An existing file's permissions are kept.
Result<void> writeFileAtomically(const std::filesystem::path& target, std::string_view contents,
                                 Durability durability = Durability::flushed);

}  // namespace quillfen
