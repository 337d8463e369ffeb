// Number: result kinds, integer widening, power, root, logarithm,
// conversion to 32 bits and the comparisons across kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "number/Number.h"
#include "number/NumericError.h"
#include "testing/ExpectNumericError.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

using Kind = Number::Kind;

// Checks the value type Number through its factories, operators and free functions, looking at the
// kind of a result as well as its value, often through ToString, whose text carries both. One
// table of arithmetic cases and one random test send their operands through the same dispatcher,
// so they exercise the same operators. The other tests loop over local tables or state single
// facts. The random generator has a constant seed, so a failing operand pair comes back on the
// next run. D builds decimals from text, which keeps digits and trailing zeros that a double
// literal would lose.
Number D(const char* text) {
  return Number::Dec(Decimal::Parse(text));
}

// Makes the operator a piece of data, so that a table row can name it. The random test prints it
// as a number: 0 is add, 1 subtract, 2 multiply.
enum class Op { kAdd, kSub, kMul, kDiv };

// The return after the switch is reached only by an Op without a case. A new enumerator needs its
// own case here, or its rows would compare against an empty Number.
Number Apply(Op op, Number a, Number b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSub:
      return a - b;
    case Op::kMul:
      return a * b;
    case Op::kDiv:
      return a / b;
  }
  return Number();
}

// The kind is stated twice, once as kind and once as the prefix of value, because kind() and
// ToString are checked separately.
struct ArithmeticCase {
  const char* name;
  Op op;
  Number a;
  Number b;
  Kind kind;
  const char* value;  // Number::ToString of the result
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const ArithmeticCase& c, std::ostream* os) {
  *os << c.name;
}

class ArithmeticTable : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(ArithmeticTable, KindAndValue) {
  const ArithmeticCase& c = GetParam();
  const Number r = Apply(c.op, c.a, c.b);
  EXPECT_EQ(r.kind(), c.kind) << r.ToString();
  EXPECT_EQ(r.ToString(), c.value);
}

// Integer rows sit on the edges of each width: 300 * 300 = 90000 passes 32767 but fits 32 bits,
// and (-2^31)^2 = 2^62 only fits a double. True counts as -1, so true plus true is -2. A Single
// meets a decimal with 7 digits: 1/3 becomes 0.3333333, and times 3 that is 0.9999999, not 1.
INSTANTIATE_TEST_SUITE_P(
    ResultKinds, ArithmeticTable,
    ::testing::Values(ArithmeticCase{"Int16Widens", Op::kAdd, Number::Int16(32767),
                                     Number::Int16(1), Kind::kInt32, "Int32(32768)"},
                      ArithmeticCase{"Int16Stays", Op::kAdd, Number::Int16(100), Number::Int16(4),
                                     Kind::kInt16, "Int16(104)"},
                      ArithmeticCase{"Int16NegativeWidens", Op::kSub, Number::Int16(-32768),
                                     Number::Int16(1), Kind::kInt32, "Int32(-32769)"},
                      ArithmeticCase{"Int16ProductWidens", Op::kMul, Number::Int16(300),
                                     Number::Int16(300), Kind::kInt32, "Int32(90000)"},
                      ArithmeticCase{"Int32StaysWide", Op::kAdd, Number::Int32(1), Number::Int16(1),
                                     Kind::kInt32, "Int32(2)"},
                      ArithmeticCase{"Int32ToDouble", Op::kAdd, Number::Int32(2147483647),
                                     Number::Int16(1), Kind::kDouble, "Double(2147483648)"},
                      ArithmeticCase{"Int32ProductToDouble", Op::kMul,
                                     Number::Int32(-2147483647 - 1), Number::Int32(-2147483647 - 1),
                                     Kind::kDouble, "Double(4.6116860184273879e+18)"},
                      ArithmeticCase{"EmptyPlusOne", Op::kAdd, Number(), Number::Int16(1),
                                     Kind::kInt16, "Int16(1)"},
                      ArithmeticCase{"EmptyMinusZero", Op::kSub, Number(), Number::Int16(0),
                                     Kind::kInt16, "Int16(0)"},
                      ArithmeticCase{"TruePlusTrue", Op::kAdd, Number::Bool(true),
                                     Number::Bool(true), Kind::kInt16, "Int16(-2)"},
                      ArithmeticCase{"IntegerDivisionIsDouble", Op::kDiv, Number::Int16(7),
                                     Number::Int16(2), Kind::kDouble, "Double(3.5)"},
                      ArithmeticCase{"DoubleAndInteger", Op::kAdd, Number::Double(0.5),
                                     Number::Int16(1), Kind::kDouble, "Double(1.5)"},
                      ArithmeticCase{"SingleAndDouble", Op::kMul, Number::Single(0.5f),
                                     Number::Double(3), Kind::kDouble, "Double(1.5)"},
                      ArithmeticCase{"DecimalMinusDouble", Op::kSub, D("10"), Number::Double(0.1),
                                     Kind::kDecimal, "Decimal(9.9)"},
                      ArithmeticCase{"DoubleTimesDecimal", Op::kMul, Number::Double(2), D("1.5"),
                                     Kind::kDecimal, "Decimal(3.0)"},
                      ArithmeticCase{"DecimalDividedByInt", Op::kDiv, D("1"), Number::Int16(3),
                                     Kind::kDecimal, "Decimal(0.3333333333333333333333333333)"},
                      // The double goes through its 15 digits before it meets the decimal.
                      ArithmeticCase{"DecimalPlusBigDouble", Op::kAdd, D("0"),
                                     Number::Double(1125899906842624.0), Kind::kDecimal,
                                     "Decimal(1125899906842620)"},
                      ArithmeticCase{"SingleMeetsDecimal", Op::kMul, Number::Single(1.0f / 3.0f),
                                     D("3"), Kind::kDecimal, "Decimal(0.9999999)"},
                      ArithmeticCase{"EmptyPlusDecimal", Op::kAdd, Number(), D("2.5"),
                                     Kind::kDecimal, "Decimal(2.5)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Division is left out, since integer operands give a double there whatever their size.
TEST(Number, IntegerResultsWidenOnlyWhenTheyMustOnRandomOperands) {
  // Model: the exact 64-bit result, in the operands' width if it fits, else
  // 32 bits, else a double.
  std::mt19937_64 rng(1616);
  // Mixes empty, Boolean, 16-bit and 32-bit operands. Full-range 16-bit values mostly overflow
  // their width when multiplied, so case 3 adds values from -200 to 200, whose products often fit:
  // 150 * 150 = 22500 stays Int16, while 200 * 200 = 40000 widens.
  const auto pick = [&rng]() -> Number {
    switch (rng() % 5) {
      case 0:
        return Number();
      case 1:
        return Number::Bool((rng() & 1) != 0);
      case 2:
        return Number::Int16(static_cast<std::int16_t>(rng()));
      case 3:
        // The remainder becomes a signed int before 200 is taken off, so the subtraction can go
        // below zero.
        return Number::Int16(static_cast<std::int16_t>(static_cast<int>(rng() % 401) - 200));
      default:
        return Number::Int32(static_cast<std::int32_t>(rng()));
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const Number a = pick();
    const Number b = pick();
    // An empty operand counts as 0 and is not asked for its IntValue. The model relies on IntValue
    // giving -1 for true.
    const std::int64_t x = a.IsEmpty() ? 0 : a.IntValue();
    const std::int64_t y = b.IsEmpty() ? 0 : b.IntValue();
    // One Int32 operand is enough to rule out a 16-bit result, however small the value: Int32(1) +
    // Int16(1) is Int32(2).
    const bool wide = a.kind() == Kind::kInt32 || b.kind() == Kind::kInt32;
    for (Op op : {Op::kAdd, Op::kSub, Op::kMul}) {
      // The model itself cannot overflow: the largest magnitude is (-2^31)^2 = 2^62, which fits 64
      // signed bits.
      const std::int64_t exact = op == Op::kAdd ? x + y : (op == Op::kSub ? x - y : x * y);
      Kind want = Kind::kDouble;
      // The narrowest width is tried first. A result that passes neither range check keeps the
      // double set above.
      if (!wide && exact >= INT16_MIN && exact <= INT16_MAX) {
        want = Kind::kInt16;
      } else if (exact >= INT32_MIN && exact <= INT32_MAX) {
        want = Kind::kInt32;
      }
      const Number r = Apply(op, a, b);
      ASSERT_EQ(r.kind(), want) << a.ToString() << " " << static_cast<int>(op) << " "
                                << b.ToString() << " = " << r.ToString();
      // Exact equality is intended. Products above 2^53 may not be representable, and the
      // conversion of the exact integer then gives the correctly rounded double that the operator
      // must also reach.
      ASSERT_EQ(AsDouble(r), static_cast<double>(exact)) << r.ToString();
    }
  }
}

// Empty, false and a decimal zero with trailing places all count as zero divisors. Floating zeros
// must fail as well, where plain C++ arithmetic would normally give an infinity.
TEST(Number, DivisionByZeroOfEveryKind) {
  const Number zeros[] = {Number(),         Number::Bool(false),  Number::Int16(0),
                          Number::Int32(0), Number::Single(0.0f), Number::Double(0.0),
                          D("0.00")};
  for (const Number& z : zeros) {
    SCOPED_TRACE(z.ToString());
    ExpectNumericError(NumericErrorKind::kDivisionByZero, [&] { Number::Int16(5) / z; });
  }
}

// The decimal operand is 2^96 - 1. One more must raise an overflow and not turn into a double, as
// an Int32 sum does when it leaves its range.
TEST(Number, DecimalOverflowPassesUp) {
  ExpectNumericError(NumericErrorKind::kOverflow,
                     [&] { D("79228162514264337593543950335") + Number::Int16(1); });
}

// The 17-digit base lies above 2^53, where doubles are 2 apart. It is halfway between ...566 and
// ...568 and rounds to the latter, whose significand is even. An empty base counts as 0, and 0 to
// the power 0 is 1.
TEST(Number, PowerIsDouble) {
  EXPECT_EQ(Power(Number::Int16(2), Number::Int16(2)), 4.0);
  // A decimal base loses the digits beyond double precision.
  EXPECT_EQ(Power(D("12345678901234567"), Number::Int16(1)), 12345678901234568.0);
  EXPECT_EQ(Power(D("1.5"), Number::Int16(2)), 2.25);
  EXPECT_EQ(Power(Number(), Number::Int16(0)), 1.0);
}

// Empty counts as 0 in both functions, with opposite outcomes: its root is 0, its logarithm fails.
// The bad arguments must raise an error and not return the NaN or infinity of the C math
// functions.
TEST(Number, RootAndLogarithmFailures) {
  EXPECT_EQ(SquareRoot(Number::Int16(16)), 4.0);
  EXPECT_EQ(SquareRoot(Number()), 0.0);
  EXPECT_EQ(NaturalLog(Number::Int16(1)), 0.0);
  const struct {
    const char* name;
    double (*fn)(Number);
    Number arg;
  } cases[] = {
      {"root of -1", SquareRoot, Number::Int16(-1)},
      {"root of decimal -0.1", SquareRoot, D("-0.1")},
      {"log of 0", NaturalLog, Number::Double(0)},
      {"log of empty", NaturalLog, Number()},
      {"log of -1", NaturalLog, Number::Int32(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { c.fn(c.arg); });
  }
}

// A half goes to the even neighbour on both sides of zero: 1.5 and 2.5 both give 2, and -3.5 gives
// -4. The two ends of the 32-bit range are still accepted.
TEST(Number, ToInt32HalvesToEven) {
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-2.5, -2},
               {-3.5, -4},
               {7.0, 7},
               {2147483647.0, 2147483647},
               {-2147483648.0, INT32_MIN},
               {2.4999, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToInt32(c.in), c.out);
  }
  // 2^31 is one past the largest value. Like NaN it must be refused before any cast, because
  // converting an unrepresentable double to an integer is undefined behaviour in C++.
  EXPECT_THROW(ToInt32(2147483648.0), NumericError);
  EXPECT_THROW(ToInt32(NAN), NumericError);
}

// Floor goes towards minus infinity, so -1.5 becomes -2 and not -1. Abs keeps the kind except at
// the lowest integer of a width, which has no positive counterpart there: -32768 becomes Int32 and
// INT32_MIN becomes a double.
TEST(Number, FloorAndAbsKeepTheKind) {
  const struct {
    const char* name;
    Number result;
    const char* expected;
  } cases[] = {
      {"floor double", Floor(Number::Double(-1.5)), "Double(-2)"},
      {"floor decimal", Floor(D("-1.5")), "Decimal(-2)"},
      {"floor decimal positive", Floor(D("2.75")), "Decimal(2)"},
      {"floor int16", Floor(Number::Int16(7)), "Int16(7)"},
      {"floor single", Floor(Number::Single(2.5f)), "Single(2)"},
      {"abs double", Abs(Number::Double(-0.25)), "Double(0.25)"},
      {"abs decimal", Abs(D("-3.5")), "Decimal(3.5)"},
      {"abs int32", Abs(Number::Int32(-5)), "Int32(5)"},
      {"abs int16 widens", Abs(Number::Int16(-32768)), "Int32(32768)"},
      {"abs int32 widens", Abs(Number::Int32(INT32_MIN)), "Double(2147483648)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result.ToString(), c.expected);
  }
}

// A double is cut to 15 digits only when it meets a decimal. So 2^50 = 1125899906842624 equals the
// decimal ...620 and lies below the decimal ...624, although the latter has the same digits as the
// double.
TEST(Number, ComparisonsAcrossKinds) {
  const struct {
    const char* name;
    Number a;
    Number b;
    int order;  // -1, 0, 1
  } cases[] = {
      {"decimal equals double integer", D("999999999999999"), Number::Double(999999999999999.0), 0},
      {"decimal vs double through 15 digits", D("1125899906842620"),
       Number::Double(1125899906842624.0), 0},
      {"decimal above 15-digit double", D("1125899906842624"), Number::Double(1125899906842624.0),
       1},
      {"decimal 0.1 equals double 0.1", D("0.1"), Number::Double(0.1), 0},
      {"double vs int", Number::Double(2.5), Number::Int16(2), 1},
      {"empty is zero", Number(), Number::Int16(0), 0},
      {"empty vs decimal", Number(), D("0.0"), 0},
      {"true is -1", Number::Bool(true), Number::Int16(-1), 0},
      {"false below one", Number::Bool(false), Number::Double(1), -1},
      // Doubles compare exactly as doubles, without the 15-digit rule.
      {"doubles exact", Number::Double(1e15 + 1), Number::Double(1e15), 1},
      {"decimal tiny above zero", D("0.0000000000000000000000000001"), Number::Int16(0), 1},
  };
  // Each row checks the operators against one expected order, and the last check swaps the
  // operands, so the operators cannot disagree with each other unnoticed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.order == 0);
    EXPECT_EQ(c.a != c.b, c.order != 0);
    EXPECT_EQ(c.a < c.b, c.order < 0);
    EXPECT_EQ(c.a > c.b, c.order > 0);
    EXPECT_EQ(c.b<c.a, c.order> 0);
  }
  // NaN differs even from itself, so != must be true while ==, < and > are false. Deriving one
  // operator by negating another, such as > from "not less and not equal", would break this.
  const Number nan = Number::Double(NAN);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < Number::Int16(0));
  EXPECT_FALSE(nan > Number::Int16(0));
}

TEST(Number, AsDoubleOfEveryKind) {
  EXPECT_EQ(AsDouble(Number()), 0.0);
  EXPECT_EQ(AsDouble(Number::Bool(true)), -1.0);
  EXPECT_EQ(AsDouble(Number::Int32(-7)), -7.0);
  // The expected value is the widened float, not 0.1: the nearest float to 0.1 is a different
  // number from the nearest double. The decimal 0.1 below must reach that nearest double.
  EXPECT_EQ(AsDouble(Number::Single(0.1f)), static_cast<double>(0.1f));
  EXPECT_EQ(AsDouble(D("0.1")), 0.1);
  EXPECT_EQ(AsDouble(D("562949953421312")), 562949953421312.0);
}

}  // namespace
}  // namespace velk
