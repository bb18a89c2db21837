// Files that are not films, films without sound, and damaged films: each a
// MediaError with one line, or the sound that can be decoded with what was
// lost counted; IsMedia telling films from subtitle files; and which files
// that are neither still look like films.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "film_truth.h"
#include "krel/media/speech.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

using media::IsMedia;
using media::MediaError;
using media::NotMediaReason;
using media::ReadSpeech;

// A subtitle file as FFmpeg's MicroDVD reader takes it: with a frame-rate line.
std::string SubtitleBytes() {
  std::string text = "{1}{1}25\n";
  for (int i = 1; i <= 20; ++i) text += "{" + std::to_string(i * 100) + "}{" + std::to_string(i * 100 + 50) + "}Line\n";
  return text;
}

// Bytes that no reader takes.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

struct BadFile {
  const char* name;
  std::string bytes;   // written as name in a fresh folder, unless a film is named
  const char* film;    // a generated film instead, or nullptr
  int track;           // --audio-track, or -100 for none
  const char* reason;  // what follows the path in the message
};

class BadMedia : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadMedia, OneLineSaysWhy) {
  const BadFile& bad = GetParam();
  TempDir dir;
  std::string path = bad.film ? FilmPath(bad.film) : dir.Path(bad.name);
  if (!bad.film && std::string(bad.name) != "missing.mkv") dir.Write(bad.name, bad.bytes);
  media::SpeechOptions options;
  if (bad.track != -100) options.audio_track = bad.track;
  EXPECT_THROW_MSG(ReadSpeech(path, options), MediaError, path + bad.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadMedia,
    ::testing::Values(
        BadFile{"missing.mkv", "", nullptr, -100, " cannot be read as media: No such file or directory"},
        BadFile{"empty.mkv", "", nullptr, -100, " is empty"},
        BadFile{"garbage.mkv", Garbage(65536), nullptr, -100, " cannot be read as media: Invalid data found when processing input"},
        BadFile{"film.sub", SubtitleBytes(), nullptr, -100, " has no audio stream"},
        BadFile{"silent", "", "silent.mkv", -100, " has no audio stream"},
        BadFile{"no_third_track", "", "tracks.mkv", 2, " has no audio stream 2: its 2 audio streams count from 0"},
        BadFile{"no_second_track", "", "film.mkv", 1, " has no audio stream 1: its one audio stream is 0"},
        BadFile{"negative_track", "", "film.mkv", -1, " has no audio stream -1: its one audio stream is 0"}),
    [](const ::testing::TestParamInfo<BadFile>& row) { return TestName(row.param.name); });

// A film cut short in its header has streams but no sound.
TEST(BadMedia, HeaderOnly) {
  TempDir dir;
  std::string path = dir.Write("cut.mkv", ReadFile(FilmPath("film.mkv")).substr(0, 1000));
  EXPECT_THROW_MSG(ReadSpeech(path), MediaError, "the audio of " + path + " holds no sound");
}

// A film cut short later: the sound up to the cut.
TEST(BadMedia, CutShort) {
  TempDir dir;
  std::string whole = ReadFile(FilmPath("film.mkv"));
  std::string path = dir.Write("cut.mkv", whole.substr(0, whole.size() / 2));
  media::Speech speech = ReadSpeech(path);
  EXPECT_NEAR(static_cast<double>(speech.decoded_ms), static_cast<double>(kFilmMs / 2), 5000);
  EXPECT_EQ(speech.skipped_ms, 0);
}

// 5 % of the bytes in the middle overwritten: the rest is decoded, the loss
// is counted, and the speech after it stays where it was.
class Damaged : public ::testing::TestWithParam<const char*> {};

TEST_P(Damaged, DecodesAroundTheDamage) {
  TempDir dir;
  std::string bytes = ReadFile(FilmPath(GetParam()));
  const std::size_t from = bytes.size() * 40 / 100, to = bytes.size() * 45 / 100;
  std::string noise = Garbage(to - from);
  bytes.replace(from, to - from, noise);
  std::string path = dir.Write(std::filesystem::path(GetParam()).filename().string(), bytes);

  media::Speech speech = ReadSpeech(path);
  EXPECT_GE(speech.skipped_ms, 1000);
  EXPECT_LE(speech.skipped_ms, 10000);
  EXPECT_NEAR(static_cast<double>(speech.decoded_ms + speech.skipped_ms), static_cast<double>(kFilmMs), 1000);

  // The sentences after the damage, against the spans there.
  std::vector<Interval> late;
  for (const Interval& sentence : SpokenTruth("film"))
    if (sentence.start > kFilmMs / 2) late.push_back(sentence);
  media::Speech after = speech;
  std::erase_if(after.speech.spans, [](const Span& span) { return span.end * 10 < kFilmMs / 2; });
  Agreement agreement = Compare(after, late);
  ASSERT_GE(agreement.sentences, 3);
  EXPECT_EQ(agreement.missed, 0);
  EXPECT_LE(std::abs(agreement.median_shift_ms), 30);
}

INSTANTIATE_TEST_SUITE_P(Films, Damaged, ::testing::Values("film.ac3.ts", "film.mkv", "film.aac.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return TestName(row.param); });

TEST(IsMedia, FilmsAndSoundsAreMedia) {
  for (const char* film : {"film.mkv", "film.ac3.ts", "film.pcm.wav", "film.aac.m4a", "silent.mkv"}) {
    SCOPED_TRACE(film);
    EXPECT_TRUE(IsMedia(FilmPath(film)));
  }
}

// A name that FFmpeg would take for a protocol is a file's name all the same.
TEST(IsMedia, ANameWithAColonIsAFile) {
  TempDir dir;
  CurrentDirScope here(dir.path());
  dir.Write("concat:film.wav", ReadFile(FilmPath("film.pcm.wav")));
  EXPECT_TRUE(IsMedia("concat:film.wav"));
  EXPECT_EQ(ReadSpeech("concat:film.wav").decoded_ms, kFilmMs);
  EXPECT_FALSE(IsMedia("concat:film.wav|film.wav"));
}

TEST(IsMedia, SubtitleFilesAndTextAreNot) {
  TempDir dir;
  for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
           {"film.sub", SubtitleBytes()},
           {"film.txt", SubtitleBytes()},
           {"film.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"},
           {"notes.txt", "These are the notes for the film, written as plain text.\nA second line.\n"},
           {"empty.sub", ""},
           {"garbage.bin", Garbage(4096)}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsMedia(dir.Write(name, bytes)));
  }
  EXPECT_FALSE(IsMedia(dir.Path("missing.mkv")));
}

// A file that is no film to IsMedia, written as name: its bytes, or the first
// cut bytes of a generated film (all of it at 0).
struct LookAlike {
  const char* name;
  std::string bytes;
  const char* film;
  std::size_t cut;
  const char* reason;  // what follows the path, or nullptr: it does not look like a film
};

class NotMedia : public ::testing::TestWithParam<LookAlike> {};

// Looks like a film by its name, or by bytes that are not text and that FFmpeg
// knows as a container it cannot open; the reason is ReadSpeech's own.
TEST_P(NotMedia, ReasonOnlyForWhatLooksLikeAFilm) {
  const LookAlike& file = GetParam();
  TempDir dir;
  std::string bytes = file.film ? ReadFile(FilmPath(file.film)) : file.bytes;
  if (file.cut > 0) bytes.resize(file.cut);
  const std::string path = dir.Write(file.name, bytes);
  ASSERT_FALSE(IsMedia(path));
  if (!file.reason) {
    EXPECT_EQ(NotMediaReason(path), std::nullopt);
    return;
  }
  EXPECT_EQ(NotMediaReason(path), std::optional<std::string>(path + file.reason));
  EXPECT_THROW_MSG(ReadSpeech(path), MediaError, path + file.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotMedia,
    ::testing::Values(
        LookAlike{"garbage.mkv", Garbage(65536), nullptr, 0,
                  " cannot be read as media: Invalid data found when processing input"},
        LookAlike{"notes.mp4", "Plain text named as a film.\n", nullptr, 0,
                  " cannot be read as media: Invalid data found when processing input"},
        LookAlike{"empty.wav", "", nullptr, 0, " is empty"},
        LookAlike{"subtitles.mkv", "", "subtitles.mkv", 0, " has no audio stream"},
        // A download cut short, named as no film: its first bytes tell.
        LookAlike{"film.mkv.part", "", "film.mkv", 300, " cannot be read as media: Input/output error"},
        LookAlike{"download", "", "film.aac.mp4", 1000,
                  " cannot be read as media: Invalid data found when processing input"},
        // Neither by name nor by content.
        LookAlike{"garbage.bin", Garbage(65536), nullptr, 0, nullptr},
        LookAlike{"program", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + Garbage(4096), nullptr, 0, nullptr},
        LookAlike{"notes.txt", "These are the notes for the film.\n", nullptr, 0, nullptr},
        // Subtitle files that FFmpeg reads: by their names and by their text.
        LookAlike{"film.sub", SubtitleBytes(), nullptr, 0, nullptr},
        LookAlike{"film.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n", nullptr, 0, nullptr},
        LookAlike{"film.smi", "<SAMI><BODY><SYNC Start=1000><P>Hello</SAMI>\n", nullptr, 0, nullptr},
        LookAlike{"subtitles", "", "subtitles.mkv", 0, nullptr}),
    [](const ::testing::TestParamInfo<LookAlike>& row) { return TestName(row.param.name); });

}  // namespace
}  // namespace krel::test
