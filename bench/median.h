#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace quillfen::bench {

// A round that measured nothing: kept in its place, so that rounds stay paired by index.
inline constexpr double kMissed = std::numeric_limits<double>::quiet_NaN();

// The median of what was measured (missed rounds left out); 0 for nothing.
inline double median(std::vector<double> values) {
  std::erase_if(values, [](double value) { return std::isnan(value); });
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median and the middle half around it (first to third quartile, nearest rank), of the
// rounds that measured something.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t count = 0;
};

inline Spread spreadOf(std::vector<double> values) {
  std::erase_if(values, [](double value) { return std::isnan(value); });
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const auto rank = [&](double quantile) {
    const auto index = static_cast<std::size_t>(std::ceil(quantile * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
  };
  return {median(values), rank(0.25), rank(0.75), values.size()};
}

// Each round's ours / theirs, for the rounds in which both measured something.
inline std::vector<double> perRoundRatios(const std::vector<double>& ours,
                                          const std::vector<double>& theirs) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
    if (!std::isnan(ours[i]) && !std::isnan(theirs[i]) && theirs[i] > 0) {
      ratios.push_back(ours[i] / theirs[i]);
    }
  }
  return ratios;
}

// Each round's ours − theirs, for the rounds in which both measured something.
inline std::vector<double> perRoundDifferences(const std::vector<double>& ours,
                                               const std::vector<double>& theirs) {
  std::vector<double> differences;
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
    if (!std::isnan(ours[i]) && !std::isnan(theirs[i])) {
      differences.push_back(ours[i] - theirs[i]);
    }
  }
  return differences;
}

// "341 ms [330–360]": the median, and the middle half in brackets; "—" for nothing.
inline std::string describe(const Spread& spread, const char* unit, const char* format = "%.0f") {
  if (spread.count == 0) {
    return "—";
  }
  const std::string number = std::string(format);
  const std::string pattern = number + " %s [" + number + "–" + number + "]";
  char text[96];
  std::snprintf(text, sizeof text, pattern.c_str(), spread.median, unit, spread.low, spread.high);
  return text;
}

// "0.21× [0.20–0.23]": the median of the per-round ratios and their middle half.
inline std::string describeRatio(const std::vector<double>& ours,
                                 const std::vector<double>& theirs) {
  const Spread ratios = spreadOf(perRoundRatios(ours, theirs));
  if (ratios.count == 0) {
    return "—";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f× [%.2f–%.2f]", ratios.median, ratios.low, ratios.high);
  return text;
}

// "+12 ms [8–15]": the median of the per-round differences ours − theirs and their middle half.
inline std::string describeDifference(const std::vector<double>& ours,
                                      const std::vector<double>& theirs, const char* unit) {
  const Spread differences = spreadOf(perRoundDifferences(ours, theirs));
  if (differences.count == 0) {
    return "—";
  }
  char text[96];
  std::snprintf(text, sizeof text, "%+.0f %s [%+.0f–%+.0f]", differences.median, unit,
                differences.low, differences.high);
  return text;
}

}  // namespace quillfen::bench
