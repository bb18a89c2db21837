// Windows path rules beyond the shared table: '/' is no delimiter, and the
// report goes beside the new file whatever the path's form.
#include <gtest/gtest.h>

#include "krel/integrity.h"
#include "krel/paths.h"

namespace krel {
namespace {

TEST(WindowsPaths, TheReportGoesToTheFolderBeforeTheLastBackslashOrColon) {
  struct Case {
    const char* new_path;
    const char* folder;
    const char* report;
  } cases[] = {
      {"C:\\Subs\\new.sub", "C:\\Subs\\", "C:\\Subs\\krel_err.txt"},
      {"\\\\server\\share\\new.sub", "\\\\server\\share\\", "\\\\server\\share\\krel_err.txt"},
      {"Subs\\new.sub", "Subs\\", "Subs\\krel_err.txt"},
      // The system takes '/' as a separator, but it splits nothing here.
      {"C:\\Subs/new.sub", "C:\\", "C:\\krel_err.txt"},
      {"C:/Subs/new.sub", "C:", "C:krel_err.txt"},
      {"Subs/new.sub", "", "krel_err.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_path);
    EXPECT_EQ(FolderPart(c.new_path), c.folder);
    EXPECT_EQ(ErrorReportPath(c.new_path), c.report);
  }
}

}  // namespace
}  // namespace krel
