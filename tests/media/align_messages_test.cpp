// krel-cli align's refusals of films through the real executable, which hands
// them to its media build: a film in which no one speaks, files that look
// like films but cannot be read as media, and a subtitle file with a film's
// name, each naming the file as it was given, exit status 2, nothing written.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "film_truth.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

constexpr const char* kOriginal = "{1}{1}25\r\n{25}{75}Hello\r\n{100}{140}there\r\n{200}{260}again\r\n";

struct Refused {
  const char* reference;  // the name it is given by, in the current folder
  std::string bytes;      // its bytes, unless film names a generated film
  const char* film;       // whose first cut bytes it holds (all at 0), or nullptr
  std::size_t cut;
  Args options;
  const char* err;        // standard error
};

class AlignMessages : public ::testing::TestWithParam<Refused> {};

TEST_P(AlignMessages, NamesTheFileAndWritesNothing) {
  const Refused& c = GetParam();
  TempDir dir;
  CurrentDirScope here(dir.path());
  std::string bytes = c.film ? ReadFile(FilmPath(c.film)) : c.bytes;
  if (c.cut > 0) bytes.resize(c.cut);
  dir.Write(c.reference, bytes);
  dir.Write("film.sub", kOriginal);
  Args args = {"align", "film.sub", "new.sub", c.reference};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(dir.Exists("new.sub"));
}

INSTANTIATE_TEST_SUITE_P(
    References, AlignMessages,
    ::testing::Values(
        Refused{"tone.mkv", "", "tone.mkv", 0, {}, "krel-cli: refused: no speech found in tone.mkv\n"},
        // --json prints its object only where the search ran.
        Refused{"tone.mkv", "", "tone.mkv", 0, {"--json"}, "krel-cli: refused: no speech found in tone.mkv\n"},
        Refused{"garbage.mkv", std::string(4096, '\x55'), nullptr, 0, {},
                "krel-cli: refused: garbage.mkv cannot be read as media: Invalid data found when processing input\n"},
        Refused{"download", "", "film.aac.mp4", 1000, {"--json"},
                "krel-cli: refused: download cannot be read as media: Invalid data found when processing input\n"},
        Refused{"subtitles.mkv", "", "subtitles.mkv", 0, {}, "krel-cli: refused: subtitles.mkv has no audio stream\n"},
        // Read as the subtitle file it is: its own reason, whatever its name.
        Refused{"film.mkv", "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\nbroken\n\n3\nbroken\n", nullptr, 0, {},
                "krel-cli: refused: the reference cannot be read as SubRip: line 6 holds no time; "
                "2 of its 3 cues are damaged\n"}),
    [](const ::testing::TestParamInfo<Refused>& row) {
      return TestName(row.param.reference) + (row.param.options.empty() ? "" : "_json");
    });

}  // namespace
}  // namespace krel::test
