#include "scan/IntervalLines.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "number/Decimal.h"
#include "number/NumericError.h"
#include "number/SquareSteps.h"
#include "report/IntervalTexts.h"
#include "scan/StepNumber.h"

namespace velk {

void IntervalLines::Annotate(std::vector<VerdictSegment>& segments, std::string& text) const {
  bool open = false;         // an interval opened inside the block
  std::uint64_t opened = 0;  // its square
  std::uint64_t count = 0;   // its primes so far
  std::string status;
  for (VerdictSegment& s : segments) {
    const bool single = s.first == s.last;
    if (single && IsSquare(s.first)) {
      if (open) {
        const auto offset = static_cast<std::uint32_t>(text.size());
        status.clear();
        try {
          const double value = static_cast<double>(s.first);
          // The figures' room first, filled once they are made.
          text.append(sizeof(ReportDoubles), '\0');
          ReportDoubles figures;
          if (IntervalTexts(Number::Double(static_cast<double>(opened)), PrimeCountNumber(count),
                            value, Decimal::FromInt(static_cast<std::int64_t>(s.first)), text,
                            status, figures)) {
            std::memcpy(text.data() + offset, &figures, sizeof figures);
            // A report line holds no line feed: it ends the line's part.
            text += '\n';
            text += status;
            s.note = offset;
            s.noteBytes = static_cast<std::uint32_t>(text.size()) - offset;
          }
        } catch (const NumericError&) {
          // The driver closes it and meets the same failure.
          text.resize(offset);
        }
      }
      open = false;
      continue;
    }
    if (single && s.first >= 2 && IsSquare(s.first - 1)) {
      open = true;
      opened = s.first - 1;
      count = 0;
    }
    if (open) count += s.primes;
  }
}

IntervalNote ReadIntervalNote(std::string_view note) {
  IntervalNote parts;
  assert(note.size() > sizeof parts.figures);
  std::memcpy(&parts.figures, note.data(), sizeof parts.figures);
  note.remove_prefix(sizeof parts.figures);
  const std::size_t feed = note.find('\n');
  parts.line = note.substr(0, feed);
  parts.status = note.substr(feed + 1);
  return parts;
}

}  // namespace velk
