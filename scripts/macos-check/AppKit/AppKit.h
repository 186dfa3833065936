// Used only by scripts/check-macos, in place of <AppKit/AppKit.h>: GNUstep's AppKit, then what it
// lacks of the AppKit that the macOS shell uses, declared from Apple's documented signatures with
// the macOS types. A file that does not import AppKit gets none of this, as on macOS.
#pragma once

#include_next <AppKit/AppKit.h>

// Apple's anchors are generic over their axis: an anchor takes only another of its own kind.
#define QLF_ANCHOR_METHODS(Anchor)                                                       \
  -(NSLayoutConstraint*)constraintEqualToAnchor : (Anchor*)anchor;                       \
  -(NSLayoutConstraint*)constraintGreaterThanOrEqualToAnchor : (Anchor*)anchor;          \
  -(NSLayoutConstraint*)constraintLessThanOrEqualToAnchor : (Anchor*)anchor;             \
  -(NSLayoutConstraint*)constraintEqualToAnchor : (Anchor*)anchor constant : (CGFloat)c; \
  -(NSLayoutConstraint*)constraintGreaterThanOrEqualToAnchor : (Anchor*)anchor constant  \
      : (CGFloat)c;                                                                      \
  -(NSLayoutConstraint*)constraintLessThanOrEqualToAnchor : (Anchor*)anchor constant : (CGFloat)c;

@interface NSLayoutXAxisAnchor (QLFMacOS)
QLF_ANCHOR_METHODS(NSLayoutXAxisAnchor)
@end

@interface NSLayoutYAxisAnchor (QLFMacOS)
QLF_ANCHOR_METHODS(NSLayoutYAxisAnchor)
@end

@interface NSLayoutDimension (QLFMacOS)
QLF_ANCHOR_METHODS(NSLayoutDimension)
@end

#undef QLF_ANCHOR_METHODS

@interface NSView (QLFMacOS)
@property BOOL translatesAutoresizingMaskIntoConstraints;
@property(readonly, strong) NSLayoutXAxisAnchor* leadingAnchor;
@property(readonly, strong) NSLayoutXAxisAnchor* trailingAnchor;
@property(readonly, strong) NSLayoutXAxisAnchor* leftAnchor;
@property(readonly, strong) NSLayoutXAxisAnchor* rightAnchor;
@property(readonly, strong) NSLayoutXAxisAnchor* centerXAnchor;
@property(readonly, strong) NSLayoutYAxisAnchor* topAnchor;
@property(readonly, strong) NSLayoutYAxisAnchor* bottomAnchor;
@property(readonly, strong) NSLayoutYAxisAnchor* centerYAnchor;
@property(readonly, strong) NSLayoutYAxisAnchor* firstBaselineAnchor;
@property(readonly, strong) NSLayoutYAxisAnchor* lastBaselineAnchor;
@property(readonly, strong) NSLayoutDimension* widthAnchor;
@property(readonly, strong) NSLayoutDimension* heightAnchor;
@end

@interface NSTextField (QLFMacOS)
+ (instancetype)labelWithString:(NSString*)stringValue;
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue;
@property CGFloat preferredMaxLayoutWidth;
@end

@interface NSFont (QLFMacOS)
+ (NSFont*)systemFontOfSize:(CGFloat)fontSize weight:(NSFontWeight)weight;
@end

@interface NSButton (QLFMacOS)
+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
@end

static const NSBezelStyle NSBezelStyleRounded = NSRoundedBezelStyle;

@interface NSApplication (QLFMacOS)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@property(readonly) NSUserInterfaceLayoutDirection userInterfaceLayoutDirection;
@end
