// Measures the speech finder's settings on generated films against their
// truth: every likelihood of the detector, every dip gate and smoothing in a
// grid, each film decoded once.
//
//   krel-speech-thresholds FILM...
//
// The truth of DIR/NAME.EXT (NAME up to the first dot) is DIR/NAME.speech and
// DIR/NAME.sounds, as tests/media/make_film.sh writes them. Prints, per
// setting, how much of the speech is found, how much of what is found is
// speech, and how much music, effects and quiet are taken for speech; then
// the best settings, and the ones ReadSpeech uses.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media_file.h"
#include "sound_decoder.h"
#include "speech_finder.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "voice_detector.h"
#include "windows.h"

namespace {

using namespace krel::media;

enum Kind : char { kQuiet, kSpeech, kMusic, kEffect, kKinds };
constexpr const char* kKindNames[] = {"quiet", "speech", "music", "effect"};
constexpr int kLikelihoods = 4;
// Windows of slack at a sentence's ends: a span that runs into them is not
// wrong, since the truth trims the voice's first and last breath.
constexpr std::int64_t kSlack = 10;

struct Film {
  std::string path;
  std::vector<WindowMeasure> measures;
  std::vector<std::array<bool, kLikelihoods>> verdicts;
  std::vector<Kind> kinds;           // what each window holds in truth
  std::vector<std::int64_t> starts;  // where each sentence starts, in windows
};

// Records every window's level and the verdict of each likelihood.
struct Recorder {
  std::array<VoiceDetector, kLikelihoods> detectors{VoiceDetector(Likelihood::kVeryLow), VoiceDetector(Likelihood::kLow),
                                                    VoiceDetector(Likelihood::kModerate), VoiceDetector(Likelihood::kHigh)};
  Film& film;
  void Window(const std::int16_t* samples) {
    film.measures.push_back(Measure(samples, kWindowSamples));
    std::array<bool, kLikelihoods> verdict{};
    for (std::size_t i = 0; i < kLikelihoods; ++i) verdict[i] = detectors[i].IsSpeech(samples);
    film.verdicts.push_back(verdict);
  }
  void Lost(std::int64_t count) {
    film.measures.insert(film.measures.end(), static_cast<std::size_t>(count), WindowMeasure{});
    film.verdicts.insert(film.verdicts.end(), static_cast<std::size_t>(count), {});
  }
};

// Marks [start, end) ms of the truth file as kind, in windows from the sound's start.
void MarkTruth(Film& film, const std::filesystem::path& truth, std::int64_t start_ticks, Kind fixed) {
  std::ifstream in(truth);
  std::int64_t start = 0, end = 0;
  std::string rest;
  while (in >> start >> end && std::getline(in, rest)) {
    Kind kind = fixed;
    if (fixed == kQuiet) kind = rest.find("effect") != std::string::npos ? kEffect : kMusic;
    std::int64_t first = start / 10 - start_ticks, last = end / 10 - start_ticks;
    if (kind == kSpeech) film.starts.push_back(first);
    for (std::int64_t w = std::max<std::int64_t>(first, 0); w < last && w < static_cast<std::int64_t>(film.kinds.size()); ++w)
      film.kinds[static_cast<std::size_t>(w)] = kind;
  }
}

Film Load(const std::string& path) {
  Film film{path, {}, {}, {}, {}};
  MediaFile file(path);
  SoundDecoder decoder(file, file.ChooseTrack(std::nullopt));
  Recorder recorder{.film = film};
  WindowCutter<Recorder> windows(recorder);
  SoundBlock block;
  block.samples.reserve(4096);
  while (decoder.Next(block)) windows.Take(block);
  film.kinds.assign(film.measures.size(), kQuiet);
  std::filesystem::path p(path);
  std::string name = p.filename().string();
  std::filesystem::path base = p.parent_path() / name.substr(0, name.find('.'));
  MarkTruth(film, base.string() + ".sounds", decoder.start_ticks(), kQuiet);
  MarkTruth(film, base.string() + ".speech", decoder.start_ticks(), kSpeech);
  return film;
}

struct Score {
  std::array<std::int64_t, kKinds> windows{};  // of each kind
  std::array<std::int64_t, kKinds> found{};    // of each kind found as speech, outside the slack
  std::int64_t slack = 0;                      // found in the slack around speech
  std::int64_t sentences = 0, started = 0;     // sentences, and those with a span starting within 100 ms
  double Recall() const { return static_cast<double>(found[kSpeech]) / static_cast<double>(std::max<std::int64_t>(windows[kSpeech], 1)); }
  double Precision() const {
    std::int64_t all = slack;
    for (std::int64_t f : found) all += f;
    return static_cast<double>(found[kSpeech] + slack) / static_cast<double>(std::max<std::int64_t>(all, 1));
  }
  double FalseRate(Kind kind) const {
    return static_cast<double>(found[kind]) / static_cast<double>(std::max<std::int64_t>(windows[kind], 1));
  }
};

std::vector<bool> Gated(const Film& film, int likelihood, Gate settings) {
  std::vector<bool> out;
  out.reserve(film.measures.size());
  SpeechGate gate(settings);
  bool speech = false;
  for (std::size_t w = 0; w < film.measures.size(); ++w)
    if (gate.Push(film.measures[w], film.verdicts[w][static_cast<std::size_t>(likelihood)], &speech)) out.push_back(speech);
  while (gate.Drain(&speech)) out.push_back(speech);
  return out;
}

void Add(Score& score, const Film& film, const std::vector<bool>& gated, Smoothing smoothing) {
  SpanBuilder builder(smoothing);
  for (bool speech : gated) builder.Add(speech);
  std::vector<char> found(film.kinds.size(), 0);
  std::vector<krel::Span> spans = builder.Finish();
  for (const krel::Span& span : spans)
    for (std::int64_t w = span.start; w < span.end; ++w) found[static_cast<std::size_t>(w)] = 1;
  const auto n = static_cast<std::int64_t>(film.kinds.size());
  for (std::int64_t w = 0; w < n; ++w) {
    Kind kind = film.kinds[static_cast<std::size_t>(w)];
    ++score.windows[kind];
    if (!found[static_cast<std::size_t>(w)]) continue;
    bool near_speech = false;
    for (std::int64_t d = std::max<std::int64_t>(0, w - kSlack); d <= std::min(n - 1, w + kSlack) && !near_speech; ++d)
      near_speech = film.kinds[static_cast<std::size_t>(d)] == kSpeech;
    if (kind != kSpeech && near_speech)
      ++score.slack;
    else
      ++score.found[kind];
  }
  for (std::int64_t start : film.starts) {
    ++score.sentences;
    for (const krel::Span& span : spans)
      if (span.start >= start - 10 && span.start <= start + 10) {
        ++score.started;
        break;
      }
  }
}

struct Row {
  int likelihood;
  Gate gate;
  Smoothing smoothing;
  Score all;        // every film
  Score no_speech;  // the films without speech
};

void Print(const Row& row) {
  std::printf("likelihood %d  gate %2d windows %4.1f dB %4.2f bright %4.2f  run %2lld gap %2lld span %2lld  | "
              "speech found %5.1f %%  found is speech %5.1f %%  starts within 100 ms %5.1f %%  | "
              "taken for speech: music %5.2f %%  effects %5.2f %%  quiet %5.2f %%  films without speech %5.2f %%\n",
              row.likelihood, row.gate.reach, row.gate.depth_db, row.gate.fraction, row.gate.min_brightness,
              static_cast<long long>(row.smoothing.min_run), static_cast<long long>(row.smoothing.max_gap),
              static_cast<long long>(row.smoothing.min_span), 100 * row.all.Recall(), 100 * row.all.Precision(),
              100.0 * static_cast<double>(row.all.started) / static_cast<double>(std::max<std::int64_t>(row.all.sentences, 1)),
              100 * row.all.FalseRate(kMusic), 100 * row.all.FalseRate(kEffect), 100 * row.all.FalseRate(kQuiet),
              100.0 * static_cast<double>(row.no_speech.found[kMusic] + row.no_speech.found[kEffect] + row.no_speech.found[kQuiet]) /
                  static_cast<double>(std::max<std::int64_t>(row.no_speech.windows[kMusic] + row.no_speech.windows[kEffect] +
                                                                 row.no_speech.windows[kQuiet], 1)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: krel-speech-thresholds FILM...\n");
    return 64;
  }
  std::vector<Film> films;
  for (int i = 1; i < argc; ++i) {
    films.push_back(Load(argv[i]));
    const Film& film = films.back();
    std::array<std::int64_t, kKinds> counts{};
    for (Kind kind : film.kinds) ++counts[kind];
    std::printf("%s: %zu windows:", argv[i], film.kinds.size());
    for (std::size_t k = 0; k < kKinds; ++k) std::printf(" %s %lld", kKindNames[k], static_cast<long long>(counts[k]));
    std::printf("\n");
  }

  std::vector<Gate> gates{{50, 10, 0, 0}};
  for (int reach : {30, 50})
    for (double depth : {6.0, 10.0, 15.0})
      for (double fraction : {0.0, 0.1, 0.15, 0.2, 0.3})
        for (double brightness : {0.0, 0.01, 0.02, 0.04}) gates.push_back({reach, depth, fraction, brightness});
  std::vector<Smoothing> smoothings;
  for (std::int64_t run : {1, 3, 5})
    for (std::int64_t gap : {10, 20, 30, 50})
      for (std::int64_t span : {10, 20, 30, 50}) smoothings.push_back({run, gap, span});

  std::vector<Row> rows;
  for (int likelihood = 0; likelihood < kLikelihoods; ++likelihood)
    for (const Gate& gate : gates) {
      std::vector<std::vector<bool>> gated;
      for (const Film& film : films) gated.push_back(Gated(film, likelihood, gate));
      for (const Smoothing& smoothing : smoothings) {
        Row row{likelihood, gate, smoothing, {}, {}};
        for (std::size_t f = 0; f < films.size(); ++f) {
          Add(row.all, films[f], gated[f], smoothing);
          if (films[f].starts.empty()) Add(row.no_speech, films[f], gated[f], smoothing);
        }
        rows.push_back(row);
      }
    }

  // Best first: what is found must be speech and the speech must be found,
  // so the smaller of the two counts, then the share of starts found.
  auto worth = [](const Row& row) { return std::min(row.all.Recall(), row.all.Precision()); };
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return worth(a) > worth(b); });
  std::printf("\nThe best 25 settings:\n");
  for (std::size_t i = 0; i < rows.size() && i < 25; ++i) Print(rows[i]);
  std::printf("\nThe best without the gate, for each likelihood:\n");
  for (int likelihood = 0; likelihood < kLikelihoods; ++likelihood)
    for (const Row& row : rows)
      if (row.likelihood == likelihood && row.gate.fraction == 0 && row.gate.min_brightness == 0) {
        Print(row);
        break;
      }
  // ReadSpeech's settings, and each of them changed alone.
  const FinderSettings used = DefaultFinderSettings();
  auto same_gate = [](const Gate& a, const Gate& b) {
    return a.reach == b.reach && a.depth_db == b.depth_db && a.fraction == b.fraction &&
           a.min_brightness == b.min_brightness;
  };
  auto same_smoothing = [](const Smoothing& a, const Smoothing& b) {
    return a.min_run == b.min_run && a.max_gap == b.max_gap && a.min_span == b.min_span;
  };
  std::printf("\nReadSpeech's settings:\n");
  for (const Row& row : rows)
    if (row.likelihood == static_cast<int>(used.likelihood) && same_gate(row.gate, used.gate) &&
        same_smoothing(row.smoothing, used.smoothing))
      Print(row);
  std::printf("\nWith another likelihood:\n");
  for (const Row& row : rows)
    if (row.likelihood != static_cast<int>(used.likelihood) && same_gate(row.gate, used.gate) &&
        same_smoothing(row.smoothing, used.smoothing))
      Print(row);
  std::printf("\nWith another gate:\n");
  for (const Row& row : rows)
    if (row.likelihood == static_cast<int>(used.likelihood) && !same_gate(row.gate, used.gate) &&
        same_smoothing(row.smoothing, used.smoothing))
      Print(row);
  std::printf("\nWith another smoothing:\n");
  for (const Row& row : rows)
    if (row.likelihood == static_cast<int>(used.likelihood) && same_gate(row.gate, used.gate) &&
        !same_smoothing(row.smoothing, used.smoothing))
      Print(row);
  return 0;
}
