#pragma once

// Whom a file or folder may be trusted from: what other users may do to it, and the way to it.

#include <filesystem>
#include <optional>

namespace quillfen {

// What users other than this one and root may do to an entry.
enum class OthersMay {
  nothing,
  // A sticky folder that they may write into (as /tmp): they may add entries to it, but neither
  // rename nor remove one of this user's or root's.
  addEntries,
  change,
};

// The one rule for "may anyone but this user and root change this entry or what it leads to".
// They may change it when any of these holds:
//   1. the entry, or a link on the chain of links from it to where that chain ends, is owned by
//      anyone but this user and root;
//   2. at the chain's end, "other" grants write (the mode's other bits, which an ACL's "other:"
//      entry is);
//   3. its owning group grants write and has a member besides this user and root (one that the
//      group names, or a user whose primary group it is; a group that cannot be looked up counts
//      as having one). Under an ACL that is the "group::" entry, not the mode's group bits, which
//      are then the mask;
//   4. an ACL "user:NAME:" entry grants write to anyone but this user and root, or a
//      "group:NAME:" entry to a group with such a member, each only as far as the ACL's "mask::"
//      lets it;
//   5. it cannot be examined: missing, a chain of links that ends nowhere or loops, an ACL that
//      cannot be read.
// A private group's write bit (a desktop's umask 002) is closed everywhere alike. Where only 2 to 4
// hold and it is a sticky folder, they may add entries only. On macOS the ACL part is left out
// (mode bits only): its ACLs are another kind, which this launcher does not read.
OthersMay whatOthersMay(const std::filesystem::path& entry);
// The same for an entry open at `descriptor`, which no link can turn elsewhere.
OthersMay whatOthersMay(int descriptor);

// Whether anyone but this user and root may list or enter `folder` (read or search), on the same
// terms as the rule above.
bool othersMayLookInto(const std::filesystem::path& folder);

// The first link on `path` (or on the way to where one of its links leads) that a user other than
// this one and root could turn elsewhere: one that is not this user's or root's, or one in a folder
// whose entries they may change (the rule above; in a sticky one they cannot). Absent when there
// is none.
std::optional<std::filesystem::path> linkOthersCanTurn(const std::filesystem::path& path);

// Whether `folder` (followed, if it is a link) is a folder of this user's that nobody else may
// change, by the rule above.
bool isOwnClosedFolder(const std::filesystem::path& folder);

// The first folder on the resolved path of `folder` (itself included) in which a user other than
// this one and root could rename or replace an entry, and so swap a folder on the way for a link
// of theirs between a check and a use: one whose entries they may change by the rule above. In a
// sticky folder (as /tmp is) only an entry's owner can, so there the next folder on the way must
// be this user's or root's. Absent when there is none; the path itself when it cannot be
// resolved or holds something that is not a folder.
std::optional<std::filesystem::path> folderOthersCanChange(const std::filesystem::path& folder);

// For a folder about to be made (with its missing parents): the first folder on the way to it, or
// the first link, that another user could change or turn, among the parts of `folder` that are
// there already. Asked before anything is made, so that nothing lands where it would then be
// refused. Absent when there is none, and when what is there is no folder (making it then fails
// with the system's reason).
std::optional<std::filesystem::path> exposedWayTo(const std::filesystem::path& folder);

}  // namespace quillfen
