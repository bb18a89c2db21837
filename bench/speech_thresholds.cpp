// Measures the speech finder on films with known speech: how much of the
// speech it finds, how much of the time when nobody speaks it takes for
// speech, and how far the spans' starts lie from the sentences' starts, per
// film and per condition; fits the score's model; and tries its thresholds
// in a grid. Each film is decoded and measured once.
//
//   krel-speech-thresholds [--fit] [--grid] FILM...
//
// The truth of DIR/NAME.EXT is DIR/NAME.speech ("START_MS END_MS ..." a
// sentence) as tests/media/make_film.sh writes it. A film's condition is its
// NAME up to the last '-' (pink-10-real: pink-10), or without its last
// digits (music3: music); what follows that '-' names the voice. Prints
// ReadSpeech's settings per film, per condition and per voice; --fit fits
// the score's weights on these films (a logistic regression of speech
// against the rest, over the windows the detector takes for speech) and
// measures with them; --grid ranks the thresholds around
// ReadSpeech's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "media_file.h"
#include "sound_decoder.h"
#include "speech_features.h"
#include "speech_finder.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "voice_detector.h"
#include "window_cutter.h"

namespace {

using namespace krel::media;

constexpr int kLikelihoods = 4;
// Windows of slack at a sentence's ends: a span that runs into them is not
// wrong, since the truth trims the voice's first and last breath.
constexpr std::int64_t kSlack = 10;
// A start further than this from every span start is a sentence without a
// start of its own (joined to the one before, or missed): counted at this.
constexpr std::int64_t kFarMs = 1000;

struct Film {
  std::string path, condition;
  std::vector<WindowFeatures> features;
  std::array<std::vector<char>, kLikelihoods> verdicts;
  std::vector<char> speech;   // each window's truth
  std::vector<char> nobody;   // windows away from every sentence
  std::vector<std::int64_t> starts;  // each sentence's start, in ms of the sound
};

struct Recorder {
  std::array<VoiceDetector, kLikelihoods> detectors{VoiceDetector(Likelihood::kVeryLow), VoiceDetector(Likelihood::kLow),
                                                    VoiceDetector(Likelihood::kModerate), VoiceDetector(Likelihood::kHigh)};
  SpectrumAnalyser analyser;
  Film& film;
  explicit Recorder(Film& into) : film(into) {}
  void Window(const std::int16_t* samples) {
    film.features.push_back(analyser.Analyse(samples));
    for (std::size_t i = 0; i < kLikelihoods; ++i) film.verdicts[i].push_back(detectors[i].IsSpeech(samples));
  }
  void Lost(std::int64_t count) {
    film.features.insert(film.features.end(), static_cast<std::size_t>(count), WindowFeatures{});
    for (auto& verdicts : film.verdicts) verdicts.insert(verdicts.end(), static_cast<std::size_t>(count), 0);
  }
};

std::string ConditionOf(const std::string& name) {
  if (auto dash = name.rfind('-'); dash != std::string::npos) return name.substr(0, dash);
  std::string condition = name;
  while (!condition.empty() && std::isdigit(static_cast<unsigned char>(condition.back()))) condition.pop_back();
  return condition;
}

Film Load(const std::string& path) {
  Film film;
  film.path = path;
  MediaFile file(path);
  SoundDecoder decoder(file, file.ChooseTrack(std::nullopt));
  Recorder recorder(film);
  WindowCutter<Recorder> windows(recorder);
  SoundBlock block;
  block.samples.reserve(4096);
  while (decoder.Next(block)) windows.Take(block);
  const auto n = static_cast<std::int64_t>(film.features.size());
  film.speech.assign(static_cast<std::size_t>(n), 0);
  film.nobody.assign(static_cast<std::size_t>(n), 1);
  std::filesystem::path p(path);
  std::string name = p.filename().string();
  name = name.substr(0, name.find('.'));
  film.condition = ConditionOf(name);
  std::ifstream in((p.parent_path() / (name + ".speech")).string());
  std::int64_t start = 0, end = 0;
  std::string rest;
  const std::int64_t offset = decoder.start_ticks();
  while (in >> start >> end && std::getline(in, rest)) {
    film.starts.push_back(start - offset * 10);
    const std::int64_t first = start / 10 - offset, last = end / 10 - offset;
    for (std::int64_t w = std::max<std::int64_t>(0, first - kSlack); w < std::min(n, last + kSlack); ++w)
      film.nobody[static_cast<std::size_t>(w)] = 0;
    for (std::int64_t w = std::max<std::int64_t>(0, first); w < std::min(n, last); ++w) film.speech[static_cast<std::size_t>(w)] = 1;
  }
  return film;
}

std::vector<GateVerdict> Gated(const Film& film, int likelihood, const Gate& settings) {
  std::vector<GateVerdict> out;
  out.reserve(film.features.size());
  SpeechGate gate(settings);
  GateVerdict verdict;
  const auto& verdicts = film.verdicts[static_cast<std::size_t>(likelihood)];
  for (std::size_t w = 0; w < film.features.size(); ++w)
    if (gate.Push(film.features[w], verdicts[w] != 0, &verdict)) out.push_back(verdict);
  while (gate.Drain(&verdict)) out.push_back(verdict);
  return out;
}

// The spans as ReadSpeech's Judge makes them: the levels run ahead of the
// gated verdicts by the gate's reach.
std::vector<krel::Span> Spans(const Film& film, const std::vector<GateVerdict>& gated, int reach, const Smoothing& smoothing,
                              const Onsets& onsets) {
  SpanBuilder builder(smoothing, onsets);
  std::size_t next = 0;
  for (std::size_t w = 0; w < film.features.size(); ++w) {
    builder.Level(film.features[w].voice_db);
    if (w >= static_cast<std::size_t>(reach)) builder.Add(gated[next].speech, static_cast<double>(gated[next].score)), ++next;
  }
  for (; next < gated.size(); ++next) builder.Add(gated[next].speech, static_cast<double>(gated[next].score));
  return builder.Finish();
}

struct Score {
  std::int64_t films = 0;
  std::int64_t speech = 0, found = 0;   // windows of speech, and of them found
  std::int64_t nobody = 0, taken = 0;   // windows where nobody speaks, and of them taken
  std::vector<std::int64_t> errors;     // span start less sentence start, ms, for each sentence
  void Add(const Score& other) {
    films += other.films, speech += other.speech, found += other.found, nobody += other.nobody, taken += other.taken;
    errors.insert(errors.end(), other.errors.begin(), other.errors.end());
  }
  double Found() const { return speech ? static_cast<double>(found) / static_cast<double>(speech) : 1; }
  double Taken() const { return nobody ? static_cast<double>(taken) / static_cast<double>(nobody) : 0; }
  // The q-th quantile of |error|, and the median of the errors themselves.
  std::int64_t AbsQuantile(double q) const {
    if (errors.empty()) return 0;
    std::vector<std::int64_t> magnitudes;
    for (std::int64_t e : errors) magnitudes.push_back(std::abs(e));
    std::sort(magnitudes.begin(), magnitudes.end());
    return magnitudes[std::min(magnitudes.size() - 1, static_cast<std::size_t>(q * static_cast<double>(magnitudes.size())))];
  }
  std::int64_t MedianError() const {
    if (errors.empty()) return 0;
    std::vector<std::int64_t> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double Within(std::int64_t ms) const {
    if (errors.empty()) return 1;
    return static_cast<double>(std::count_if(errors.begin(), errors.end(), [&](std::int64_t e) { return std::abs(e) <= ms; })) /
           static_cast<double>(errors.size());
  }
};

Score Measure(const Film& film, const std::vector<krel::Span>& spans) {
  Score score;
  score.films = 1;
  std::vector<char> found(film.speech.size(), 0);
  for (const krel::Span& span : spans)
    for (std::int64_t w = span.start; w < span.end && w < static_cast<std::int64_t>(found.size()); ++w) found[static_cast<std::size_t>(w)] = 1;
  for (std::size_t w = 0; w < found.size(); ++w) {
    score.speech += film.speech[w];
    score.found += film.speech[w] && found[w];
    score.nobody += film.nobody[w];
    score.taken += film.nobody[w] && found[w];
  }
  for (std::int64_t start : film.starts) {
    std::int64_t best = kFarMs;
    for (const krel::Span& span : spans)
      if (std::abs(span.start * 10 - start) < std::abs(best)) best = span.start * 10 - start;
    score.errors.push_back(best);
  }
  return score;
}

void PrintHeader(const char* what) {
  std::printf("%-22s %5s %8s %8s %8s %8s %8s %8s\n", what, "films", "found", "taken", "|d| med", "|d| 95%", "d med",
              "<=42ms");
}
void PrintRow(const std::string& name, const Score& s) {
  std::printf("%-22s %5lld %7.1f%% %7.1f%% %6lldms %6lldms %6lldms %7.1f%%\n", name.c_str(), static_cast<long long>(s.films),
              100 * s.Found(), 100 * s.Taken(), static_cast<long long>(s.AbsQuantile(0.5)),
              static_cast<long long>(s.AbsQuantile(0.95)), static_cast<long long>(s.MedianError()), 100 * s.Within(42));
}

// Every film and condition with these settings.
std::map<std::string, Score> MeasureAll(const std::vector<Film>& films, const FinderSettings& settings, bool print) {
  std::map<std::string, Score> conditions;
  Score all;
  if (print) PrintHeader("film");
  for (const Film& film : films) {
    std::vector<GateVerdict> gated = Gated(film, static_cast<int>(settings.likelihood), settings.gate);
    Score score = Measure(film, Spans(film, gated, settings.gate.reach, settings.smoothing, settings.onsets));
    if (print) PrintRow(std::filesystem::path(film.path).stem().string(), score);
    conditions[film.condition].Add(score);
    // And by what follows the condition (the voice, in NAME-VOICE).
    const std::string name = std::filesystem::path(film.path).stem().string();
    if (name.size() > film.condition.size() + 1 && !film.starts.empty())
      conditions["voice " + name.substr(film.condition.size() + 1)].Add(score);
    all.Add(score);
  }
  conditions["(all)"] = all;
  if (print) {
    std::printf("\n");
    PrintHeader("condition");
    for (const auto& [name, score] : conditions) PrintRow(name, score);
  }
  return conditions;
}

// A logistic regression of speech against the windows where nobody speaks,
// over the windows the detector takes for speech and the gate's weight above
// 1 kHz lets through; the two kinds weigh the same in all.
Model Fit(const std::vector<Film>& films, const Gate& gate, int likelihood) {
  std::vector<std::array<double, kCues>> cues;
  std::vector<char> labels;
  for (const Film& film : films) {
    const auto n = static_cast<std::int64_t>(film.features.size());
    const auto& verdicts = film.verdicts[static_cast<std::size_t>(likelihood)];
    for (std::int64_t w = 0; w < n; ++w) {
      const auto at = static_cast<std::size_t>(w);
      if (!verdicts[at] || (!film.speech[at] && !film.nobody[at])) continue;
      const std::int64_t first = std::max<std::int64_t>(0, w - gate.reach), last = std::min(n - 1, w + gate.reach);
      std::array<double, kCues> c = Cues(&film.features[static_cast<std::size_t>(first)], &verdicts[static_cast<std::size_t>(first)],
                                         static_cast<int>(last - first + 1), static_cast<int>(w - first));
      if (c[kBrightness] < gate.min_brightness) continue;
      cues.push_back(c);
      labels.push_back(film.speech[at]);
    }
  }
  const auto count = static_cast<double>(cues.size());
  std::array<double, kCues> mean{}, spread{};
  for (const auto& c : cues)
    for (std::size_t i = 0; i < kCues; ++i) mean[i] += c[i] / count;
  for (const auto& c : cues)
    for (std::size_t i = 0; i < kCues; ++i) spread[i] += (c[i] - mean[i]) * (c[i] - mean[i]) / count;
  for (double& s : spread) s = s > 0 ? std::sqrt(s) : 1;
  const double positives = static_cast<double>(std::count(labels.begin(), labels.end(), 1));
  const double weight_of[2] = {count / (2 * std::max(1.0, count - positives)), count / (2 * std::max(1.0, positives))};
  std::array<double, kCues> w{};
  double bias = 0;
  // Gradient descent on the standardised cues, with a little weight decay.
  for (int round = 0; round < 400; ++round) {
    std::array<double, kCues> gradient{};
    double bias_gradient = 0;
    for (std::size_t k = 0; k < cues.size(); ++k) {
      double z = bias;
      for (std::size_t i = 0; i < kCues; ++i) z += w[i] * (cues[k][i] - mean[i]) / spread[i];
      const double p = 1 / (1 + std::exp(-std::clamp(z, -30.0, 30.0)));
      const double e = (p - labels[k]) * weight_of[static_cast<std::size_t>(labels[k])];
      bias_gradient += e;
      for (std::size_t i = 0; i < kCues; ++i) gradient[i] += e * (cues[k][i] - mean[i]) / spread[i];
    }
    bias -= 0.5 * bias_gradient / count;
    for (std::size_t i = 0; i < kCues; ++i) w[i] -= 0.5 * (gradient[i] / count + 1e-3 * w[i]);
  }
  Model model;
  model.bias = bias;
  for (std::size_t i = 0; i < kCues; ++i) {
    model.weights[i] = w[i] / spread[i];
    model.bias -= w[i] * mean[i] / spread[i];
  }
  std::printf("fitted on %zu windows (%.0f of speech): {%.4f, {", cues.size(), positives, model.bias);
  for (std::size_t i = 0; i < kCues; ++i) std::printf("%s%.4f", i ? ", " : "", model.weights[i]);
  std::printf("}}\n  standardised:");
  for (std::size_t i = 0; i < kCues; ++i) std::printf(" %.2f", w[i]);
  std::printf("\n\n");
  return model;
}

void Grid(const std::vector<Film>& films, const FinderSettings& used) {
  std::printf("\n%-9s %-9s %-6s %-5s | %8s %8s %8s %8s %8s %8s\n", "min score", "span mean", "margin", "depth", "found",
              "taken", "music", "noise10", "|d| med", "|d| 95%");
  std::vector<std::vector<GateVerdict>> gated;
  for (const Film& film : films) gated.push_back(Gated(film, static_cast<int>(used.likelihood), used.gate));
  for (double min_score : {-3.0, -2.0, -1.0, -0.5, 0.0, 0.5})
    for (double mean_score : {-1e300, 0.0, 0.5, 1.0, 1.5, 2.0})
      for (double margin : {0.0, 3.0, 6.0, 9.0})
        for (double depth : {15.0, 20.0, 25.0, 30.0}) {
          const std::int64_t gap = used.smoothing.max_gap;
          Smoothing smoothing = used.smoothing;
          smoothing.min_score = min_score, smoothing.min_mean_score = mean_score, smoothing.max_gap = gap;
          Onsets onsets = used.onsets;
          onsets.margin_db = margin, onsets.depth_db = depth;
          Score all, music, noise;
          for (std::size_t f = 0; f < films.size(); ++f) {
            Score score = Measure(films[f], Spans(films[f], gated[f], used.gate.reach, smoothing, onsets));
            all.Add(score);
            if (films[f].starts.empty()) music.Add(score);
            if (films[f].condition.size() > 3 && films[f].condition.substr(films[f].condition.size() - 3) == "-10") noise.Add(score);
          }
          std::printf("%9.1f %9.1f %6.1f %5.0f | %7.1f%% %7.1f%% %7.1f%% %7.1f%% %6lldms %6lldms\n", min_score,
                      mean_score < -1e299 ? -99.0 : mean_score, margin, depth, 100 * all.Found(),
                      100 * all.Taken(), 100 * music.Taken(), 100 * noise.Found(), static_cast<long long>(all.AbsQuantile(0.5)),
                      static_cast<long long>(all.AbsQuantile(0.95)));
        }
}

}  // namespace

int main(int argc, char** argv) {
  bool fit = false, grid = false;
  std::vector<Film> films;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fit")
      fit = true;
    else if (arg == "--grid")
      grid = true;
    else
      films.push_back(Load(arg));
  }
  if (films.empty()) {
    std::fprintf(stderr, "usage: krel-speech-thresholds [--fit] [--grid] FILM...\n");
    return 64;
  }
  FinderSettings settings = DefaultFinderSettings();
  settings.two_threads = false;
  if (fit) settings.gate.model = Fit(films, settings.gate, static_cast<int>(settings.likelihood));
  MeasureAll(films, settings, true);
  if (grid) Grid(films, settings);
  return 0;
}
