// Generated films damaged at random, byte flips, blocks of noise or zeros,
// cuts: ReadSpeech and IsMedia give an answer or a MediaError, never a
// crash (the sanitizer build watches for the quieter kinds). Seeded, so a
// failure comes back; KREL_MEDIA_DAMAGE_ROUNDS runs more rounds by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "bytes.h"
#include "film_truth.h"
#include "krel/media/speech.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

std::string Damage(std::string bytes, std::mt19937& random) {
  auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  switch (random() % 5) {
    case 0:  // cut short
      bytes.resize(at(bytes.size()));
      break;
    case 1:  // bytes flipped all over
      for (int i = 0; i < 32; ++i) bytes[at(bytes.size())] ^= static_cast<char>(1 + random() % 255);
      break;
    case 2: {  // a block of noise
      std::size_t from = at(bytes.size()), size = std::min<std::size_t>(4096, bytes.size() - from);
      for (std::size_t i = 0; i < size; ++i) bytes[from + i] = static_cast<char>(random());
      break;
    }
    case 3: {  // a block of zeros
      std::size_t from = at(bytes.size());
      bytes.replace(from, std::min<std::size_t>(65536, bytes.size() - from), std::min<std::size_t>(65536, bytes.size() - from), '\0');
      break;
    }
    default:  // the header
      for (int i = 0; i < 8; ++i) bytes[at(std::min<std::size_t>(512, bytes.size()))] ^= static_cast<char>(1 + random() % 255);
      break;
  }
  return bytes;
}

class DamagedFilms : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedFilms, AnswerOrOneLine) {
  const char* rounds_text = std::getenv("KREL_MEDIA_DAMAGE_ROUNDS");
  const int rounds = 6 * (rounds_text ? std::max(1, std::atoi(rounds_text)) : 1);
  const std::string whole = ReadFile(FilmPath(GetParam()));
  std::mt19937 random(std::hash<std::string>{}(GetParam()) % 100000);
  TempDir dir;
  for (int round = 0; round < rounds; ++round) {
    std::string path = dir.Write("damaged-" + std::string(GetParam()), Damage(whole, random));
    SCOPED_TRACE("round " + std::to_string(round));
    media::IsMedia(path);
    try {
      media::Speech speech = media::ReadSpeech(path);
      EXPECT_GE(speech.decoded_ms, 0);
      EXPECT_GE(speech.skipped_ms, 0);
      for (const Span& span : speech.speech.spans) EXPECT_LT(span.start, span.end);
    } catch (const media::MediaError& error) {
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Films, DamagedFilms,
                         ::testing::Values("delayed.mp4", "early.ts", "tracks.mkv", "film.mp3.avi", "film.opus.webm",
                                           "film.pcm.wav", "film.vorbis.mkv", "film.eac3.mka", "film.flac.mkv"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return TestName(row.param); });

}  // namespace
}  // namespace krel::test
