/*
 * Classifies a character by a binary search in one of two constant range tables; both questions
 * share that search, which needs each table ascending and without overlaps.
 */
#include "core/base/character_kinds.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace quillfen {

namespace {

// Both ends are inclusive, so a single character has `first` equal to `last`.
struct Range {
  char32_t first;
  char32_t last;
};

// In order; tests/unit/base/character_kinds_test.cpp holds each against GLib's tables.
constexpr std::array<Range, 21> kFormat{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// Must stay sorted by `first`, as the search assumes; U+200B, right after the U+2000 range, is in
// kFormat instead.
constexpr std::array<Range, 10> kWhiteSpace{{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

template <std::size_t N>
bool inRanges(const std::array<Range, N>& ranges, char32_t c) {
  // The first range that starts beyond `c`; only the one before it can hold `c`.
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t value, const Range& range) { return value < range.first; });
  // With `begin()`, `c` precedes the whole table and `std::prev` would be invalid. In kFormat,
  // U+200C and U+2010 both land on 200B–200F: the first is inside, the second past its end.
  return after != ranges.begin() && c <= std::prev(after)->last;
}

}  // namespace

bool isFormatCharacter(char32_t c) {
  return inRanges(kFormat, c);
}

bool isWhiteSpace(char32_t c) {
  return inRanges(kWhiteSpace, c);
}

}  // namespace quillfen
