#pragma once

#include <filesystem>

namespace quillfen {

// Whether a user other than this one (and root) could turn a link on `path` elsewhere: a link of
// another user's, or one in a folder in which another user may replace it (a folder of another
// user's, or one that others may write to and that is not sticky), on the path itself or on the
// way to where one of its links leads.
bool othersCanRedirect(const std::filesystem::path& path);

// Whether `folder` (followed, if it is a link) is a folder of this user's that nobody else may
// write to.
bool isOwnClosedFolder(const std::filesystem::path& folder);

}  // namespace quillfen
