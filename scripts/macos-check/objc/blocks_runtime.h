// Used only by scripts/check-macos: the blocks runtime's two documented functions, which
// GNUstep's headers expect here (on macOS they come from <Block.h>).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
void* _Block_copy(const void* block);
void _Block_release(const void* block);
#ifdef __cplusplus
}
#endif

#define Block_copy(block) ((__typeof__(block))_Block_copy((const void*)(block)))
#define Block_release(block) _Block_release((const void*)(block))
