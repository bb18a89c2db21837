// krel-cli starts without the media libraries: FFmpeg's and WebRTC's
// libraries pull in over a hundred others, and loading them took about
// 110 ms of every run, a hundred times what a check of a small file costs.
// align hands a reference that is no subtitle file to a build of the same
// commands with those libraries, installed beside krel-cli.
#pragma once

namespace krel::cli {

// Keeps the command line, for a hand-over later in the run.
void RememberCommandLine(char** argv) noexcept;

// Runs the same command line in the media build, which then does the whole
// job. Returns only when there is none to run (a build without media, or
// one installed without it); nothing has been read or written by then.
void HandOverToMediaBuild() noexcept;

}  // namespace krel::cli
