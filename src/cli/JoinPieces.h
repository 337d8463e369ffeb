// JoinPieces: the one results file of a range from the files of its pieces
// (--plan N, one --part K/N each, scanned anywhere). Written only when every
// piece is there, whole (no torn last line), of that plan (its lines are
// those its piece reports, and no other) and complete (it reaches its
// piece's end); otherwise nothing is written and each piece that is not is
// named. Concatenating by hand would silently give a file with a piece
// missing, torn or scanned for another plan.
#pragma once

#include <cstdint>
#include <string>

#include "scan/Result.h"

namespace velk {

struct JoinedFile {
  std::string path;  // the joined file
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  bool withoutLock = false;  // written without its lock: its file system gives none
};

// Whether outDir is the pieces' folder, where the joined file would take
// the first piece's place (JoinPieces refuses that).
bool IsPiecesFolder(const std::string& piecesDir, const std::string& outDir);

// Joins the `count` pieces of [fromText, toText] found in piecesDir into
// outDir/PSQP-<fromText>.txt, through a temporary file renamed over it
// when all is written (so the file is whole or not there). The caller has
// decided whether an earlier file there may be replaced. A Failure's
// reason has one line for each problem (every piece that is not fit is
// named), without the program name.
Result<JoinedFile> JoinPieces(const std::string& fromText, const std::string& toText,
                              std::uint64_t count, const std::string& piecesDir,
                              const std::string& outDir);

}  // namespace velk
