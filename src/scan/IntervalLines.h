// IntervalLines: the report lines of the intervals that lie inside a block,
// built by the worker that decided the block (BlockNotes), so that the
// driver of a threaded pass only hands texts on to the file and the sink.
//
// An interval lies inside a block when the number after its opening square
// is in the block (the number after a square sets LastSquare to that square
// and PrimeCount to its own verdict, whatever came before) and so is its
// closing square; the worker then knows the interval's prime count. The
// note of that square's segment holds the line's figures (the bytes of a
// ReportDoubles), the line, a line feed and the status text, as
// IntervalTexts makes them from LastSquare (that square, a double) and
// PrimeCount (PrimeCountNumber of the count); ReadIntervalNote takes it apart. Every other interval
// (the first of a block or of a pass, a resumed one, one whose values throw) is closed by the
// driver as on one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "primality/ParallelVerdicts.h"
#include "report/ReportLine.h"

namespace velk {

class IntervalLines : public BlockNotes {
 public:
  void Annotate(std::vector<VerdictSegment>& segments, std::string& text) const override;
};

// A note of IntervalLines, taken apart (views into the note).
struct IntervalNote {
  ReportDoubles figures;
  std::string_view line;
  std::string_view status;
};
IntervalNote ReadIntervalNote(std::string_view note);

}  // namespace velk
