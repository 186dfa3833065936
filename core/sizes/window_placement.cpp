#include "core/sizes/window_placement.h"

#include <algorithm>

namespace quillfen {

bool PixelRect::contains(const PixelRect& other) const {
  return other.origin.x >= origin.x && other.origin.y >= origin.y && other.right() <= right() &&
         other.bottom() <= bottom();
}

bool PixelRect::overlaps(const PixelRect& other) const {
  return other.origin.x < right() && origin.x < other.right() && other.origin.y < bottom() &&
         origin.y < other.bottom();
}

namespace {

// `value` moved into [low, high]; `low` where the range is empty.
std::int64_t within(std::int64_t value, std::int64_t low, std::int64_t high) {
  return std::max(low, std::min(value, high));
}

// The gap where `room` pixels are left over, and no more than they.
std::int64_t gapIn(std::int64_t room) {
  return std::min(kWindowGap, room);
}

// A window of `size` next to `beside` in `area`, on its leading or trailing side as the screen
// shows them (left or right), with the two tops level where the area lets them be.
std::optional<PixelPoint> nextTo(const PixelRect& beside, PixelSize size, const PixelRect& area,
                                 bool toTheRight) {
  if (size.height > area.size.height) {
    return std::nullopt;
  }
  const std::int64_t y = within(beside.origin.y, area.origin.y, area.bottom() - size.height);
  if (toTheRight) {
    const std::int64_t room = area.right() - beside.right() - size.width;
    if (room >= 0) {
      return PixelPoint{beside.right() + gapIn(room), y};
    }
  } else {
    const std::int64_t room = beside.origin.x - area.origin.x - size.width;
    if (room >= 0) {
      return PixelPoint{beside.origin.x - gapIn(room) - size.width, y};
    }
  }
  return std::nullopt;
}

// The left and right of the screen for the side read first and the side read second.
bool firstSideIsLeft(ReadingDirection direction) {
  return direction == ReadingDirection::leftToRight;
}

PixelPoint centred(PixelSize size, const PixelRect& area) {
  return {area.origin.x + std::max<std::int64_t>(0, (area.size.width - size.width) / 2),
          area.origin.y + std::max<std::int64_t>(0, (area.size.height - size.height) / 2)};
}

// The left edge of a window of `size` centred under or over `other`, inside the area.
std::int64_t centredOn(const PixelRect& other, PixelSize size, const PixelRect& area) {
  return within(other.origin.x + (other.size.width - size.width) / 2, area.origin.x,
                area.right() - size.width);
}

}  // namespace

std::optional<PixelRect> firstLauncherPlace(PixelSize game, const LauncherFrame& launcher,
                                            const PixelRect& area, ReadingDirection direction) {
  const PixelSize& own = launcher.size;
  const std::int64_t spare = area.size.width - game.width - own.width;
  if (spare >= 0 && game.height <= area.size.height && own.height <= area.size.height) {
    // The two as one group in the middle of the area, their tops level.
    const std::int64_t gap = gapIn(spare);
    const std::int64_t left = area.origin.x + (spare - gap) / 2;
    const std::int64_t top =
        area.origin.y + (area.size.height - std::max(game.height, own.height)) / 2;
    const std::int64_t x = firstSideIsLeft(direction) ? left : left + game.width + gap;
    return PixelRect{{x, top}, own};
  }
  if (game.width <= area.size.width && game.height + launcher.statusBottom <= area.size.height) {
    // One above the other: the whole launcher where there is room for it, else its status.
    const std::int64_t x =
        area.origin.x + std::max<std::int64_t>(0, (area.size.width - own.width) / 2);
    const std::int64_t whole = area.size.height - game.height - own.height;
    const std::int64_t y = area.origin.y + std::max<std::int64_t>(0, whole / 2);
    return PixelRect{{x, y}, own};
  }
  return std::nullopt;
}

PixelPoint gameWindowPlace(PixelSize game, const std::optional<PixelRect>& launcher,
                           std::int64_t statusBottom, const PixelRect& area,
                           ReadingDirection direction) {
  if (!launcher || !area.overlaps(*launcher)) {
    return centred(game, area);
  }
  const bool secondIsRight = firstSideIsLeft(direction);
  for (const bool right : {secondIsRight, !secondIsRight}) {
    if (const auto place = nextTo(*launcher, game, area, right)) {
      return *place;
    }
  }
  if (game.width <= area.size.width) {
    const std::int64_t x = centredOn(*launcher, game, area);
    if (launcher->bottom() + game.height <= area.bottom()) {
      return {x, std::max(launcher->bottom(), area.origin.y)};
    }
    if (launcher->origin.y - game.height >= area.origin.y) {
      return {x, launcher->origin.y - game.height};
    }
    // Over the launcher's controls, not its status.
    if (launcher->origin.y + statusBottom + game.height <= area.bottom()) {
      return {x, area.bottom() - game.height};
    }
  }
  return centred(game, area);
}

std::optional<PixelPoint> launcherPlaceBeside(const PixelRect& game, const LauncherFrame& launcher,
                                              const PixelRect& area, ReadingDirection direction) {
  const bool firstIsLeft = firstSideIsLeft(direction);
  for (const bool right : {!firstIsLeft, firstIsLeft}) {
    if (const auto place = nextTo(game, launcher.size, area, right)) {
      return place;
    }
  }
  if (launcher.size.width > area.size.width) {
    return std::nullopt;
  }
  const std::int64_t x = centredOn(game, launcher.size, area);
  if (game.origin.y - launcher.size.height >= area.origin.y) {
    return PixelPoint{x, game.origin.y - launcher.size.height};
  }
  if (game.bottom() + launcher.size.height <= area.bottom()) {
    return PixelPoint{x, game.bottom()};
  }
  if (game.origin.y - launcher.statusBottom >= area.origin.y) {
    return PixelPoint{x, area.origin.y};
  }
  return std::nullopt;
}

}  // namespace quillfen
