// ByteNumber: an unsigned big-endian number held as bytes, index 0 the most
// significant. With L bytes the value is sum of byte[i] * 256^(L-1-i).
//
// Numbers of up to kInlineBytes bytes live inside the object, so the
// conversions and the modular arithmetic (6 to 13 bytes on the scan's paths)
// allocate nothing; longer numbers fall back to the heap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace velk {

class ByteNumber {
 public:
  static constexpr std::size_t kInlineBytes = 16;

  ByteNumber() noexcept = default;         // no bytes
  explicit ByteNumber(std::size_t count);  // count zero bytes
  ByteNumber(std::initializer_list<std::uint8_t> bytes);

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::uint8_t* data() noexcept { return size_ <= kInlineBytes ? inline_.data() : heap_.data(); }
  const std::uint8_t* data() const noexcept {
    return size_ <= kInlineBytes ? inline_.data() : heap_.data();
  }

  // Unchecked access, for loops whose bounds were checked once.
  std::uint8_t& operator[](std::size_t i) noexcept { return data()[i]; }
  std::uint8_t operator[](std::size_t i) const noexcept { return data()[i]; }

  // Checked access: an index outside 0..size-1 throws NumericError
  // kInvalidArgument, as any access to a missing byte does.
  std::uint8_t At(std::int64_t i) const;

  // Grows or shrinks to `count` bytes, keeping bytes 0..min-1; new bytes are
  // zero and go at the end (the high indices).
  void Resize(std::size_t count);

  friend bool operator==(const ByteNumber& a, const ByteNumber& b) noexcept;

  // "00 0F A0": for test messages.
  std::string ToString() const;

 private:
  std::size_t size_ = 0;
  std::array<std::uint8_t, kInlineBytes> inline_{};
  std::vector<std::uint8_t> heap_;  // used only when size_ > kInlineBytes
};

// Throws NumericError kInvalidArgument when `number` has fewer than
// `length` bytes: the modular operations check their operands once up front.
void RequireBytes(const ByteNumber& number, std::int64_t length);

}  // namespace velk
