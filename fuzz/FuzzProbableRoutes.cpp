// The randomised test's machine words against its literal route on arbitrary
// numbers and seeds: the same answer (or the same failure); the base in integers against
// the number model's formula; one strong trial, and four side by side,
// against the trial written out in 128-bit remainders.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumericError.h"
#include "primality/IsPrimeProbable.h"
#include "primality/ProbableBase.h"
#include "primality/StrongTrial64.h"
#include "testing/PrimeOracles.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::uint64_t Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint64_t v = 0;
  const std::size_t n = size < 8 ? size : 8;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

std::string Outcome(bool (*test)(velk::Number), velk::Number n) {
  try {
    return test(n) ? "prime" : "composite";
  } catch (const velk::NumericError& e) {
    return "error " + std::to_string(static_cast<int>(e.Kind()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t raw = Take(data, size);
  const std::uint64_t seed = Take(data, size);
  const std::uint64_t extra = Take(data, size);
  constexpr std::uint64_t kTop = velk::kProbableBaseLimit;

  // The base.
  const std::uint64_t n = 2 + raw % (kTop - 2);
  const std::uint64_t d = 1 + extra % (kTop - 3);
  const auto bits = static_cast<std::uint32_t>(seed % velk::kProbableBitsLimit);
  std::uint64_t literal = 0;
  Check(velk::AsDecimal(velk::ProbableBasePlain(velk::Decimal::FromParts(n, 0, false),
                                                velk::Decimal::FromParts(d, 0, false), bits))
            .TryToUint64(&literal));
  Check(velk::ProbableBase(n, d, bits) == literal);

  // The two routes, on the low 53 bits (0, 1 and 2 included).
  const velk::Number value = velk::Number::Dec(velk::Decimal::FromParts(raw % kTop, 0, false));
  velk::SeedProbableGenerator(seed);
  const std::string plain = Outcome(&velk::IsPrimeProbablePlain, value);
  velk::SeedProbableGenerator(seed);
  Check(Outcome(static_cast<bool (*)(velk::Number)>(&velk::IsPrimeProbable), value) == plain);

  // The trial, for odd moduli up to 2^62 - 1.
  const std::uint64_t m = (raw % (velk::StrongTrial64::kLimit - 3)) | 1;
  if (m >= 3) {
    const velk::StrongTrial64 trial(m);
    std::array<std::uint64_t, velk::StrongTrial64::kLanes> bases{};
    std::size_t first = bases.size();
    for (std::size_t l = 0; l < bases.size(); ++l) {
      bases[l] = 1 + (extra >> (16 * l) ^ seed * (l + 1)) % (m - 1);
      const bool passes = velk::testing::PassesStrongTrial(m, bases[l]);
      Check(trial.Passes(bases[l]) == passes);
      if (!passes && first == bases.size()) first = l;
    }
    Check(trial.FirstFailure(bases) == first);
  }
  return 0;
}
