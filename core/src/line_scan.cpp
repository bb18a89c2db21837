// The block scan, 64 bytes at a time: SSE2 on x86-64, AVX2 where the
// processor has it, 64-bit words everywhere else. The build can force the
// words (KREL_PORTABLE_SCAN) or SSE2 alone (KREL_SSE2_SCAN), for the tests.
#include "line_scan.h"

#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(KREL_PORTABLE_SCAN)
#include <immintrin.h>
#define KREL_SCAN_SSE2 1
#ifndef KREL_SSE2_SCAN
#define KREL_SCAN_AVX2 1
#endif
#endif

namespace krel::detail {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kPiece = 128;  // the 128-byte pieces of the Ctrl-Z rule

// The LFs of 64 bytes, bit i for byte i, and whether any byte there needs
// a closer look: a CR that no LF follows, or a Ctrl-Z. Reads 65 bytes.
struct Piece {
  std::uint64_t lfs;
  bool rare;
};

#ifdef KREL_SCAN_AVX2
// The same from two 32-byte loads, for processors that have AVX2.
[[gnu::target("avx2")]] Piece LookAvx2(const char* p) noexcept {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), ctrl_z = _mm256_set1_epi8(kCtrlZ);
  std::uint64_t lfs = 0;
  __m256i rare = _mm256_setzero_si256();
  for (int k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 1));
    lfs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)))} << (32 * k);
    const __m256i lone_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(v, cr));
    rare = _mm256_or_si256(rare, _mm256_or_si256(lone_cr, _mm256_cmpeq_epi8(v, ctrl_z)));
  }
  return {lfs, _mm256_movemask_epi8(rare) != 0};
}
#endif

#ifdef KREL_SCAN_SSE2
Piece Look(const char* p) noexcept {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  std::uint64_t lfs = 0;
  __m128i rare = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
    lfs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))} << (16 * k);
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr));
    rare = _mm_or_si128(rare, _mm_or_si128(lone_cr, _mm_cmpeq_epi8(v, ctrl_z)));
  }
  return {lfs, _mm_movemask_epi8(rare) != 0};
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

Piece Look(const char* p) noexcept {
  std::uint64_t lfs = 0, crs = 0, ctrl_zs = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t word = 0;
    for (int b = 0; b < 8; ++b)  // byte b in bits 8b, whatever the machine's byte order
      word |= std::uint64_t{static_cast<unsigned char>(p[8 * k + b])} << (8 * b);
    lfs |= Equal(word, '\n') << (8 * k);
    crs |= Equal(word, '\r') << (8 * k);
    ctrl_zs |= Equal(word, kCtrlZ) << (8 * k);
  }
  const std::uint64_t lf_after = (lfs >> 1) | (p[64] == '\n' ? std::uint64_t{1} << 63 : 0);
  return {lfs, ((crs & ~lf_after) | ctrl_zs) != 0};
}
#endif

// Appends the indices base + i of the bits i of lfs. Four are written
// whatever the count, so that the common piece with one or two line ends
// takes no branch that depends on it. (No popcount: x86-64 without POPCNT
// makes it a library call.)
void AppendLineEnds(std::uint64_t lfs, std::uint32_t base, std::uint32_t* line_ends, std::size_t& lines) noexcept {
  std::uint32_t* out = line_ends + lines;
  for (int k = 0; k < 4; ++k) {
    // The top bit keeps the count from a zero word, for which the compiler would branch.
    out[k] = base + static_cast<std::uint32_t>(std::countr_zero(lfs | std::uint64_t{1} << 63));
    lines += lfs != 0;
    lfs &= lfs - 1;
  }
  for (; lfs != 0; lfs &= lfs - 1) line_ends[lines++] = base + static_cast<std::uint32_t>(std::countr_zero(lfs));
}

// Bytes from..to of the block one at a time, those kept moved down to
// scan.size; false when a Ctrl-Z there ends the input. Out of line, so that
// the common loop keeps its registers.
[[gnu::noinline]] bool ScanBytes(char* block, std::size_t from, std::size_t to, std::size_t size,
                                 std::uint64_t offset, std::uint32_t* line_ends, BlockScan& scan) noexcept {
  for (std::size_t j = from; j < to; ++j) {
    const char c = block[j];
    if (c == kCtrlZ && (scan.at_line_start || (offset + j) % kPiece == 0)) {
      scan.stop = j;
      return false;
    }
    scan.at_line_start = c == '\n';
    if (c == '\r' && !(j + 1 < size && block[j + 1] == '\n')) continue;
    if (scan.at_line_start) line_ends[scan.lines++] = static_cast<std::uint32_t>(scan.size);
    block[scan.size++] = c;
  }
  return true;
}

// The scan, with the look at 64 bytes that the processor allows.
template <Piece (*kLook)(const char*)>
[[gnu::always_inline]] inline BlockScan Scan(char* block, std::size_t size, std::uint64_t offset,
                                             bool at_line_start, std::uint32_t* line_ends) noexcept {
  BlockScan scan{0, 0, at_line_start, false, 0};  // size: where the next byte kept goes
  block[size] = '\0';  // no LF after the block: a CR at its end is dropped
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    // In locals, so that the stores of line ends cannot be taken to touch them.
    std::size_t kept = scan.size, lines = scan.lines;
    std::uint64_t last_lf = scan.at_line_start;
    for (; i + 64 <= size; i += 64) {
      const Piece piece = kLook(block + i);
      if (piece.rare) break;
      if (kept != i) std::memmove(block + kept, block + i, 64);
      AppendLineEnds(piece.lfs, static_cast<std::uint32_t>(kept), line_ends, lines);
      kept += 64;
      last_lf = piece.lfs >> 63;
    }
    scan = {kept, lines, last_lf != 0, false, 0};
    if (i + 64 > size) break;
    if (!ScanBytes(block, i, i + 64, size, offset, line_ends, scan)) {
      scan.stopped = true;
      return scan;
    }
  }
  scan.stopped = !ScanBytes(block, i, size, size, offset, line_ends, scan);
  return scan;
}

#ifdef KREL_SCAN_AVX2
[[gnu::target("avx2")]] BlockScan ScanAvx2(char* block, std::size_t size, std::uint64_t offset, bool at_line_start,
                                           std::uint32_t* line_ends) noexcept {
  return Scan<LookAvx2>(block, size, offset, at_line_start, line_ends);
}
#endif

}  // namespace

BlockScan ScanBlock(char* block, std::size_t size, std::uint64_t offset, bool at_line_start,
                    std::uint32_t* line_ends) noexcept {
#ifdef KREL_SCAN_AVX2
  // Twice the bytes a compare: 9 % less processor time in a check here.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return ScanAvx2(block, size, offset, at_line_start, line_ends);
#endif
  return Scan<Look>(block, size, offset, at_line_start, line_ends);
}

}  // namespace krel::detail
