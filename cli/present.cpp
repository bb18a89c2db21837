// Telling an outcome, and what its telling costs when a stream fails.
#include "present.h"

#include "krel/messages.h"

namespace krel::cli {

// Formats the text with ErrorBoxText and adds a newline. The stderr write is not checked, so this
// always returns kFailure.
int Failure(std::string_view text) {
  std::string shown = ErrorBoxText(text);
  shown += '\n';
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  return kFailure;
}

int Present(const Outcome& outcome, std::FILE* to) {
  if (outcome.refused()) {
    // A Stated refusal carries its own reason. Any other refusal is turned into text from its
    // code.
    const std::string why = outcome.refusal == Refusal::Stated ? outcome.reason : RefusalText(outcome.refusal);
    std::fprintf(stderr, "krel-cli: refused: %s\n", why.c_str());
    return kRefused;
  }
  const std::string text = outcome.message + '\n';
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  // If the write is short or the flush fails, a finished run exits with kFailure and not kMessage.
  if (std::fflush(to) != 0 || !written) return Failure(kWriteErrorMessage);
  return kMessage;
}

}  // namespace krel::cli
