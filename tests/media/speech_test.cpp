// ReadSpeech on the generated films: the speech where the truth has it in
// every container and codec, none in music and noise, the sound's start in
// the video's time, the track asked for, and the video's rate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "film_truth.h"
#include "krel/media/speech.h"

namespace krel::test {
namespace {

using media::ReadSpeech;
using media::Speech;

// How close the found speech must be: nearly all of the sentences found (the
// truth runs through pauses at commas, which may be longer than those
// closed), nearly nothing found elsewhere, the spans' ends in place within
// 40 ms in the median (MP3 in AVI keeps its coder's delay of 34 ms, which a
// player plays too), and every sentence's start within 300 ms (music that
// starts or ends just before a voice starts it early).
void ExpectAgrees(const Speech& speech, const std::string& truth_name) {
  Agreement agreement = Compare(speech, SpokenTruth(truth_name));
  ASSERT_GE(agreement.sentences, 5);
  EXPECT_EQ(agreement.missed, 0);
  EXPECT_GE(agreement.found, 0.9);
  EXPECT_GE(agreement.right, 0.95);
  EXPECT_LE(std::abs(agreement.median_shift_ms), 40);
  EXPECT_LE(agreement.worst_start_ms, 300);
}

struct Film {
  const char* file;
  bool video;
};

class EveryFormat : public ::testing::TestWithParam<Film> {};

TEST_P(EveryFormat, FindsTheSpeechWhereTheTruthHasIt) {
  const Film film = GetParam();
  Speech speech = ReadSpeech(FilmPath(film.file));
  ExpectAgrees(speech, "film");
  EXPECT_EQ(speech.speech.ticks_per_second, 100);
  EXPECT_EQ(speech.audio_track, 0);
  EXPECT_EQ(speech.skipped_ms, 0);
  // Encoders add up to a frame of priming and padding.
  EXPECT_NEAR(static_cast<double>(speech.decoded_ms), static_cast<double>(kFilmMs), 100);
  EXPECT_NEAR(speech.speech_fraction, 0.45, 0.05);
  if (film.video) {
    ASSERT_TRUE(speech.video_rate.has_value());
    EXPECT_EQ(*speech.video_rate, (Rate{24000, 1001}));
  } else {
    EXPECT_FALSE(speech.video_rate.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Films, EveryFormat,
    ::testing::Values(Film{"film.mkv", true}, Film{"film.aac.mp4", true}, Film{"film.mp3.avi", true},
                      Film{"film.opus.webm", true}, Film{"film.ac3.ts", true}, Film{"film.vorbis.mkv", true},
                      Film{"film.flac.mkv", true}, Film{"film.dts.mkv", true}, Film{"film.eac3.mka", false},
                      Film{"film.pcm.wav", false}, Film{"film.aac.m4a", false}),
    [](const ::testing::TestParamInfo<Film>& row) { return TestName(row.param.file); });

TEST(Speech, MusicEffectsAndNoiseAreNotSpeech) {
  Speech speech = ReadSpeech(FilmPath("music.mkv"));
  EXPECT_LT(speech.speech_fraction, 0.02);
  EXPECT_NEAR(static_cast<double>(speech.decoded_ms), static_cast<double>(kMusicMs), 100);
}

// The sound's start as the container has it: the spans are in the video's time.
TEST(Speech, SoundStartingAfterTheVideo) {
  for (const char* file : {"delayed.mp4", "delayed-mkv.mkv"}) {
    SCOPED_TRACE(file);
    Speech speech = ReadSpeech(FilmPath(file));
    // 1.5 s less the 21 ms of AAC's priming frame, which comes first.
    EXPECT_EQ(speech.audio_start_ticks, 148);
    ExpectAgrees(speech, std::string(file).substr(0, std::string(file).find('.')));
  }
}

TEST(Speech, SoundStartingBeforeTheVideo) {
  Speech speech = ReadSpeech(FilmPath("early.ts"));
  EXPECT_NEAR(static_cast<double>(speech.audio_start_ticks), -72, 2);
  ExpectAgrees(speech, "early");
  ASSERT_TRUE(speech.video_rate.has_value());
  EXPECT_EQ(*speech.video_rate, (Rate{25, 1}));
}

// tracks.mkv: stream 0 holds music only, stream 1 the speech.
TEST(Speech, TheAudioTrackAskedFor) {
  Speech music = ReadSpeech(FilmPath("tracks.mkv"), {.audio_track = 0, .progress = {}});
  EXPECT_EQ(music.audio_track, 0);
  EXPECT_LT(music.speech_fraction, 0.02);
  Speech voices = ReadSpeech(FilmPath("tracks.mkv"), {.audio_track = 1, .progress = {}});
  EXPECT_EQ(voices.audio_track, 1);
  ExpectAgrees(voices, "tracks");
}

TEST(Speech, TheDefaultTrackIsNamed) {
  Speech speech = ReadSpeech(FilmPath("tracks.mkv"));
  // FFmpeg's best stream: both are stereo at 48 kHz, and the AC-3 one has
  // the higher bit rate.
  EXPECT_EQ(speech.audio_track, 0);
}

TEST(Speech, RatesThatAreNotCommonStayAsTheyAre) {
  Speech speech = ReadSpeech(FilmPath("rate15.mkv"));
  ASSERT_TRUE(speech.video_rate.has_value());
  EXPECT_EQ(*speech.video_rate, (Rate{15, 1}));
}

TEST(Speech, ProgressRisesToOneHundred) {
  std::vector<int> seen;
  media::SpeechOptions options;
  options.progress = [&](int percent) { seen.push_back(percent); };
  ReadSpeech(FilmPath("film.mkv"), options);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

}  // namespace
}  // namespace krel::test
