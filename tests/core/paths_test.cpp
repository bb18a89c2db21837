// Folder part, file-name part and the report path beside the new file.
#include <gtest/gtest.h>

#include <string>

#include "krel/integrity.h"
#include "krel/paths.h"

namespace krel {
namespace {

struct PathCase {
  const char* path;
  const char* folder;
  const char* file_name;
  const char* report;
};

// Each platform splits at its own delimiters; the last one counts and stays
// in the folder part.
#ifdef _WIN32
const PathCase kPathCases[] = {
    {"C:\\Subs\\film.sub", "C:\\Subs\\", "film.sub", "C:\\Subs\\krel_err.txt"},
    {"C:film.sub", "C:", "film.sub", "C:krel_err.txt"},
    {"film.sub", "", "film.sub", "krel_err.txt"},
    {"C:\\Subs\\", "C:\\Subs\\", "", "C:\\Subs\\krel_err.txt"},
    {"", "", "", "krel_err.txt"},
    {"\\\\server\\share\\film.sub", "\\\\server\\share\\", "film.sub", "\\\\server\\share\\krel_err.txt"},
    {"Subs\\film.sub", "Subs\\", "film.sub", "Subs\\krel_err.txt"},
    // The system takes '/' as a separator, but it splits nothing here.
    {"C:\\Subs/film.sub", "C:\\", "Subs/film.sub", "C:\\krel_err.txt"},
    {"C:/Subs/film.sub", "C:", "/Subs/film.sub", "C:krel_err.txt"},
    {"Subs/film.sub", "", "Subs/film.sub", "krel_err.txt"},
};
#else
const PathCase kPathCases[] = {
    {"/home/ann/subs/film.sub", "/home/ann/subs/", "film.sub", "/home/ann/subs/krel_err.txt"},
    {"subs/film.sub", "subs/", "film.sub", "subs/krel_err.txt"},
    {"film.sub", "", "film.sub", "krel_err.txt"},
    {"/home/ann/subs/", "/home/ann/subs/", "", "/home/ann/subs/krel_err.txt"},
    {"/film.sub", "/", "film.sub", "/krel_err.txt"},
    {"", "", "", "krel_err.txt"},
    // Only '/' delimits here: a backslash or a colon is part of a name.
    {"C:\\Subs\\film.sub", "", "C:\\Subs\\film.sub", "krel_err.txt"},
    {"a:b/c:d", "a:b/", "c:d", "a:b/krel_err.txt"},
    {"./x y/new film.sub", "./x y/", "new film.sub", "./x y/krel_err.txt"},
};
#endif

TEST(Paths, SplitAtTheLastDelimiter) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileNamePart(c.path), c.file_name);
    EXPECT_EQ(ErrorReportPath(c.path), c.report);
  }
}

}  // namespace
}  // namespace krel
