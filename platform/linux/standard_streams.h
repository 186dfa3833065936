#pragma once

// Standard input, output and error, each made sure to be open at the start.

namespace quillfen::linux_platform {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that the next file, socket
// or pipe opened cannot become a standard stream by accident and receive warnings meant for the
// terminal. Call it first in main, before anything else opens a descriptor.
void ensureStandardStreamsOpen();

}  // namespace quillfen::linux_platform
