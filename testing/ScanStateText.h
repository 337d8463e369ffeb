// One text for where a ScanState stands in a run (the results file and the
// saving setting left out), for comparing states and for failure messages.
// Header only: the suites that include it link velk_scan themselves.
#pragma once

#include <string>

#include "scan/ScanState.h"

namespace velk::testing {

inline std::string DescribeState(const ScanState& s) {
  return "LastSquare " + s.LastSquare.ToString() + ", PrimeCount " + s.PrimeCount.ToString() +
         ", StartValue " + s.StartValue.ToString() + ", ResumeAt " + s.ResumeAt.ToString() +
         ", StopRequested " + (s.StopRequested ? "true" : "false") + ", StatusTail \"" +
         s.StatusTail + "\", StatusVersion " + std::to_string(s.StatusVersion);
}

}  // namespace velk::testing
