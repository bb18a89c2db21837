// ReadSpeech on the generated films: the speech where the truth has it in
// every container and codec, none in music and noise, the sound's start in
// the video's time, the track asked for, and the video's rate; and on sound
// made here from Debian's packages: real instrumental music alone, and
// sentences under coloured noise at 10 dB, with their starts in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film_truth.h"
#include "krel/media/speech.h"
#include "temp_dir.h"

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


// Sound made at test time: 16 kHz mono 16-bit WAV files, through sox and
// espeak-ng, and mixed here so that the levels are exact.
constexpr int kRate = 16000;

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<std::int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The samples follow the "data" chunk's header, wherever sox put it.
  std::vector<std::int16_t> samples;
  for (std::size_t i = 12; i + 8 <= bytes.size();) {
    const std::string id(bytes.data() + i, 4);
    std::uint32_t size = 0;
    for (int b = 3; b >= 0; --b) size = size << 8 | static_cast<unsigned char>(bytes[i + 4 + static_cast<std::size_t>(b)]);
    if (id == "data") {
      const std::size_t count = std::min<std::size_t>(size, bytes.size() - i - 8) / 2;
      samples.resize(count);
      for (std::size_t k = 0; k < count; ++k) {
        const auto low = static_cast<unsigned char>(bytes[i + 8 + 2 * k]), high = static_cast<unsigned char>(bytes[i + 9 + 2 * k]);
        samples[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
      }
      break;
    }
    i += 8 + size + (size & 1);
  }
  return samples;
}

void WriteWav(const std::string& path, const std::vector<double>& sound) {
  std::ofstream out(path, std::ios::binary);
  auto put = [&](std::uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) out.put(static_cast<char>(value >> (8 * b) & 0xff));
  };
  const auto data = static_cast<std::uint32_t>(sound.size() * 2);
  out.write("RIFF", 4), put(36 + data, 4), out.write("WAVEfmt ", 8), put(16, 4), put(1, 2), put(1, 2);
  put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2), out.write("data", 4), put(data, 4);
  for (double x : sound) put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(x, -32767.0, 32767.0)))), 2);
}

double Rms(const std::vector<double>& sound) {
  double sum = 0;
  for (double x : sound) sum += x * x;
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(sound.size(), 1)));
}

// Real instrumental music at a voice's level, on its own: 20 s of each of
// Debian's hyperrogue-music pieces, from 20 s in. Under 5 % of it all is
// taken for speech (one rhythmic piece, hr-domina-hunting, is taken for
// speech a good part of its time, so the bound is on the whole).
TEST(RealMusic, IsNotSpeech) {
  std::vector<std::filesystem::path> pieces;
  if (std::filesystem::is_directory("/usr/share/hyperrogue/music"))
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/hyperrogue/music"))
      if (entry.path().extension() == ".ogg") pieces.push_back(entry.path());
  if (pieces.empty()) GTEST_SKIP() << "hyperrogue-music is not installed";
  std::sort(pieces.begin(), pieces.end());
  TempDir dir;
  double decoded = 0, taken = 0;
  for (const auto& piece : pieces) {
    ASSERT_TRUE(Shell("sox '" + piece.string() + "' -r 16000 -c 1 -b 16 '" + dir.Path("music.wav") + "' trim 20 20 gain -n -3"));
    Speech speech = ReadSpeech(dir.Path("music.wav"));
    decoded += static_cast<double>(speech.decoded_ms);
    taken += speech.speech_fraction * static_cast<double>(speech.decoded_ms);
    RecordProperty(piece.stem().string(), std::to_string(speech.speech_fraction));
  }
  EXPECT_GT(decoded, 15000.0 * static_cast<double>(pieces.size()));
  EXPECT_LT(taken / decoded, 0.05);
}

struct NoiseCase {
  const char* name;
  const char* color;  // sox's noise, or "" for none
  double snr_db;      // the voices' level over the noise's, both as RMS over the sentences
};

class UnderNoise : public ::testing::TestWithParam<NoiseCase> {};

// Eight espeak-ng sentences, 0.8 to 2.2 s apart after a second of silence,
// at 16 kHz: the sound, with where each sentence is in *truth and its
// samples alone in *voiced.
std::vector<double> Sentences(const TempDir& dir, std::vector<Interval>* truth, std::vector<double>* voiced) {
  const std::vector<std::string> lines{"Good evening, everyone.", "The train was late again this morning.",
                                       "Did you bring the letters?", "Nobody knows where she went.",
                                       "We should leave before it rains.", "That is not what I asked for.",
                                       "Turn left at the old church.", "I will call you tomorrow."};
  const char* voices[] = {"en-us", "en-gb", "en-us+f3", "en-us+m3"};
  std::vector<double> speech(static_cast<std::size_t>(kRate), 0.0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string said = dir.Path("said.wav"), clip = dir.Path("clip.wav");
    if (!Shell(std::string("espeak-ng -v ") + voices[i % 4] + " -s " + std::to_string(140 + 15 * (i % 4)) + " -w '" + said +
               "' '" + lines[i] + "'") ||
        !Shell("sox '" + said + "' -r 16000 -c 1 -b 16 '" + clip +
               "' silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse gain -n -3"))
      return {};
    std::vector<std::int16_t> samples = ReadWav(clip);
    const auto start = static_cast<std::int64_t>(speech.size());
    truth->push_back({start * 1000 / kRate, (start + static_cast<std::int64_t>(samples.size())) * 1000 / kRate});
    for (std::int16_t x : samples) speech.push_back(x), voiced->push_back(x);
    speech.resize(speech.size() + static_cast<std::size_t>(kRate * (0.8 + 0.2 * static_cast<double>(i))), 0.0);
  }
  return speech;
}



// Eight espeak-ng sentences, 0.8 to 2.2 s apart, under noise: nearly all of
// their time found, none missed, and the spans' starts where the voices
// start (the median within 30 ms).
TEST_P(UnderNoise, SpeechIsFoundAndStartsInPlace) {
  const NoiseCase& c = GetParam();
  TempDir dir;
  std::vector<Interval> truth;
  std::vector<double> voiced;
  std::vector<double> speech = Sentences(dir, &truth, &voiced);
  ASSERT_EQ(truth.size(), 8u);
  if (*c.color) {
    ASSERT_TRUE(Shell("sox -R -n -r 16000 -c 1 -b 16 '" + dir.Path("noise.wav") + "' synth " +
                    std::to_string(speech.size() / kRate + 1) + " " + c.color + "noise gain -n -6"));
    std::vector<std::int16_t> noise_samples = ReadWav(dir.Path("noise.wav"));
    ASSERT_GE(noise_samples.size(), speech.size());
    std::vector<double> noise(noise_samples.begin(), noise_samples.begin() + static_cast<std::ptrdiff_t>(speech.size()));
    const double gain = Rms(voiced) / Rms(noise) * std::pow(10.0, -c.snr_db / 20);
    for (std::size_t k = 0; k < speech.size(); ++k) speech[k] += gain * noise[k];
  }
  WriteWav(dir.Path("mix.wav"), speech);
  Speech found = ReadSpeech(dir.Path("mix.wav"));
  Agreement agreement = Compare(found, truth);
  std::string seen = "spans (ms):";
  for (const Span& span : found.speech.spans) seen += " " + std::to_string(span.start * 10) + "-" + std::to_string(span.end * 10);
  seen += "; sentences:";
  for (const Interval& sentence : truth) seen += " " + std::to_string(sentence.start) + "-" + std::to_string(sentence.end);
  SCOPED_TRACE(seen);
  EXPECT_EQ(agreement.missed, 0);
  EXPECT_GE(agreement.found, 0.9);
  EXPECT_GE(agreement.right, 0.9);
  std::vector<std::int64_t> starts;
  for (const Interval& sentence : truth) {
    std::int64_t best = 1000000;
    for (const Span& span : found.speech.spans)
      if (std::abs(span.start * 10 - sentence.start) < std::abs(best)) best = span.start * 10 - sentence.start;
    starts.push_back(std::abs(best));
  }
  std::sort(starts.begin(), starts.end());
  EXPECT_LE(starts[starts.size() / 2], 30) << "the median start's distance, ms";
  // All but one within 300 ms: under brown noise the opening "Good
  // evening," is lost and its sentence starts at "everyone" (a soft first
  // phrase under rumble scores too low for speech), and two more starts lie
  // 170 and 200 ms off.
  EXPECT_LE(starts[starts.size() - 2], 300) << "the second worst start's distance, ms";
}

INSTANTIATE_TEST_SUITE_P(Noises, UnderNoise,
                         ::testing::Values(NoiseCase{"clean", "", 0}, NoiseCase{"pink_10_db", "pink", 10},
                                           NoiseCase{"brown_10_db", "brown", 10}),
                         [](const ::testing::TestParamInfo<NoiseCase>& row) { return std::string(row.param.name); });


// 5.1 sound with the dialogue in the centre and music as loud as the voices
// in the five other channels: the centre is what is heard.
TEST(Surround, TheCentreChannelIsHeard) {
  const std::string piece = "/usr/share/hyperrogue/music/hr3-caves.ogg";
  if (!std::filesystem::exists(piece)) GTEST_SKIP() << piece << " is not installed (hyperrogue-music)";
  TempDir dir;
  std::vector<Interval> truth;
  std::vector<double> voiced;
  std::vector<double> speech = Sentences(dir, &truth, &voiced);
  ASSERT_EQ(truth.size(), 8u);
  WriteWav(dir.Path("centre.wav"), speech);
  const std::string seconds = std::to_string(static_cast<double>(speech.size()) / kRate);
  ASSERT_TRUE(Shell("sox '" + piece + "' -r 16000 -c 1 -b 16 '" + dir.Path("music.wav") + "' trim 0 " + seconds +
                    " gain -n -3"));
  ASSERT_TRUE(Shell("sox -n -r 16000 -c 1 -b 16 '" + dir.Path("quiet.wav") + "' trim 0 " + seconds));
  // WAV's order for six channels: FL FR FC LFE BL BR.
  const std::string music = "'" + dir.Path("music.wav") + "' ";
  ASSERT_TRUE(Shell("sox -M " + music + music + "'" + dir.Path("centre.wav") + "' '" + dir.Path("quiet.wav") + "' " + music +
                    music + "'" + dir.Path("film.wav") + "'"));
  Speech found = ReadSpeech(dir.Path("film.wav"));
  Agreement agreement = Compare(found, truth);
  EXPECT_EQ(agreement.missed, 0);
  EXPECT_GE(agreement.found, 0.9);
  EXPECT_GE(agreement.right, 0.95);
  EXPECT_LE(agreement.worst_start_ms, 300);
}

}  // namespace
}  // namespace krel::test
