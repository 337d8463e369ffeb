/*
 * Moves a byte number between its inline array and its heap vector as its length changes, with
 * checked access, comparison and text output on top. size_ alone decides which storage data()
 * returns, so Resize fills the new storage first and sets size_ last. A pointer taken from data()
 * may be stale after a resize.
 */
#include "bignum/ByteNumber.h"

#include <algorithm>

#include "number/NumericError.h"

namespace velk {

ByteNumber::ByteNumber(std::size_t count) {
  Resize(count);
}

ByteNumber::ByteNumber(std::initializer_list<std::uint8_t> bytes) {
  Resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data());
}

std::uint8_t ByteNumber::At(std::int64_t i) const {
  if (i < 0 || static_cast<std::uint64_t>(i) >= size_)
    ThrowInvalidArgument("byte index out of range");
  return data()[i];
}

void ByteNumber::Resize(std::size_t count) {
  if (count == size_) return;
  if (count <= kInlineBytes) {
    if (size_ > kInlineBytes) {
      std::copy_n(heap_.data(), count, inline_.data());
      heap_.clear();
      heap_.shrink_to_fit();
    } else if (count > size_) {
      // Bytes past size_ can be left over from an earlier shrink, so growing must clear them:
      // going from 8 to 4 to 8 bytes leaves bytes 4..7 zero.
      std::fill(inline_.begin() + static_cast<std::ptrdiff_t>(size_),
                inline_.begin() + static_cast<std::ptrdiff_t>(count), std::uint8_t{0});
    }
  } else {
    if (size_ <= kInlineBytes) {
      heap_.assign(count, 0);
      std::copy_n(inline_.data(), size_, heap_.data());
    } else {
      heap_.resize(count, 0);
    }
  }
  size_ = count;
}

bool operator==(const ByteNumber& a, const ByteNumber& b) noexcept {
  return a.size_ == b.size_ && std::equal(a.data(), a.data() + a.size_, b.data());
}

std::string ByteNumber::ToString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size_; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[data()[i] >> 4];
    text += kDigits[data()[i] & 15];
  }
  return text;
}

void RequireBytes(const ByteNumber& number, std::int64_t length) {
  if (length > 0 && number.size() < static_cast<std::uint64_t>(length)) {
    ThrowInvalidArgument("byte number shorter than the common length");
  }
}

}  // namespace velk
