#include "primality/SurvivorPolicy.h"

#include "primality/IntegerSqrt.h"

namespace velk {

bool BesideSievePays(std::uint64_t first, std::uint64_t last) {
  return last - first + 1 >= IntegerSqrt(last) / 32;
}

}  // namespace velk
