// krel-cli align: reads the reference, runs the aligner through the core's
// timing path, and tells what it found as a message or as one JSON object.
#include "align.h"

#include <cstdio>
#include <string>

#include "krel/align.h"
#include "krel/messages.h"
#include "krel/subtitle_cues.h"
#include "timing.h"

namespace krel::cli {

namespace {

constexpr std::int64_t kMaxOffsetLimitMs = 86400000;  // a day
constexpr const char* kMaxOffsetProblem = "--max-offset must be seconds above 0 and at most 86400, such as 300 or 12.5";
constexpr const char* kRatesProblem =
    "--rates must be FROM:TO pairs of frame rates separated by commas, such as 25:23.976,24:25";

// Seconds with at most three decimals, as milliseconds.
std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  std::int64_t ms = 0;
  int decimals = -1;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9' || decimals == 3) return std::nullopt;
    ms = ms * 10 + (c - '0');
    if (decimals >= 0) ++decimals;
    if (ms > kMaxOffsetLimitMs * 1000) return std::nullopt;
  }
  if (text.empty() || text == "." || decimals == 0) return std::nullopt;
  for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d) ms *= 10;
  if (ms <= 0 || ms > kMaxOffsetLimitMs) return std::nullopt;
  return ms;
}

// FROM:TO,FROM:TO: each pair tried both ways, as the common ones are.
std::optional<std::vector<RateRatio>> ParseRates(std::string_view text) {
  std::vector<RateRatio> ratios;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view pair = text.substr(0, comma);
    const std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view from_text = pair.substr(0, colon), to_text = pair.substr(colon + 1);
    const std::optional<Rate> from = ParseRate(from_text), to = ParseRate(to_text);
    if (!from || !to) return std::nullopt;
    ratios.push_back({*from, *to, std::string(from_text), std::string(to_text)});
    ratios.push_back({*to, *from, std::string(to_text), std::string(from_text)});
    if (comma == std::string_view::npos) return ratios;
    text.remove_prefix(comma + 1);
  }
}

// A JSON string; every control byte escaped, other bytes as they stand.
std::string Json(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

std::string Number(std::int64_t v) { return std::to_string(v); }

std::string Score(double score) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", score);
  return text;
}

std::string RatioJson(const RateRatio& ratio) {
  return "{\"from\":" + Json(ratio.from_name) + ",\"to\":" + Json(ratio.to_name) + "}";
}

std::string CandidateJson(const Alignment& found, const AlignCandidate& c, const Rate& rate) {
  return "{\"offset_frames\":" + Number(c.offset) + ",\"offset_ms\":" + Number(OffsetMs(c.offset, rate)) +
         ",\"ratio\":" + RatioJson(found.ratios[c.ratio]) + ",\"score\":" + Score(c.score) + "}";
}

const char* KindName(SubtitleKind kind) {
  switch (kind) {
    case SubtitleKind::SubRip: return "subrip";
    case SubtitleKind::WebVTT: return "webvtt";
    case SubtitleKind::Ass: return "ass";
    case SubtitleKind::FrameBased: break;
  }
  return "frame-based";
}

const char* RateSourceName(OriginalRateSource source) {
  switch (source) {
    case OriginalRateSource::Option: return "--fps";
    case OriginalRateSource::Reference: return "reference";
    case OriginalRateSource::Chosen: return "chosen";
    case OriginalRateSource::FrameRateLine: break;
  }
  return "frame-rate line";
}

// The facts of the run as one object; see the manual page for the keys.
std::string AlignJson(const AlignResult& result, const std::string& new_path, const std::string& reference_path,
                      const ReferenceTimeline& reference) {
  std::string json = "{\"written\":" + std::string(result.written ? "true" : "false");
  json += ",\"new\":" + Json(new_path);
  json += ",\"message\":" + Json(result.outcome.refused() ? std::string() : result.outcome.message);
  json += ",\"refusal\":" + (result.outcome.refused() ? Json(result.outcome.reason) : std::string("null"));
  json += ",\"reference\":{\"path\":" + Json(reference_path) + ",\"kind\":" + Json(KindName(reference.kind)) +
          ",\"cues\":" + Number(reference.counts.cues) + ",\"damaged_cues\":" + Number(reference.counts.damaged) + "}";
  json += ",\"rate\":" + (result.rate ? Json(RateText(*result.rate)) : std::string("null"));
  json += ",\"rate_source\":" + (result.rate ? Json(RateSourceName(result.rate_source)) : std::string("null"));
  if (result.alignment && result.rate) {
    const Alignment& found = *result.alignment;
    const Rate rate = *result.rate;
    json += ",\"ratio\":" + RatioJson(found.ratios[found.ratio]);
    json += ",\"offset_frames\":" + Number(found.runs.front().offset) +
            ",\"offset_ms\":" + Number(OffsetMs(found.runs.front().offset, rate));
    json += ",\"runs\":[";
    for (std::size_t k = 0; k < found.runs.size(); ++k) {
      const AlignRun& run = found.runs[k];
      json += (k == 0 ? "" : ",");
      json += "{\"first_line\":" + Number(run.first_line) + ",\"last_line\":" + Number(run.last_line) +
              ",\"offset_frames\":" + Number(run.offset) + ",\"offset_ms\":" + Number(OffsetMs(run.offset, rate)) +
              ",\"score\":" + Score(run.score) + ",\"clear\":" + (run.clear ? "true" : "false") +
              ",\"runner_up\":" + CandidateJson(found, run.runner_up, rate) + "}";
    }
    json += "],\"score\":" + Score(found.score) + ",\"runner_up\":" + CandidateJson(found, found.runner_up, rate);
    json += ",\"clear\":" + std::string(found.clear ? "true" : "false");
  } else {
    json += ",\"ratio\":null,\"offset_frames\":null,\"offset_ms\":null,\"runs\":[],\"score\":null,"
            "\"runner_up\":null,\"clear\":false";
  }
  return json + "}";
}

}  // namespace

int RunAlign(const CommandLine& line) {
  AlignRequest request;
  std::optional<Rate> reference_fps;
  if (const std::string* fps = line.Option("fps")) {
    request.fps = ParseRate(*fps);
    if (!request.fps) return TimingUsage(std::string("--fps") + kRateProblem);
  }
  if (const std::string* fps = line.Option("reference-fps")) {
    reference_fps = ParseRate(*fps);
    if (!reference_fps) return TimingUsage(std::string("--reference-fps") + kRateProblem);
  }
  if (const std::string* seconds = line.Option("max-offset")) {
    const std::optional<std::int64_t> ms = ParseSeconds(*seconds);
    if (!ms) return TimingUsage(kMaxOffsetProblem);
    request.max_offset_ms = *ms;
  }
  const std::string* rates = line.Option("rates");
  if (rates && line.Option("no-rate-change")) return TimingUsage("--rates and --no-rate-change exclude each other");
  if (rates) {
    std::optional<std::vector<RateRatio>> ratios = ParseRates(*rates);
    if (!ratios) return TimingUsage(kRatesProblem);
    request.ratios = std::move(*ratios);
  } else if (!line.Option("no-rate-change")) {
    request.ratios = CommonRateRatios();
  }
  request.splits = line.Option("splits") != nullptr;
  request.clamp = line.Option("clamp") != nullptr;
  request.force = line.Option("force") != nullptr;
  const bool json = line.Option("json") != nullptr;

  const std::string& original = line.arguments[0];
  const std::string& new_path = line.arguments[1];
  const std::string& reference_path = line.arguments[2];
  std::FILE* to = MessageStream(new_path);
  if (original.empty()) return Present(Outcome::Refused(Refusal::EmptyOriginalPath), to);
  if (new_path.empty()) return Present(Outcome::Refused(Refusal::EmptyNewPath), to);
  if (reference_path.empty()) return Present(Outcome::RefusedBecause(kEmptyReferencePathReason), to);

  // The reference stays open while the new file is written, so that the
  // new file can never replace it.
  CueReader cues(reference_path, reference_fps);
  const ReferenceTimeline reference = ReadReference(cues);
  if (reference.refusal) return Present(Outcome::RefusedBecause(*reference.refusal), to);
  request.reference = SubtitleReferenceText(reference_path, reference.kind, reference.counts.cues, reference.rate);
  const AlignResult result = AlignFrames(original, new_path, reference.timeline, request);
  cues.Close();
  if (!json) return Present(result.outcome, to);
  if (result.outcome.refused()) {
    Present(result.outcome, to);
    if (!result.alignment) return kRefused;
  }
  const int status = Present(Outcome::Message(AlignJson(result, new_path, reference_path, reference)), to);
  return result.outcome.refused() && status == kMessage ? kRefused : status;
}

}  // namespace krel::cli
