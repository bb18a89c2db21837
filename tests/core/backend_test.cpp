// The answers of the platform layer's file calls: opens, reads, saves and
// the sharing between them, and the points where the fault injector is
// asked. The same table runs against the POSIX backend and against the
// in-memory one (built twice, once on each), so the in-memory files cannot
// drift from what the disk answers.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backend_folder.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/platform.h"

namespace krel {
namespace {

// A script of file calls, one step per word pair, each answered as text:
//   open NAME    OpenForReading and FileSize:   "size N" or "code C"
//   read         Read to the end in pieces of 4 bytes through the last open
//                reader: "read BYTES", or "code C"
//   create NAME  CreateForSaving: "saving", or "refused" when the failure is
//                exactly "Cannot create file <path>"
//   write TEXT   Write through the last open saver: "wrote N"
//   close        closes the file opened last, a save finished: "closed" or
//                "code C"; a finish refused: "refused"
//   drop         CloseSaved on the save opened last, unfinished: "dropped"
//   files        the files in the folder: "files NAME=BYTES..."
// The folder starts with the file a.sub (7 bytes), the empty file empty.sub,
// the folder dir and the file dir/in.sub.
struct Script {
  const char* name;
  const char* steps;
  const char* answers;
};

class Runner {
 public:
  Runner() {
    folder_.Write("a.sub", "{1}{2}a");
    folder_.Write("empty.sub", "");
    folder_.MakeFolder("dir");
    folder_.Write("dir/in.sub", "in");
  }
  ~Runner() {
    while (!open_.empty()) Close();
  }

  std::string Run(const std::string& steps) {
    std::istringstream words(steps);
    std::string verb, answers;
    while (words >> verb) {
      std::string argument;
      if (verb == "open" || verb == "create" || verb == "write") words >> argument;
      answers += (answers.empty() ? "" : " | ") + Step(verb, argument);
    }
    return answers;
  }

 private:
  struct Open {
    sys::Handle handle;
    bool saving;
  };

  std::string Step(const std::string& verb, const std::string& argument) {
    if (verb == "open") return OpenStep(argument);
    if (verb == "create") return CreateStep(argument);
    if (verb == "read") return ReadStep();
    if (verb == "write") return "wrote " + std::to_string(sys::Write(Last(true), argument.data(), argument.size()));
    if (verb == "close") return Close();
    if (verb == "drop") return Drop();
    if (verb == "files") {
      std::string text = "files";
      for (const auto& [name, bytes] : folder_.Files()) text += " " + name + "=" + bytes;
      return text;
    }
    ADD_FAILURE() << "no step " << verb;
    return "?";
  }

  std::string OpenStep(const std::string& name) {
    try {
      sys::Handle file = sys::OpenForReading(folder_.Path(name));
      open_.push_back({file, false});
      return "size " + std::to_string(sys::FileSize(file));
    } catch (const EInOutError& failure) {
      return "code " + std::to_string(failure.code());
    }
  }

  std::string CreateStep(const std::string& name) {
    const std::string path = folder_.Path(name);
    try {
      open_.push_back({sys::CreateForSaving(path), true});
      return "saving";
    } catch (const EFCreateError& failure) {
      return failure.what() == "Cannot create file " + path ? "refused" : std::string("other text ") + failure.what();
    }
  }

  std::string ReadStep() {
    std::string bytes;
    char piece[4];
    try {
      while (std::size_t got = sys::Read(Last(false), piece, sizeof piece)) bytes.append(piece, got);
    } catch (const EInOutError& failure) {
      return "code " + std::to_string(failure.code());
    }
    return "read " + bytes;
  }

  std::string Close() {
    if (open_.empty()) {
      ADD_FAILURE() << "no open file to close";
      return "?";
    }
    Open last = open_.back();
    open_.pop_back();
    if (last.saving) {
      try {
        sys::FinishSaving(last.handle);
      } catch (const EFailure&) {
        return "refused";
      }
      return "closed";
    }
    try {
      sys::CloseReader(last.handle);
    } catch (const EInOutError& failure) {
      return "code " + std::to_string(failure.code());
    }
    return "closed";
  }

  std::string Drop() {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (it->saving) {
        sys::CloseSaved(it->handle);
        open_.erase(std::next(it).base());
        return "dropped";
      }
    ADD_FAILURE() << "no save to drop";
    return "?";
  }

  sys::Handle Last(bool saving) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (it->saving == saving) return it->handle;
    ADD_FAILURE() << "no open file for this step";
    return -1;
  }

  test::BackendFolder folder_;
  std::vector<Open> open_;
};

class Answers : public testing::TestWithParam<Script> {};

TEST_P(Answers, AreTheDisks) {
  Runner runner;
  EXPECT_EQ(runner.Run(GetParam().steps), GetParam().answers);
}

const Script kScripts[] = {
    // What an open answers.
    {"ExistingFile", "open a.sub read close", "size 7 | read {1}{2}a | closed"},
    {"EmptyFile", "open empty.sub read close", "size 0 | read  | closed"},
    {"FileInAFolder", "open dir/in.sub read close", "size 2 | read in | closed"},
    {"MissingFile", "open none.sub", "code 2"},
    {"MissingFolder", "open nodir/x.sub", "code 3"},
    {"FileUsedAsAFolder", "open a.sub/x", "code 3"},
    {"FileNamedAsAFolder", "open a.sub/", "code 3"},
    {"Folder", "open dir", "code 5"},
    {"FolderNamedAsAFolder", "open dir/", "code 5"},
    {"MissingFileInAFolder", "open dir/none.sub", "code 2"},
    // What a save answers, and what it leaves.
    {"NewFile", "create new.sub write {5}{6}b close files",
     "saving | wrote 7 | closed | files a.sub={1}{2}a empty.sub= new.sub={5}{6}b"},
    {"OverAFile", "create a.sub write x close files", "saving | wrote 1 | closed | files a.sub=x empty.sub="},
    // The old file stands whole until the new one is: then it is replaced at once.
    {"KeptUntilFinished", "create a.sub write x files close files",
     "saving | wrote 1 | files a.sub={1}{2}a empty.sub= | closed | files a.sub=x empty.sub="},
    {"NewFileUnseenUntilFinished", "create new.sub write x files close files",
     "saving | wrote 1 | files a.sub={1}{2}a empty.sub= | closed | files a.sub={1}{2}a empty.sub= new.sub=x"},
    {"DroppedSaveKeepsTheOld", "create a.sub write x drop files open a.sub",
     "saving | wrote 1 | dropped | files a.sub={1}{2}a empty.sub= | size 7"},
    {"DroppedNewFileLeavesNothing", "create new.sub write x drop files",
     "saving | wrote 1 | dropped | files a.sub={1}{2}a empty.sub="},
    {"IntoAMissingFolder", "create nodir/new.sub files", "refused | files a.sub={1}{2}a empty.sub="},
    {"OverAFolder", "create dir open dir/in.sub", "refused | size 2"},
    {"NamedAsAFolder", "create new.sub/ files", "refused | files a.sub={1}{2}a empty.sub="},
    {"ThroughAFile", "create a.sub/new.sub", "refused"},
    {"SavedThenRead", "create new.sub write abc close open new.sub read", "saving | wrote 3 | closed | size 3 | read abc"},
    // Readers share with readers; a save shares with nobody.
    {"TwoReaders", "open a.sub open a.sub read close read", "size 7 | size 7 | read {1}{2}a | closed | read {1}{2}a"},
    {"SaveOverAFileBeingRead", "open a.sub create a.sub read files",
     "size 7 | refused | read {1}{2}a | files a.sub={1}{2}a empty.sub="},
    {"SaveAfterTheReaderClosed", "open a.sub close create a.sub", "size 7 | closed | saving"},
    {"ReadAFileBeingSaved", "create a.sub open a.sub", "saving | code 32"},
    {"TwoSavesOverAFile", "create a.sub create a.sub", "saving | refused"},
    // Two saves to one new name: each is whole, the one finished last stays.
    {"TwoSavesToANewName", "create new.sub write 1 create new.sub write 2 close close files",
     "saving | wrote 1 | saving | wrote 1 | closed | closed | files a.sub={1}{2}a empty.sub= new.sub=1"},
    {"ReadAfterTheSaveClosed", "create a.sub write b close open a.sub read", "saving | wrote 1 | closed | size 1 | read b"},
    {"OtherFilesStayFree", "create a.sub open empty.sub create new.sub", "saving | size 0 | saving"},
};

INSTANTIATE_TEST_SUITE_P(Backend, Answers, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& row) { return std::string(row.param.name); });

// Writes down which of its questions the backend asks, with the answers
// that a test sets.
class Recorder : public sys::FaultInjector {
 public:
  std::string calls;
  int open_code = 0, read_code = 0, close_code = 0;
  bool create = true, scratch = true, finish = true;
  std::size_t write_limit = 1000, append_limit = 1000;

  int OnOpenForReading(const std::string&) override { return Log("open", open_code); }
  int OnRead(sys::Handle, std::size_t& size) override {
    if (size > 3) size = 3;  // a short read: the caller asks again
    return Log("read", read_code);
  }
  int OnCloseReader(sys::Handle) override { return Log("close", close_code); }
  bool OnCreateForSaving(const std::string&) override { return Log("create", create); }
  std::size_t OnWrite(sys::Handle, std::size_t size) override { return Log("write", size < write_limit ? size : write_limit); }
  void OnCloseSaved(sys::Handle) override { Log("closesaved", 0); }
  bool OnFinishSaving(sys::Handle) override { return Log("finish", finish); }
  bool OnCreateScratch() override { return Log("scratch", scratch); }
  std::size_t OnAppendScratch(sys::Handle, std::size_t size) override {
    return Log("append", size < append_limit ? size : append_limit);
  }

 private:
  template <class Answer>
  Answer Log(const char* call, Answer answer) {
    calls += calls.empty() ? call : std::string(" ") + call;
    return answer;
  }
};

class Injected : public testing::Test {
 protected:
  void SetUp() override { sys::SetFaultInjector(&faults_); }
  void TearDown() override { sys::SetFaultInjector(nullptr); }
  Recorder faults_;
  test::BackendFolder folder_;
};

TEST_F(Injected, EveryCallAsksFirst) {
  const std::string path = folder_.Write("a.sub", "{1}{2}a");
  sys::Handle reader = sys::OpenForReading(path);
  char buffer[16];
  EXPECT_EQ(sys::Read(reader, buffer, sizeof buffer), 3u);
  sys::CloseReader(reader);
  sys::Handle saver = sys::CreateForSaving(folder_.Path("new.sub"));
  EXPECT_EQ(sys::Write(saver, "abcd", 4), 4u);
  sys::FinishSaving(saver);
  EXPECT_EQ(faults_.calls, "open read close create write finish closesaved");
  EXPECT_EQ(folder_.Files().at("new.sub"), "abcd");
}

TEST_F(Injected, CodesAreTheFailures) {
  const std::string path = folder_.Write("a.sub", "{1}{2}a");
  faults_.open_code = 21;
  EXPECT_THROW_MSG(sys::OpenForReading(path), EInOutError, "I/O error 21");
  faults_.open_code = 0;

  sys::Handle reader = sys::OpenForReading(path);
  char buffer[16];
  faults_.read_code = 1117;
  EXPECT_THROW_MSG(sys::Read(reader, buffer, sizeof buffer), EInOutError, "I/O error 1117");
  faults_.close_code = 31;
  EXPECT_THROW_MSG(sys::CloseReader(reader), EInOutError, "I/O error 31");
  // The failed close released the file: it can be saved over.
  sys::FinishSaving(sys::CreateForSaving(path));
  EXPECT_EQ(folder_.Files().at("a.sub"), "");
}

TEST_F(Injected, RefusedCreateLeavesNothing) {
  const std::string path = folder_.Write("a.sub", "{1}{2}a");
  faults_.create = false;
  EXPECT_THROW_MSG(sys::CreateForSaving(path), EFCreateError, "Cannot create file " + path);
  const std::string fresh = folder_.Path("new.sub");
  EXPECT_THROW_MSG(sys::CreateForSaving(fresh), EFCreateError, "Cannot create file " + fresh);
  EXPECT_EQ(folder_.Files(), (std::map<std::string, std::string>{{"a.sub", "{1}{2}a"}}));
}

TEST_F(Injected, RefusedFinishKeepsTheOldFile) {
  const std::string path = folder_.Write("a.sub", "{1}{2}a");
  faults_.finish = false;
  sys::Handle saver = sys::CreateForSaving(path);
  EXPECT_EQ(sys::Write(saver, "new", 3), 3u);
  EXPECT_THROW_MSG(sys::FinishSaving(saver), EWriteError, "Stream write error");
  sys::Handle fresh = sys::CreateForSaving(folder_.Path("new.sub"));
  EXPECT_THROW_MSG(sys::FinishSaving(fresh), EWriteError, "Stream write error");
  EXPECT_EQ(folder_.Files(), (std::map<std::string, std::string>{{"a.sub", "{1}{2}a"}}));
  faults_.finish = true;
  sys::FinishSaving(sys::CreateForSaving(path));  // both were released
  EXPECT_EQ(folder_.Files(), (std::map<std::string, std::string>{{"a.sub", ""}}));
}

TEST_F(Injected, ShortWritesStoreWhatTheySay) {
  faults_.write_limit = 2;
  sys::Handle saver = sys::CreateForSaving(folder_.Path("new.sub"));
  EXPECT_EQ(sys::Write(saver, "abcd", 4), 2u);
  faults_.write_limit = 0;
  EXPECT_EQ(sys::Write(saver, "cd", 2), 0u);
  sys::FinishSaving(saver);
  EXPECT_EQ(folder_.Files().at("new.sub"), "ab");
}

TEST_F(Injected, ScratchFilesAskAndCopy) {
  sys::Handle scratch = sys::CreateScratch(folder_.Path(""));
  ASSERT_NE(scratch, sys::kNoScratch);
  EXPECT_TRUE(sys::AppendScratch(scratch, "abcdef", 6));
  char buffer[16];
  EXPECT_EQ(std::string(buffer, sys::ReadScratch(scratch, 2, buffer, sizeof buffer)), "cdef");
  faults_.write_limit = 2;  // asked again for each piece, so the copy goes on
  sys::Handle saver = sys::CreateForSaving(folder_.Path("new.sub"));
  EXPECT_EQ(sys::CopyScratchToSaved(scratch, 5, saver), 5u);
  faults_.write_limit = 0;
  EXPECT_EQ(sys::CopyScratchToSaved(scratch, 5, saver), 0u);
  sys::FinishSaving(saver);
  faults_.append_limit = 3;
  EXPECT_FALSE(sys::AppendScratch(scratch, "ghij", 4));
  sys::CloseScratch(scratch);
  faults_.scratch = false;
  EXPECT_EQ(sys::CreateScratch(folder_.Path("")), sys::kNoScratch);
  EXPECT_EQ(faults_.calls, "scratch append create write write write write finish closesaved append scratch");
  EXPECT_EQ(folder_.Files(), (std::map<std::string, std::string>{{"new.sub", "abcde"}}));
}

}  // namespace
}  // namespace krel
