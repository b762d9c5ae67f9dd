// SPDX-License-Identifier: GPL-3.0-or-later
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
    void seek(size_t pos) { pos_ = pos; }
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

// Appends bits to a byte vector from a given byte on. Values passed to put() hold no bits above
// their length. Room for the bytes to come is made by room(), so that put() itself only stores;
// finish() writes the partial last byte (zero bits after it) and cuts the vector there.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t> &out) : out_(out), pos_(out.size()) {}
    ~BitWriter() { finish(); }
    BitWriter(const BitWriter &) = delete;
    BitWriter &operator=(const BitWriter &) = delete;

    // Room for at least `bytes` more bytes.
    void room(size_t bytes)
    {
        if (out_.size() < pos_ + bytes + 8)
            out_.resize(pos_ + bytes + 8);
    }
    // The n low bits of v (0 <= n <= 32; v < 2^n).
    void put(uint32_t v, int n)
    {
        acc_ = (acc_ << n) | v;
        fill_ += n;
        if (fill_ >= 32) {
            fill_ -= 32;
            const uint32_t be = __builtin_bswap32(uint32_t(acc_ >> fill_));
            std::memcpy(out_.data() + pos_, &be, 4);
            pos_ += 4;
        }
    }
    // Bits [from, to) of `r`'s buffer, as they are (room made for them).
    void copy(const BitReader &r, size_t from, size_t to)
    {
        room((to - from) / 8 + 8);
        for (size_t p = from; p < to;) {
            const int n = int(std::min<size_t>(32, to - p));
            put(peekAt(r.data(), p, n), n);
            p += size_t(n);
        }
    }
    // The bits `count` whole words and `tailBits` low bits of `tail` hold, in that order.
    void append(const uint32_t *words, size_t count, uint32_t tail, int tailBits)
    {
        room(count * 4 + 8);
        for (size_t k = 0; k < count; ++k)
            put(words[k], 32);
        put(tail, tailBits);
    }

    // Zero bits up to the next byte boundary, every byte out, and the vector cut after them.
    void finish()
    {
        room(8);
        if (fill_ & 7)
            put(0, 8 - (fill_ & 7));
        while (fill_ >= 8) {
            fill_ -= 8;
            out_[pos_++] = uint8_t(acc_ >> fill_);
        }
        out_.resize(pos_);
    }

private:
    std::vector<uint8_t> &out_;
    size_t pos_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// Appends bits to 32-bit words of a caller's buffer with room enough: a value type meant to
// live in a local variable, so that its state stays in registers while coefficients are written.
struct WordWriter {
    uint32_t *next = nullptr; // where the next whole word goes
    uint64_t acc = 0;
    int fill = 0;

    // The n low bits of v (0 <= n <= 32; v < 2^n).
    void put(uint32_t v, int n)
    {
        acc = (acc << n) | v;
        fill += n;
        if (fill >= 32) {
            fill -= 32;
            *next++ = uint32_t(acc >> fill);
        }
    }
    // The bits not yet in a whole word (the low `fill` bits).
    uint32_t tail() const { return uint32_t(acc) & uint32_t((uint64_t(1) << fill) - 1); }
};

} // namespace m2vshrink
