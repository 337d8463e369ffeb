// The report lines of a pass over 1..100 in a fresh state, as every suite
// that drives a pass expects them.
#pragma once

#include <string>
#include <vector>

namespace velk::testing {

inline const std::vector<std::string> kLines1To100 = {
    "1 , 1 , 0 , . , 0 , . , 0",           "4 , 3 , 2 , 66.67 , 1 , 33.33 , 1",
    "9 , 5 , 2 , 40. , 1 , 20. , 1",       "16 , 7 , 2 , 28.57 , 1 , 14.29 , 1",
    "25 , 9 , 3 , 33.33 , 1 , 11.11 , 2",  "36 , 11 , 2 , 18.18 , 2 , 18.18 , 0",
    "49 , 13 , 4 , 30.77 , 2 , 15.38 , 2", "64 , 15 , 3 , 20. , 2 , 13.33 , 1",
    "81 , 17 , 4 , 23.53 , 3 , 17.65 , 1", "100 , 19 , 3 , 15.79 , 3 , 15.79 , 0",
};

// Each line followed by `end`: "\r\n" for the results file and the
// clipboard, "\n" for the batch command's output.
inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& l : lines) text += l + end;
  return text;
}

}  // namespace velk::testing
