// Used only by scripts/check-macos, in place of <Foundation/Foundation.h>: GNUstep's Foundation,
// then what it lacks of the Foundation that the macOS code uses, declared from Apple's documented
// signatures with the macOS types.
#pragma once

#include_next <Foundation/Foundation.h>

@interface NSURL (QLFMacOS)
@property(readonly) const char* fileSystemRepresentation;
@end

@interface NSFileManager (QLFMacOS)
- (NSArray<NSURL*>*)URLsForDirectory:(NSSearchPathDirectory)directory
                           inDomains:(NSSearchPathDomainMask)domainMask;
@end
