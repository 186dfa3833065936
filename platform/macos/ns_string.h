#pragma once

// toNSString: UTF-8 text as an NSString.

#import <Foundation/Foundation.h>

#include <string_view>

namespace quillfen::macos_platform {

// UTF-8 text as an NSString, without a copy through a C string (the text may hold any byte).
inline NSString* toNSString(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data()
                                  length:text.size()
                                encoding:NSUTF8StringEncoding];
}

}  // namespace quillfen::macos_platform
