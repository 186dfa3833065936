// Used only by scripts/check-macos. GCC's runtime header defines object_getClass inline by reading
// a field of `id`, which clang rejects under ARC. This macro turns that definition into one with a
// parameter whose type has the field; the declaration after it is the documented one.
#pragma once

#include <objc/objc.h>

struct qlf_gcc_object {
  Class class_pointer;
};
#define object_getClass(ignored) qlf_gcc_object_getClass(struct qlf_gcc_object* object)
#include_next <objc/runtime.h>
#undef object_getClass
Class object_getClass(id object);
