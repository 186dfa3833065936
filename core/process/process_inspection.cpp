/*
 * Judges one snapshot from processesInGroup(); an empty list, as after a failed read, gives false.
 */
#include "core/process/process_inspection.h"

namespace quillfen {

bool groupHasOtherLiveMembers(pid_t group) {
  for (const auto& member : processesInGroup(group)) {
    if (member.pid != group && !member.zombie) {
      return true;
    }
  }
  return false;
}

}  // namespace quillfen
