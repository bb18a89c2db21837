// What Align takes its timing from: a subtitle file read by the core's
// reference readers, or, where Krel is built with its media library, the
// speech in a video's sound. Both become a Timeline for the aligner.
#pragma once

#include <optional>
#include <string>

#include "BackgroundJob.h"
#include "krel/frame_rate.h"
#include "krel/timeline.h"

namespace krel::timing {

struct AlignReference {
  Timeline timeline;
  std::string description;  // as align's message names it
  // A video's rate, which the fixed file and its frame-rate line take, as
  // krel-cli align gives them; nothing for a sound file or a subtitle file.
  std::optional<Rate> video_rate;
  std::string refusal;  // set: the file cannot serve
  // Why it cannot serve when it holds no span: "no speech found in film.mkv"
  // for a film; empty for a subtitle file, whose reason is the aligner's.
  std::string empty_refusal;
};

// Reads the reference, on a job's thread: a video's sound with its
// decoding's progress and Cancel (JobCancelled leaves the decoding), a
// subtitle file at once; a frame-based one without a frame-rate line is read
// at frame_rate. Throws the file failures and the media library's.
AlignReference ReadAlignReference(const std::string& path, std::optional<Rate> frame_rate, JobControl& control);

// Whether a file that no subtitle reader takes opens as a video or a sound:
// the media library's answer, false without it. It may read much of the file
// (FFmpeg reads some formats whole to open them): a job's work, never the
// interface thread's.
bool IsVideoReference(const std::string& path);

// What IsVideoReference asks, for a test that counts the files given to the
// media library; gives back the one it replaces. Set while no job runs.
using MediaProbe = bool (*)(const std::string& path);
MediaProbe SetMediaProbe(MediaProbe probe);

// Whether video files can be chosen: Krel was built with its media library.
bool ReadsVideo();

}  // namespace krel::timing
