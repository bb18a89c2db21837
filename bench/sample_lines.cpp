// Sample lines and files for the micro-benchmarks.
#include "sample_lines.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "subtitle_maker.h"

namespace krel::bench {

// The lines are cut only after all the text is appended, since the views point into text and would
// dangle if it grew again; each cut drops the CR LF, which bytes also leaves out.
SampleLines MakeSampleLines(std::size_t count, double malformed_percent) {
  SampleLines sample;
  SubtitleMaker maker(malformed_percent);
  for (std::size_t i = 0; i < count; ++i) maker.AppendLine(sample.text);
  std::string_view rest = sample.text;
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    sample.lines.push_back(rest.substr(0, end));
    sample.bytes += end;
    rest.remove_prefix(end + 2);
  }
  return sample;
}

namespace {

// Removes the sample files when the program ends.
struct SampleFiles {
  // Keyed by the requested size, so each size is written only once; the static owner removes the
  // files at exit.
  std::map<std::size_t, std::string> paths;
  ~SampleFiles() {
    for (const auto& [bytes, path] : paths) std::remove(path.c_str());
  }
};

}  // namespace

const std::string& SampleFile(std::size_t bytes) {
  static SampleFiles files;
  auto found = files.paths.find(bytes);
  if (found != files.paths.end()) return found->second;
  std::string path = (std::filesystem::temp_directory_path() /
                      ("krel-micro-" + std::to_string(bytes) + ".sub")).string();
  SubtitleMaker maker;
  std::string text;
  while (text.size() < bytes) maker.AppendLine(text);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
  // References into a std::map stay valid when later sizes are added.
  return files.paths.emplace(bytes, std::move(path)).first->second;
}

}  // namespace krel::bench
