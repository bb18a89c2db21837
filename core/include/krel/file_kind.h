// What a file opened by name is, told once from its first kKindBytes by the
// subtitle readers' own rule: frame-based lines to fix, a timed subtitle file
// to align to, something they do not read (perhaps a film or a sound, which
// only the media library can tell), or a file that cannot be read at all.
#pragma once

#include <exception>
#include <string>

#include "krel/subtitle_cues.h"

namespace krel {

enum class FileKind {
  FrameBased,      // frame-based lines, with a frame-rate line or without
  TimedSubtitles,  // SubRip, WebVTT or ASS/SSA
  MaybeMedia,      // no subtitle file the readers take: for the media library to tell
  Unreadable,      // it cannot be opened or read
};

struct FileClass {
  FileKind kind = FileKind::Unreadable;
  // FrameBased and TimedSubtitles: the subtitle kind.
  SubtitleKind subtitles = SubtitleKind::FrameBased;
  // MaybeMedia: why the readers turn it down, as a reference's refusal words
  // it ("the reference is not a subtitle file that Krel reads ..."). FrameBased:
  // why it cannot serve as a reference as it stands (it gives no frame rate),
  // or empty. Unreadable: the failure's message.
  std::string reason;
  // Unreadable: the failure (one of krel/failures.h), to be reported where
  // the file's failures are.
  std::exception_ptr failure;
};

// Opens the path ("-": standard input) and reads only what telling its kind
// takes: the first kKindBytes, and the rest of the line they end in a block
// at a time, whatever the file's size. Throws nothing of krel/failures.h:
// those make the file Unreadable.
FileClass ClassifyFile(const std::string& path);

// The same of a reader opened on a file already, with or without a rate;
// a frame-based file is FrameBased whatever the rate.
FileClass ClassifyFile(const CueReader& cues);

}  // namespace krel
