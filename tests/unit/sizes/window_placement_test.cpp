#include "core/sizes/window_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace quillfen {

std::ostream& operator<<(std::ostream& out, const PixelPoint& point) {
  return out << point.x << "," << point.y;
}

std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
  return out << rect.size.width << "x" << rect.size.height << "+" << rect.origin.x << "+"
             << rect.origin.y;
}

namespace {

constexpr auto kLeftToRight = ReadingDirection::leftToRight;
constexpr auto kRightToLeft = ReadingDirection::rightToLeft;

// The launcher's window as the controller guesses it before it is shown: 480 × 220 and a frame,
// in view with its title bar and two lines of status.
const LauncherFrame kLauncher{{496, 268}, 100};

struct Placed {
  std::optional<PixelRect> launcher;
  PixelRect game;
};

Placed placeBoth(std::int64_t row, const PixelRect& area, ReadingDirection direction,
                 const LauncherFrame& launcher = kLauncher) {
  const PixelSize game = emulatorWindowSize(row);
  const auto first = firstLauncherPlace(game, launcher, area, direction);
  return {first, {gameWindowPlace(game, first, launcher.statusBottom, area, direction), game}};
}

// The first start's two windows on the common screens at the first size for each: wholly in the
// work area, apart, the launcher on the side read first, and the two in the middle as one.
TEST(WindowPlacement, SideBySideOnEveryCommonScreen) {
  struct Case {
    PixelRect area;
    std::int64_t row;
  };
  const Case cases[] = {
      {{{0, 0}, {1366, 768}}, 0},
      {{{0, 0}, {1920, 1080}}, 1},
      {{{0, 0}, {2560, 1440}}, 1},
      {{{0, 0}, {3840, 2160}}, 3},
      // Below GNOME's top bar, and on a second monitor to the right.
      {{{0, 32}, {1920, 1048}}, 1},
      {{{1920, 0}, {1280, 1024}}, 0},
  };
  for (const auto& c : cases) {
    for (const auto direction : {kLeftToRight, kRightToLeft}) {
      const bool rightToLeft = direction == kRightToLeft;
      SCOPED_TRACE(::testing::Message() << c.area << ", row " << c.row
                                        << (rightToLeft ? ", right to left" : ", left to right"));
      const Placed placed = placeBoth(c.row, c.area, direction);
      ASSERT_TRUE(placed.launcher.has_value());
      const PixelRect& launcher = *placed.launcher;
      const PixelRect& game = placed.game;
      EXPECT_TRUE(c.area.contains(launcher)) << launcher;
      EXPECT_TRUE(c.area.contains(game)) << game;
      EXPECT_FALSE(launcher.overlaps(game)) << launcher << " and " << game;
      EXPECT_EQ(rightToLeft ? launcher.origin.x - game.right() : game.origin.x - launcher.right(),
                kWindowGap);
      EXPECT_EQ(launcher.origin.y, game.origin.y);
      const std::int64_t left = std::min(launcher.origin.x, game.origin.x) - c.area.origin.x;
      const std::int64_t right = c.area.right() - std::max(launcher.right(), game.right());
      EXPECT_LE(std::abs(left - right), 1) << left << " left, " << right << " right";
      const std::int64_t above = game.origin.y - c.area.origin.y;
      EXPECT_LE(std::abs(above - (c.area.bottom() - game.bottom())), 1);
    }
  }
}

// Where the two are not as wide as the area, the launcher goes on top: wholly where there is
// room, else with its status above the game window; and where the game window is larger than the
// area, it is centred as it is alone, at the area's corner when larger, and the window manager
// places the launcher.
TEST(WindowPlacement, AboveTheGameWhereNotSideBySideAndCentredWhereNeitherFits) {
  struct Case {
    const char* name;
    PixelRect area;
    std::int64_t row;
    std::optional<PixelRect> launcher;
    PixelPoint game;
  };
  const Case cases[] = {
      // 1296 × 1008 at 2×.
      {"the whole launcher above",
       {{0, 0}, {1600, 1400}},
       1,
       {{{552, 62}, {496, 268}}},
       {152, 330}},
      {"its status above", {{0, 0}, {1600, 1200}}, 1, {{{552, 0}, {496, 268}}}, {152, 192}},
      {"its status above, the area lower down",
       {{0, 50}, {1600, 1150}},
       1,
       {{{552, 50}, {496, 268}}},
       {152, 192}},
      {"too tall for the status", {{0, 0}, {1600, 1100}}, 1, std::nullopt, {152, 46}},
      {"wider than the area", {{0, 0}, {1366, 768}}, 1, std::nullopt, {35, 0}},
      {"larger than the area", {{0, 0}, {1920, 1080}}, 3, std::nullopt, {0, 0}},
      {"larger than an area lower down", {{100, 50}, {1920, 1080}}, 3, std::nullopt, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placed placed = placeBoth(c.row, c.area, kLeftToRight);
    EXPECT_EQ(placed.launcher, c.launcher);
    EXPECT_EQ(placed.game.origin, c.game) << placed.game;
    if (placed.launcher) {
      EXPECT_TRUE(c.area.contains(*placed.launcher));
      EXPECT_TRUE(c.area.contains(placed.game));
      EXPECT_GE(placed.game.origin.y, placed.launcher->origin.y + kLauncher.statusBottom);
    }
  }
}

// Later starts keep the launcher where the player has put it: the game window goes beside it on
// the side read second, else on the other, else below or above it, else below its status.
TEST(WindowPlacement, TheGameGoesWhereTheLauncherLeavesRoom) {
  const PixelRect fullHd{{0, 0}, {1920, 1080}};
  const PixelSize game = emulatorWindowSize(1);  // 1296 × 1008
  struct Case {
    const char* name;
    PixelRect area;
    PixelRect launcher;
    ReadingDirection direction;
    PixelPoint expected;
  };
  const Case cases[] = {
      {"to its right", fullHd, {{10, 500}, {496, 268}}, kLeftToRight, {522, 72}},
      {"to its left, no room to the right",
       fullHd,
       {{1420, 300}, {496, 268}},
       kLeftToRight,
       {108, 72}},
      {"to its left, right to left", fullHd, {{1420, 300}, {496, 268}}, kRightToLeft, {108, 72}},
      {"to its right, right to left, no room to the left",
       fullHd,
       {{10, 0}, {496, 268}},
       kRightToLeft,
       {522, 0}},
      {"a gap as wide as there is room for", fullHd, {{0, 0}, {620, 268}}, kLeftToRight, {624, 0}},
      {"below it", {{0, 0}, {1600, 1400}}, {{700, 0}, {520, 268}}, kLeftToRight, {304, 268}},
      {"above it", {{0, 0}, {1600, 1400}}, {{700, 1100}, {520, 268}}, kLeftToRight, {304, 92}},
      {"below its status, over the rest",
       {{0, 0}, {1600, 1200}},
       {{700, 0}, {520, 268}},
       kLeftToRight,
       {304, 192}},
      {"no room that leaves its status: centred",
       fullHd,
       {{700, 0}, {520, 268}},
       kLeftToRight,
       {312, 36}},
      {"off the screen: centred", fullHd, {{3000, 0}, {496, 268}}, kLeftToRight, {312, 36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelPoint place = gameWindowPlace(game, c.launcher, 100, c.area, c.direction);
    EXPECT_EQ(place, c.expected) << place.x << "," << place.y;
    EXPECT_TRUE(c.area.contains(PixelRect{place, game})) << PixelRect{place, game};
  }
  // No launcher known: centred, as the game window alone.
  EXPECT_EQ(gameWindowPlace(game, std::nullopt, 100, fullHd, kLeftToRight), (PixelPoint{312, 36}));
  // Too large for the area: at its corner, its title bar on the screen.
  EXPECT_EQ(gameWindowPlace(emulatorWindowSize(2), PixelRect{{0, 0}, {496, 268}}, 100, fullHd,
                            kLeftToRight),
            (PixelPoint{0, 0}));
}

// The launcher comes after the game's window, which was placed for a launcher of the usual size:
// this one goes beside it as it is, on the side read first where there is room.
TEST(WindowPlacement, TheLauncherGoesBesideAGameWindowThatIsThere) {
  const PixelRect area{{0, 0}, {1920, 1080}};
  struct Case {
    const char* name;
    PixelRect game;
    PixelSize launcher;
    ReadingDirection direction;
    std::optional<PixelPoint> expected;
  };
  const Case cases[] = {
      {"as placed", {{568, 36}, {1296, 1008}}, {496, 268}, kLeftToRight, PixelPoint{56, 36}},
      {"as placed, right to left",
       {{56, 36}, {1296, 1008}},
       {496, 268},
       kRightToLeft,
       PixelPoint{1368, 36}},
      {"no room on the side read first: on the other",
       {{0, 36}, {1296, 1008}},
       {600, 268},
       kLeftToRight,
       PixelPoint{1312, 36}},
      {"its top level with the game's where the area lets it",
       {{568, 900}, {1296, 100}},
       {496, 268},
       kLeftToRight,
       PixelPoint{56, 812}},
      {"no room beside: above",
       {{312, 300}, {1296, 700}},
       {496, 268},
       kLeftToRight,
       PixelPoint{712, 32}},
      {"no room beside or above: below",
       {{312, 0}, {1296, 700}},
       {496, 268},
       kLeftToRight,
       PixelPoint{712, 700}},
      {"only its status above",
       {{312, 100}, {1296, 900}},
       {496, 268},
       kLeftToRight,
       PixelPoint{712, 0}},
      {"wider than usual: no room anywhere",
       {{568, 36}, {1296, 1008}},
       {600, 268},
       kLeftToRight,
       std::nullopt},
      {"no room at all", {{312, 36}, {1296, 1008}}, {496, 268}, kLeftToRight, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = launcherPlaceBeside(c.game, {c.launcher, 100}, area, c.direction);
    EXPECT_EQ(place, c.expected) << (place
                                         ? std::to_string(place->x) + "," + std::to_string(place->y)
                                         : std::string("none"));
    if (place) {
      EXPECT_TRUE(area.contains(PixelRect{*place, c.launcher}));
    }
  }
}

}  // namespace
}  // namespace quillfen
