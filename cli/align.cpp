// krel-cli align: reads the reference, runs the aligner through the core's
// timing path, and tells what it found as a message or as one JSON object.
#include "align.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "krel/align.h"
#include "krel/decimal_number.h"
#include "krel/failures.h"
#include "krel/file_kind.h"
#include "krel/messages.h"
#include "krel/selection.h"
#include "krel/subtitle_cues.h"
#include "media_helper.h"
#include "commands.h"
#include "present.h"

#ifdef KREL_HAVE_MEDIA
#include <unistd.h>

#include "krel/media/speech.h"
#endif

namespace krel::cli {

namespace {

// The ceiling on --max-offset in milliseconds. ParseSeconds checks the whole seconds against it
// divided by 1000, and the total against it.
constexpr std::int64_t kMaxOffsetLimitMs = kLongestMaxOffsetMs;
constexpr const char* kMaxOffsetProblem = "--max-offset must be seconds above 0 and at most 86400, such as 300 or 12.5";
constexpr const char* kRatesProblem =
    "--rates must be FROM:TO pairs of frame rates separated by commas, such as 25:23.976,24:25";

// Seconds with at most three decimals, as milliseconds.
std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  // Without a point, substr(0, npos) makes whole the entire text and decimals stays empty.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // "5", "5.25" and ".5"; not "", "." or "5.".
  if (point != std::string_view::npos && (decimals.empty() || decimals.size() > 3)) return std::nullopt;
  // Both parts are empty only for the empty text, because a point followed by no decimals was
  // already turned away above.
  if (whole.empty() && decimals.empty()) return std::nullopt;
  // A part left out, as in ".5" or "5", counts as 0.
  auto part = [](std::string_view digits, std::uint64_t highest) {
    // Each present part goes to ParseDigits with its own highest value: the whole seconds in the
    // limit for the seconds, and 999 for the decimals.
    return digits.empty() ? std::optional<std::uint64_t>(0) : ParseDigits(digits, highest);
  };
  const std::optional<std::uint64_t> seconds = part(whole, static_cast<std::uint64_t>(kMaxOffsetLimitMs / 1000));
  const std::optional<std::uint64_t> fraction = part(decimals, 999);
  if (!seconds || !fraction) return std::nullopt;
  std::int64_t ms = static_cast<std::int64_t>(*fraction);
  // The decimals are scaled to milliseconds by their count of digits. For "12.5", fraction 5 is
  // multiplied by 10 twice to give 500, plus 12 * 1000, so 12500. For ".05" it is 5 * 10 = 50.
  for (std::size_t d = decimals.size(); d < 3; ++d) ms *= 10;
  ms += static_cast<std::int64_t>(*seconds) * 1000;
  // Zero, as in "0" or "0.000", is refused. So is a total past the limit, such as the highest
  // whole seconds plus any fraction.
  if (ms <= 0 || ms > kMaxOffsetLimitMs) return std::nullopt;
  return ms;
}

// What the reference was, for the message and the JSON.
struct ReferenceFacts {
  // Built by SubtitleReferenceText or SpeechReferenceText, and also handed to the aligner as
  // request.reference.
  std::string text;       // as the message names it
  // Inserted verbatim as the value of the "reference" key in AlignJson, so it must already be a
  // complete JSON object.
  std::string json;       // the "reference" object
  // Set only by ReadSpeechReference: the stream's rate, or --video-fps when the stream has none. A
  // subtitle reference leaves it empty.
  std::optional<Rate> video_rate;
};

#ifdef KREL_HAVE_MEDIA
// A progress line on standard error, updated in place, only on a terminal.
class Progress {
 public:
  // Decided once: when standard error is not a terminal, Show writes nothing, so redirected output
  // never receives carriage returns or escape sequences.
  Progress() : shown_(isatty(STDERR_FILENO) == 1) {}
  // The destructor clears the line too, so an early return still leaves no stray progress text
  // before the message.
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Show(const std::string& text) {
    if (!shown_) return;
    // "\r" goes back to the start of the line and "\x1b[K" erases to its end, so a shorter text
    // leaves no remains of a longer one.
    std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    std::fflush(stderr);
    // Recorded so that Clear writes only when a line is actually on screen.
    used_ = true;
  }
  void Clear() {
    if (!used_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    used_ = false;
  }

 private:
  bool shown_;
  bool used_ = false;
};
#endif

// FROM:TO,FROM:TO: each pair tried both ways, as the common ones are;
// nothing, with the problem, for a wrong list or a rate that cannot be used.
std::optional<std::vector<RateRatio>> ParseRates(std::string_view text, std::string& problem) {
  std::vector<RateRatio> ratios;
  while (true) {
    // When there is no comma, pair is the whole rest of the text and this pair is the last.
    const std::size_t comma = text.find(',');
    const std::string_view pair = text.substr(0, comma);
    const std::size_t colon = pair.find(':');
    // The comma operator sets the problem and then returns nothing. A trailing comma, as in
    // "25:24,", leaves an empty pair with no colon and ends up here.
    if (colon == std::string_view::npos) return problem = kRatesProblem, std::nullopt;
    const std::string_view from_text = pair.substr(0, colon), to_text = pair.substr(colon + 1);
    const RateReading from = ReadRate(from_text), to = ReadRate(to_text);
    // Both sides are checked in order, and the first unusable one sets the problem. A text that is
    // no rate at all gets the list's shape message; any other rate problem gets RateReason naming
    // the side as typed.
    for (const auto& [rate_text, reading] : {std::pair{from_text, from}, std::pair{to_text, to}}) {
      if (reading.rate) continue;
      problem = reading.problem == RateProblem::NotARate ? kRatesProblem : RateReason("--rates", rate_text, reading);
      return std::nullopt;
    }
    const RateRatio ratio{*from.rate, *to.rate, std::string(from_text), std::string(to_text)};
    // A pair that IsSpeedChange rejects fails the whole list, with SpeedChangeProblem naming the
    // pair.
    if (!IsSpeedChange(ratio)) return problem = SpeedChangeProblem(pair), std::nullopt;
    ratios.push_back(ratio);
    // The reverse is added beside each pair, so "25:23.976,24:25" yields four ratios. The names
    // keep the texts exactly as the user typed them.
    ratios.push_back({*to.rate, *from.rate, std::string(to_text), std::string(from_text)});
    if (comma == std::string_view::npos) return ratios;
    // The pair and its comma are dropped, and the loop reads the next pair.
    text.remove_prefix(comma + 1);
  }
}

// ORIGINAL and REFERENCE are one stream, whose bytes the first reading
// would take from the second: standard input twice, or one FIFO or
// descriptor by two names. One regular file may serve as both.
bool OneStream(const std::string& original, const std::string& reference) {
  // Standard input named twice is one stream without any need to stat it.
  if (original == kStandardStream && reference == kStandardStream) return true;
#ifdef _WIN32
  // On Windows, the both-standard case above is the only one detected.
  return false;
#else
  // The standard stream is stat-ed as /dev/stdin, so the file or pipe behind descriptor 0 can be
  // compared with the other name.
  auto named = [](const std::string& path) { return path == kStandardStream ? std::string("/dev/stdin") : path; };
  struct stat a {}, b {};
  // A match needs both stats to succeed, the same device and inode, and a reference that is not a
  // regular file. A regular file can be read twice; a FIFO or terminal would give the first reader
  // the second reader's bytes.
  return stat(named(original).c_str(), &a) == 0 && stat(named(reference).c_str(), &b) == 0 && !S_ISREG(b.st_mode) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

std::string Number(std::int64_t v) { return std::to_string(v); }

// Scores and standings are always printed with three decimals, such as 0.875.
std::string Score(double score) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", score);
  return text;
}

// Uses the names carried in the ratio, such as the texts typed for --rates, not the exact rate
// values.
std::string RatioJson(const RateRatio& ratio) {
  return "{\"from\":" + JsonString(ratio.from_name) + ",\"to\":" + JsonString(ratio.to_name) + "}";
}

// The offset is given both in frames and in milliseconds at the rate passed in. c.ratio indexes
// found.ratios.
std::string CandidateJson(const Alignment& found, const AlignCandidate& c, const Rate& rate) {
  return "{\"offset_frames\":" + Number(c.offset) + ",\"offset_ms\":" + Number(OffsetMs(c.offset, rate)) +
         ",\"ratio\":" + RatioJson(found.ratios[c.ratio]) + ",\"score\":" + Score(c.score) +
         ",\"standing\":" + Score(c.standing) + "}";
}

// FrameBased, and any value not listed, falls through to the return after the switch.
const char* KindName(SubtitleKind kind) {
  switch (kind) {
    case SubtitleKind::SubRip: return "subrip";
    case SubtitleKind::WebVTT: return "webvtt";
    case SubtitleKind::Ass: return "ass";
    case SubtitleKind::FrameBased: break;
  }
  return "frame-based";
}

// FrameRateLine, and any value not listed, falls through to "frame-rate line".
const char* RateSourceName(OriginalRateSource source) {
  switch (source) {
    case OriginalRateSource::Option: return "--fps";
    case OriginalRateSource::Video: return "video";
    case OriginalRateSource::Chosen: return "chosen";
    case OriginalRateSource::FrameRateLine: break;
  }
  return "frame-rate line";
}

// The facts of the run as one object; see the manual page for the keys.
std::string AlignJson(const AlignResult& result, const std::string& new_path, const std::string& reference_json,
                      const std::optional<Rate>& video_rate) {
  // The keys come in a fixed order, and every key is written on every path, null when it does not
  // apply.
  std::string json = "{\"written\":" + std::string(result.written ? "true" : "false");
  json += ",\"new\":" + JsonString(new_path);
  // Exactly one of "message" and "refusal" carries text: the message is empty for a refusal, and
  // the refusal is null otherwise.
  json += ",\"message\":" + JsonString(result.outcome.refused() ? std::string() : result.outcome.message);
  json += ",\"refusal\":" + (result.outcome.refused() ? JsonString(result.outcome.reason) : std::string("null"));
  json += ",\"reference\":" + reference_json;
  json += ",\"rate\":" + (result.rate ? JsonString(RateText(*result.rate)) : std::string("null"));
  json += ",\"rate_source\":" + (result.rate ? JsonString(RateSourceName(result.rate_source)) : std::string("null"));
  // The rate of the new file is the video's rate when known, otherwise the original's rate.
  json += ",\"new_rate\":" + (result.rate ? JsonString(RateText(video_rate.value_or(*result.rate))) : std::string("null"));
  // The details need both the alignment and the rate, because every millisecond offset is computed
  // from frames at a rate.
  if (result.alignment && result.rate) {
    const Alignment& found = *result.alignment;
    // Millisecond offsets use the video's rate when one is known, the same rate reported as
    // new_rate.
    const Rate rate = video_rate.value_or(*result.rate);
    json += ",\"ratio\":" + RatioJson(found.ratios[found.ratio]);
    // The top-level offset is the first run's offset.
    json += ",\"offset_frames\":" + Number(found.runs.front().offset) +
            ",\"offset_ms\":" + Number(OffsetMs(found.runs.front().offset, rate));
    json += ",\"runs\":[";
    for (std::size_t k = 0; k < found.runs.size(); ++k) {
      const AlignRun& run = found.runs[k];
      // A comma goes before each run except the first.
      json += (k == 0 ? "" : ",");
      json += "{\"first_line\":" + Number(run.first_line) + ",\"last_line\":" + Number(run.last_line) +
              ",\"offset_frames\":" + Number(run.offset) + ",\"offset_ms\":" + Number(OffsetMs(run.offset, rate)) +
              ",\"score\":" + Score(run.score) + ",\"standing\":" + Score(run.standing) + ",\"clear\":" + (run.clear ? "true" : "false") +
              ",\"runner_up\":" + CandidateJson(found, run.runner_up, rate) + "}";
    }
    json += "],\"score\":" + Score(found.score) + ",\"standing\":" + Score(found.standing) + ",\"runner_up\":" + CandidateJson(found, found.runner_up, rate);
    json += ",\"clear\":" + std::string(found.clear ? "true" : "false");
  } else {
    // Without an alignment the same keys appear as null, an empty runs array and clear false, so a
    // reader finds every key in both shapes.
    json += ",\"ratio\":null,\"offset_frames\":null,\"offset_ms\":null,\"runs\":[],\"score\":null,"
            "\"standing\":null,\"runner_up\":null,\"clear\":false";
  }
  return json + "}";
}

}  // namespace

#ifdef KREL_HAVE_MEDIA
// The speech in a video's or sound file's audio, as the aligner's reference.
struct SpeechReference {
  // Speech found in the audio, handed to the aligner in place of a subtitle timeline.
  Timeline timeline;
  ReferenceFacts facts;
};

// Decodes the audio through media::ReadSpeech, reporting its percentage on the progress line. It
// then shows "aligning", since AlignFrames runs next with this timeline.
SpeechReference ReadSpeechReference(const std::string& path, std::optional<int> audio_track,
                                    std::optional<Rate> video_fps, Progress& progress) {
  media::SpeechOptions options;
  options.audio_track = audio_track;
  // The callback holds progress by reference; this is valid because ReadSpeech runs within this
  // call.
  options.progress = [&progress](int percent) {
    progress.Show("decoding the sound: " + std::to_string(percent) + " %");
  };
  media::Speech speech = media::ReadSpeech(path, options);
  progress.Show("aligning");
  SpeechReference reference;
  // The stream's own rate takes priority; --video-fps fills in only when the stream tells none.
  reference.facts.video_rate = speech.video_rate ? speech.video_rate : video_fps;
  reference.facts.text =
      SpeechReferenceText(path, speech.audio_track, speech.speech_fraction, speech.decoded_ms, speech.skipped_ms);
  // Matches the choice made for video_rate, so the JSON tells where the rate came from, or null
  // when there is no rate.
  const char* rate_source = speech.video_rate ? "video stream" : video_fps ? "--video-fps" : nullptr;
  reference.facts.json =
      "{\"path\":" + JsonString(path) + ",\"kind\":" + JsonString(speech.video_rate ? "video" : "audio") +
      ",\"audio_track\":" + Number(speech.audio_track) + ",\"video_rate\":" +
      (reference.facts.video_rate ? JsonString(RateText(*reference.facts.video_rate)) : std::string("null")) +
      ",\"video_rate_source\":" + (rate_source ? JsonString(rate_source) : std::string("null")) +
      ",\"speech_fraction\":" + Score(speech.speech_fraction) + ",\"decoded_ms\":" + Number(speech.decoded_ms) +
      ",\"skipped_ms\":" + Number(speech.skipped_ms) + "}";
  // Moved only after every fact that reads speech has been built.
  reference.timeline = std::move(speech.speech);
  return reference;
}
#endif

// Every option is checked before any file is touched, each bad one returning TimingUsage. Then
// come empty paths, the shared stream check, reading the reference, aligning, closing the
// reference, and presenting the result.
int RunAlign(const CommandLine& line) {
  AlignRequest request;
  std::optional<Rate> reference_fps;
  std::string problem;
  // The assignment inside the condition both stores the rate in request.fps and tests it; problem
  // is filled only on failure.
  if (const std::string* fps = line.Option("fps"); fps && !(request.fps = ReadRateArgument("--fps", *fps, problem)))
    return TimingUsage(problem);
  if (const std::string* fps = line.Option("reference-fps");
      fps && !(reference_fps = ReadRateArgument("--reference-fps", *fps, problem)))
    return TimingUsage(problem);
  // Without --max-offset, request.max_offset_ms keeps the AlignRequest default.
  if (const std::string* seconds = line.Option("max-offset")) {
    const std::optional<std::int64_t> ms = ParseSeconds(*seconds);
    if (!ms) return TimingUsage(kMaxOffsetProblem);
    request.max_offset_ms = *ms;
  }
  // Read only in the media build, hence the attribute.
  [[maybe_unused]] std::optional<Rate> video_fps;
  if (const std::string* fps = line.Option("video-fps");
      fps && !(video_fps = ReadRateArgument("--video-fps", *fps, problem)))
    return TimingUsage(problem);
  [[maybe_unused]] std::optional<int> audio_track;
  if (const std::string* track = line.Option("audio-track")) {
    const std::optional<NumberRange> n = ParseNumberRange(*track, 0, 999);
    // Only one number is accepted: "3" passes, "2-3" fails because the ends differ, and "3-3"
    // fails because of the dash.
    if (!n || n->first != n->last || track->find('-') != std::string::npos)
      return TimingUsage("--audio-track must be the number of an audio stream, from 0");
    audio_track = static_cast<int>(n->first);
  }
  const std::string* rates = line.Option("rates");
  // The two options conflict, so giving both is a usage error.
  if (rates && line.Option("no-rate-change")) return TimingUsage("--rates and --no-rate-change exclude each other");
  if (rates) {
    std::optional<std::vector<RateRatio>> ratios = ParseRates(*rates, problem);
    if (!ratios) return TimingUsage(problem);
    request.ratios = std::move(*ratios);
  } else if (!line.Option("no-rate-change")) {
    request.ratios = CommonRateRatios();
  }
  request.splits = line.Option("splits") != nullptr;
  request.clamp = line.Option("clamp") != nullptr;
  request.force = line.Option("force") != nullptr;
  request.keep_malformed = line.Option("keep-malformed") != nullptr;
  const bool json = line.Option("json") != nullptr;

  // Parse has already ensured the three arguments the command table asks for, so these indexes
  // exist.
  const std::string& original = line.arguments[0];
  const std::string& new_path = line.arguments[1];
  const std::string& reference_path = line.arguments[2];
  // Where messages go is chosen from NEW, before any refusal needs to be told.
  std::FILE* to = MessageStream(new_path);
  // Empty paths are refused before anything is opened.
  if (original.empty()) return Present(Outcome::Refused(Refusal::EmptyOriginalPath), to);
  if (new_path.empty()) return Present(Outcome::Refused(Refusal::EmptyNewPath), to);
  if (reference_path.empty()) return Present(Outcome::RefusedBecause(kEmptyReferencePathReason), to);

  if (OneStream(original, reference_path)) {
    const bool standard = original == kStandardStream || reference_path == kStandardStream;
    // The refusal names the standard stream when either name was it, otherwise the reference path.
    return Present(Outcome::RefusedBecause(SameStreamReason(standard ? kStandardStream : reference_path)), to);
  }

  // align reads two files: a failure names the one it concerns.
  // Anything else goes on to main's handler.
  auto failed = [to](const std::string& path, std::string_view file, const std::exception_ptr& failure) {
    // Only the two caught types set a status here; any other exception passes out of the lambda to
    // main's handler.
    int status = kFailure;
    try {
      std::rethrow_exception(failure);
    } catch (const EInOutError& read) {
      // A read error on standard input keeps the error's own text; on a named file,
      // FileErrorMessage tells it with the path.
      status = Failure(path == kStandardStream ? std::string(read.what()) : FileErrorMessage(read.code(), path));
    } catch (const ELineTooLong& long_line) {
      // A line past the length limit is a refusal, not a failure, and names which file held it.
      status = Present(Outcome::RefusedBecause(LineTooLongReason(long_line.line(), long_line.longest(), file)), to);
    }
    return status;
  };
  // The reference stays open while the new file is written, so that the
  // new file can never replace it.
  std::unique_ptr<CueReader> opened;
  try {
    // Held in a unique_ptr, so the reader, and its open reference, lasts until the explicit Close
    // after aligning.
    opened = std::make_unique<CueReader>(reference_path, reference_fps);
  } catch (const EFailure&) {
    return failed(reference_path, "the reference", std::current_exception());
  }
  CueReader& cues = *opened;
  ReferenceTimeline subtitles;
  ReferenceFacts facts;
  // Points at the subtitle timeline unless the media branch repoints it to the speech. Both
  // objects live to the end of the function, so the pointer stays valid through AlignFrames.
  const Timeline* timeline = &subtitles.timeline;
#ifdef KREL_HAVE_MEDIA
  Progress progress;
  SpeechReference speech;
  // The subtitle readers tell the file first, as the window tells it: only
  // one that none of them takes is for the media library. A stream is never
  // opened again by its name: its bytes have been read.
  if (ClassifyFile(cues).kind == FileKind::MaybeMedia && !cues.stream() && media::IsMedia(reference_path)) {
    // The speech's facts become the run's facts, and its video rate goes into the request for the
    // output rate.
    speech = ReadSpeechReference(reference_path, audio_track, video_fps, progress);
    facts = speech.facts;
    timeline = &speech.timeline;
    request.video_rate = facts.video_rate;
    // The reason the aligner gives when the audio holds no speech.
    request.empty_reference = NoSpeechReason(reference_path);
  } else
#endif
  {
    try {
      // A read failure here is told as the reference's failure through failed.
      subtitles = ReadReference(cues);
    } catch (const EFailure&) {
      return failed(reference_path, "the reference", std::current_exception());
    }
    if (subtitles.refusal) {
      std::string reason = *subtitles.refusal;
      // rfind with position 0 tests whether the reason starts with kNotSubtitleStart.
      if (reason.rfind(kNotSubtitleStart, 0) == 0) {
#ifdef KREL_HAVE_MEDIA
        // No subtitle file, and no film either: one that looks like a film
        // is told by what FFmpeg says of it.
        if (!cues.stream())
          if (std::optional<std::string> why = media::NotMediaReason(reference_path)) reason = std::move(*why);
#else
        if (!cues.stream()) {
          // The reader is closed before HandOverToMediaBuild. If control returns, the reason gets
          // kNoMediaNote appended.
          cues.Close();
          HandOverToMediaBuild();
        }
        reason += kNoMediaNote;
#endif
      }
      // Any refusal of the reference stops the run before the original is read.
      return Present(Outcome::RefusedBecause(reason), to);
    }
    facts.text = SubtitleReferenceText(reference_path, subtitles.kind, subtitles.counts.cues, subtitles.rate);
    // The subtitle form of the "reference" object: path, kind, and counts of cues and damaged
    // cues.
    facts.json = "{\"path\":" + JsonString(reference_path) + ",\"kind\":" + JsonString(KindName(subtitles.kind)) +
                 ",\"cues\":" + Number(subtitles.counts.cues) +
                 ",\"damaged_cues\":" + Number(subtitles.counts.damaged) + "}";
  }
  // The reference text goes to the aligner for use in its message.
  request.reference = facts.text;
  AlignResult result;
  try {
    result = AlignFrames(original, new_path, *timeline, request);
  } catch (const EFailure& failure) {
    // Only read errors and over-long lines are told as concerning the original; any other failure
    // is rethrown unchanged.
    if (!dynamic_cast<const EInOutError*>(&failure) && !dynamic_cast<const ELineTooLong*>(&failure)) throw;
    return failed(original, "the original", std::current_exception());
  }
#ifdef KREL_HAVE_MEDIA
  // Cleared before anything is presented, so the message never shares a line with progress text.
  progress.Clear();
#endif
  try {
    // Closing can still report a read error on the reference, told like any other failure of the
    // reference.
    cues.Close();
  } catch (const EInOutError&) {
    return failed(reference_path, "the reference", std::current_exception());
  }
  // Without --json the outcome is presented as it is, refusal or message.
  if (!json) return Present(result.outcome, to);
  if (result.outcome.refused()) {
    Present(result.outcome, to);
    // For a refusal the refusal itself is presented first; with no alignment there is nothing left
    // to describe, so the run ends refused.
    if (!result.alignment) return kRefused;
  }
  const int status = Present(Outcome::Message(AlignJson(result, new_path, facts.json, request.video_rate)), to);
  // A refused run whose JSON was presented still exits kRefused; any other status from Present
  // passes through.
  return result.outcome.refused() && status == kMessage ? kRefused : status;
}

}  // namespace krel::cli
