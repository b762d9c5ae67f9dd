// Bit-level reading and writing of MPEG video syntax (most significant bit first).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace m2vshrink {

// The n bits (1 <= n <= 32) at bit `pos` of `data`, which has 8 readable bytes from pos / 8 on.
inline uint32_t peekAt(const uint8_t *data, size_t pos, int n)
{
    uint64_t v = 0;
    std::memcpy(&v, data + (pos >> 3), 8);
    v = __builtin_bswap64(v) << (pos & 7);
    return uint32_t(v >> (64 - n));
}

// Reads bits from a buffer that has at least 8 readable bytes past `size` (zero padding): a
// read past the end gives zero bits, and `overrun()` tells it happened.
class BitReader {
public:
    BitReader(const uint8_t *data, size_t size) : data_(data), bits_(size * 8) {}

    // The next n bits (1 <= n <= 32) without moving on.
    uint32_t peek(int n) const { return peekAt(data_, pos_, n); }
    void skip(int n) { pos_ += size_t(n); }
    uint32_t read(int n)
    {
        const uint32_t v = peek(n);
        pos_ += size_t(n);
        return v;
    }
    bool bit() { return read(1) != 0; }

    size_t position() const { return pos_; }
    size_t sizeBits() const { return bits_; }
    bool overrun() const { return pos_ > bits_; }
    // Whether only zero bits are left (the stuffing before the next start code).
    bool onlyZerosLeft() const
    {
        for (size_t p = pos_; p < bits_; p += 32)
            if (peekAt(data_, p, int(std::min<size_t>(32, bits_ - p))) != 0)
                return false;
        return true;
    }
    const uint8_t *data() const { return data_; }

private:
    const uint8_t *data_;
    size_t bits_;
    size_t pos_ = 0;
};

// Appends bits to a byte vector; the bytes of a partial last byte are written by align().
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t> &out) : out_(out) {}
    ~BitWriter() { align(); }
    BitWriter(const BitWriter &) = delete;
    BitWriter &operator=(const BitWriter &) = delete;

    // The low n bits of v (0 <= n <= 32).
    void put(uint32_t v, int n)
    {
        acc_ = (acc_ << n) | (uint64_t(v) & ((uint64_t(1) << n) - 1));
        fill_ += n;
        if (fill_ >= 32) {
            fill_ -= 32;
            const uint32_t word = uint32_t(acc_ >> fill_);
            const size_t at = out_.size();
            out_.resize(at + 4);
            const uint32_t be = __builtin_bswap32(word);
            std::memcpy(out_.data() + at, &be, 4);
        }
    }
    // Bits [from, to) of `r`'s buffer, as they are.
    void copy(const BitReader &r, size_t from, size_t to)
    {
        for (size_t p = from; p < to;) {
            const int n = int(std::min<size_t>(32, to - p));
            put(peekAt(r.data(), p, n), n);
            p += size_t(n);
        }
    }
    // Zero bits up to the next byte boundary, and every whole byte out.
    void align()
    {
        if (fill_ & 7)
            put(0, 8 - (fill_ & 7));
        while (fill_ >= 8) {
            fill_ -= 8;
            out_.push_back(uint8_t(acc_ >> fill_));
        }
    }

private:
    std::vector<uint8_t> &out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

} // namespace m2vshrink
