#pragma once

namespace tq::ctl {

// One table of exit codes for every command.
enum ExitCode {
    ExitDone = 0,
    ExitUsage = 1,       // usage or invalid input; nothing was sent, or refused before a write
    ExitNoReply = 2,     // no reply, an incomplete or broken one; scan found nothing
    ExitException = 3,   // an exception reply
    ExitDifference = 4,  // a read-back differs, or diff found a difference
    ExitIncomplete = 4,  // interrupted: some of the writes were not made
    ExitPortError = 5,   // the port did not open or failed
    ExitFileError = 6,   // a file could not be written, or rows of a log were lost
};

inline constexpr const char* ExitCodeTable =
    "Exit codes:\n"
    "  0  done\n"
    "  1  usage or invalid input (nothing sent); calibrate refused before writing\n"
    "  2  no reply (or nothing found by scan)\n"
    "  3  exception reply\n"
    "  4  verify mismatch or difference found; interrupted before all was written\n"
    "  5  port error\n"
    "  6  file error: a file could not be written, or log rows were lost\n";

}  // namespace tq::ctl
