// The block scan: 64 bytes at a time, as three bit masks (LF, CR, Ctrl-Z),
// from SSE2 on x86-64 and from 64-bit words everywhere else.
#include "line_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(KREL_PORTABLE_SCAN)
#include <emmintrin.h>
#define KREL_SCAN_SSE2 1
#endif

namespace krel::detail {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kPiece = 128;  // the 128-byte pieces of the Ctrl-Z rule

// Bit i of each mask stands for byte i of a 64-byte piece of the block.
struct Masks {
  std::uint64_t lf, cr, ctrl_z;
};

#ifdef KREL_SCAN_SSE2
Masks Classify(const char* p) noexcept {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  Masks m{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto bits = [&](__m128i of) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, of)))} << (16 * k);
    };
    m.lf |= bits(lf);
    m.cr |= bits(cr);
    m.ctrl_z |= bits(ctrl_z);
  }
  return m;
}
#else
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kEach = 0x0101010101010101;

// One bit for each of the word's 8 bytes that equals byte, byte 0 in bit 0.
std::uint64_t Equal(std::uint64_t word, char byte) noexcept {
  const std::uint64_t t = word ^ (kEach * static_cast<unsigned char>(byte));
  // The high bit of a byte of t survives exactly when that byte is zero.
  const std::uint64_t zero = ~(((t & kLow7) + kLow7) | t) & ~kLow7;
  return (zero * 0x0002040810204081) >> 56;  // gathers the 8 high bits into one byte
}

Masks Classify(const char* p) noexcept {
  Masks m{0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    std::uint64_t word = 0;
    for (int b = 0; b < 8; ++b)  // byte b in bits 8b, whatever the machine's byte order
      word |= std::uint64_t{static_cast<unsigned char>(p[8 * k + b])} << (8 * b);
    m.lf |= Equal(word, '\n') << (8 * k);
    m.cr |= Equal(word, '\r') << (8 * k);
    m.ctrl_z |= Equal(word, kCtrlZ) << (8 * k);
  }
  return m;
}
#endif

// Appends the indices base + i of the bits i of lfs. Four are written
// whatever the count, so that the common piece with one or two line ends
// takes no branch that depends on it.
void AppendLineEnds(std::uint64_t lfs, std::uint32_t base, std::uint32_t* line_ends, std::size_t& lines) noexcept {
  std::uint32_t* out = line_ends + lines;
  lines += static_cast<std::size_t>(std::popcount(lfs));
  for (int k = 0; k < 4; ++k) {
    out[k] = base + static_cast<std::uint32_t>(std::countr_zero(lfs));
    lfs &= lfs - 1;
  }
  for (out += 4; lfs != 0; lfs &= lfs - 1) *out++ = base + static_cast<std::uint32_t>(std::countr_zero(lfs));
}

}  // namespace

BlockScan ScanBlock(char* block, std::size_t size, std::uint64_t offset, bool at_line_start,
                    std::uint32_t* line_ends) noexcept {
  std::size_t lines = 0;
  std::size_t kept = 0;  // where the next byte kept goes: below i once a CR was dropped
  bool start = at_line_start;
  for (std::size_t i = 0; i < size; i += 64) {
    const std::size_t n = std::min<std::size_t>(64, size - i);
    Masks m = Classify(block + i);
    const std::uint64_t held = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    m.lf &= held;
    m.cr &= held;
    m.ctrl_z &= held;
    const std::uint64_t piece_start = (kPiece - (offset + i) % kPiece) % kPiece;
    const std::uint64_t line_starts =
        (m.lf << 1) | std::uint64_t{start} | (piece_start < 64 ? std::uint64_t{1} << piece_start : 0);
    const std::uint64_t lf_after =
        (m.lf >> 1) | (i + 64 < size && block[i + 64] == '\n' ? std::uint64_t{1} << 63 : 0);
    if (((m.ctrl_z & line_starts) | (m.cr & ~lf_after)) == 0) {
      if (kept != i) std::memmove(block + kept, block + i, n);
      AppendLineEnds(m.lf, static_cast<std::uint32_t>(kept), line_ends, lines);
      kept += n;
      start = (m.lf >> (n - 1)) & 1;
      continue;
    }
    // A CR to drop or a Ctrl-Z that ends the input: this piece byte by byte.
    for (std::size_t j = i; j < i + n; ++j) {
      const char c = block[j];
      if (c == kCtrlZ && (start || (offset + j) % kPiece == 0)) return {kept, lines, start, true};
      start = c == '\n';
      if (c == '\r' && !(j + 1 < size && block[j + 1] == '\n')) continue;
      if (start) line_ends[lines++] = static_cast<std::uint32_t>(kept);
      block[kept++] = c;
    }
  }
  return {kept, lines, start, false};
}

}  // namespace krel::detail
