#include "testing/TextRouteCount.h"

#include <optional>
#include <string>
#include <string_view>

#include "bignum/BytePrimitives.h"
#include "number/Decimal.h"
#include "number/Number.h"

// The linker sends every call of a wrapped function to __wrap_NAME and this
// file's calls of __real_NAME to the function itself. The mangled names come
// from testing/CMakeLists.txt, which also gives the linker the --wrap options.
#define VELK_REAL(name) __asm__("__real_" name)
#define VELK_WRAP(name) __asm__("__wrap_" name)

namespace velk::testing {

TextRouteCalls& ThreadCalls() {
  thread_local TextRouteCalls calls;
  return calls;
}

TextRouteCalls TextRouteCallsSoFar() {
  return ThreadCalls();
}

std::string RealDecToHexPlain(Number value) VELK_REAL(VELK_DEC_TO_HEX_PLAIN);
std::string WrapDecToHexPlain(Number value) VELK_WRAP(VELK_DEC_TO_HEX_PLAIN);
std::optional<Decimal> RealHexToDecPlain(std::string_view text) VELK_REAL(VELK_HEX_TO_DEC_PLAIN);
std::optional<Decimal> WrapHexToDecPlain(std::string_view text) VELK_WRAP(VELK_HEX_TO_DEC_PLAIN);
std::string RealPowModHexPlain(std::string_view base, std::string_view exponent,
                               std::string_view modulus, TurnCounts* counts)
    VELK_REAL(VELK_POW_MOD_HEX_PLAIN);
std::string WrapPowModHexPlain(std::string_view base, std::string_view exponent,
                               std::string_view modulus, TurnCounts* counts)
    VELK_WRAP(VELK_POW_MOD_HEX_PLAIN);

std::string WrapDecToHexPlain(Number value) {
  ++ThreadCalls().decToHex;
  return RealDecToHexPlain(value);
}

std::optional<Decimal> WrapHexToDecPlain(std::string_view text) {
  ++ThreadCalls().hexToDec;
  return RealHexToDecPlain(text);
}

// The power's own counts, added to the caller's when it asked for them.
std::string WrapPowModHexPlain(std::string_view base, std::string_view exponent,
                               std::string_view modulus, TurnCounts* counts) {
  TurnCounts own;
  std::string power = RealPowModHexPlain(base, exponent, modulus, &own);
  TextRouteCalls& calls = ThreadCalls();
  ++calls.powModHex;
  calls.turns += own.turns;
  calls.products += own.products;
  if (counts != nullptr) {
    counts->turns += own.turns;
    counts->products += own.products;
  }
  return power;
}

}  // namespace velk::testing
