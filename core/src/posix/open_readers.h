// The files this process holds open for reading, by identity, so that a save
// can refuse to empty one of them even where the file system has no locks;
// and the file that standard output is, once a command writes to it.
#pragma once

#include <sys/stat.h>

namespace krel::sys {

// Remembers that descriptor fd reads the file that st describes.
void RememberReader(int fd, const struct stat& st);
// Remembers that standard output is the file that st describes.
void RememberStandardOutput(const struct stat& st);
// Forgets descriptor fd; called before it is closed, as its number is then free.
void ForgetReader(int fd) noexcept;
// True when the file that st describes is held by a reader of this process,
// or is the standard output remembered.
bool IsHeldByReader(const struct stat& st) noexcept;
// True when descriptor fd is a reader's, or the file that st describes is
// held by a reader, when identity is set.
bool IsReadHere(int fd, const struct stat& st, bool identity) noexcept;

}  // namespace krel::sys
