// The failures, each carrying its text.
#include "krel/failures.h"
#include "krel/messages.h"

namespace krel {

// The code is kept beside the message made from it.
EInOutError::EInOutError(int code) : EFailure(InOutErrorMessage(code)), code_(code) {}

// The message also names the stream.
EInOutError::EInOutError(int code, std::string_view stream)
    : EFailure(StreamErrorMessage(code, stream)), code_(code) {}

EFCreateError::EFCreateError(const std::string& path) : EFailure(CreateErrorMessage(path)) {}

EWriteError::EWriteError() : EFailure(kWriteErrorMessage) {}

// line and longest are kept for callers; of only goes into the message.
ELineTooLong::ELineTooLong(std::int64_t line, std::size_t longest, std::string_view of)
    : EFailure(LineTooLongReason(line, longest, of)), line_(line), longest_(longest) {}

}  // namespace krel
