#pragma once

#include <filesystem>
#include <optional>

namespace quillfen {

// Whether a user other than this one (and root) could turn a link on `path` elsewhere: a link of
// another user's, or one in a folder in which another user may replace it (a folder of another
// user's, or one that others may write to and that is not sticky), on the path itself or on the
// way to where one of its links leads.
bool othersCanRedirect(const std::filesystem::path& path);

// Whether `folder` (followed, if it is a link) is a folder of this user's that nobody else may
// write to.
bool isOwnClosedFolder(const std::filesystem::path& folder);

// The first folder on the resolved path of `folder` (itself included) in which a user other than
// this one and root could rename or replace an entry, and so swap a folder on the way for a link
// of theirs between a check and a use: one of another user's, or one that others may write to
// and that is not sticky. In a sticky folder (as /tmp is) only an entry's owner can, so there the
// next folder on the way must be this user's or root's. Absent when there is none; the path
// itself when it cannot be resolved or holds something that is not a folder.
std::optional<std::filesystem::path> folderOthersCanChange(const std::filesystem::path& folder);

}  // namespace quillfen
