// The scan on an arbitrary pair of range texts: never crashes, never hangs,
// and a text it cannot run gets a refusal with a message, before anything
// is created in the results folder.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "number/NumericError.h"
#include "scan/PD.h"
#include "scan/PassSink.h"
#include "scan/ScanState.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string tmpl = (fs::temp_directory_path() / "velk-fuzz-XXXXXX").string();
    Check(mkdtemp(tmpl.data()) != nullptr);
    return fs::path(tmpl);
  }();
  return folder;
}

bool Readable(std::string_view text, double* value) {
  try {
    *value = velk::LeadingNumber(text);
    return true;
  } catch (const velk::NumericError&) {
    return false;
  }
}

// Stops the pass after 300 reports (a number each); notes whether it started.
class StopAfter300 : public velk::PassSink {
 public:
  explicit StopAfter300(velk::PassControl& control) : control_(control) {}
  bool started = false;
  void Started(const velk::PassStarted&) override { started = true; }
  void Lines(std::span<const velk::PassLine>) override {}
  int Progress(const velk::PassProgress&) override {
    if (++numbers_ >= 300) control_.RequestStop();
    return 1;
  }

 private:
  velk::PassControl& control_;
  long numbers_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool save = (data[0] & 0x80) != 0;
  std::size_t split = data[0] & 0x7F;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (split > rest.size()) split = rest.size();
  std::string from(rest.substr(0, split)), to(rest.substr(split));

  // Fractional counters are stepped by the literal trial division, whose
  // cost grows with the root of the number: keep those small.
  double start = 0, end = 0;
  bool fromOk = Readable(from, &start), toOk = Readable(to, &end);
  if (fromOk && start != std::floor(start) && std::fabs(start) > 1e6) return 0;

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove_all(entry.path(), ec);

  velk::PassRequest request;
  request.fromText = from;
  request.toText = to;
  request.folder = Folder().string();
  request.save = save;
  velk::ScanState state;
  velk::PassControl control;
  StopAfter300 sink(control);

  velk::PassResult result = velk::PD(state, request, sink, control);
  bool refused = result.end == velk::PassResult::End::kRefused;
  if (refused) {
    Check(!result.message.empty());
    Check(fs::is_empty(Folder(), ec));
    Check(!sink.started);
  }
  // What must be refused.
  if (!fromOk || !toOk || (toOk && end >= velk::kExactIntegerLimit)) Check(refused);
  // A first number that would lead out of the results folder ("." and ".."
  // give plain names there).
  if (save && (from.find('/') != std::string::npos || from.find('\0') != std::string::npos)) {
    Check(refused);
  }
  return 0;
}
