#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/descriptorlimit.h"

namespace tq::Descriptors {

std::optional<qint64> limit() {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return qint64(files.rlim_cur);
}

bool exhausted() {
    // The cheapest descriptor to take and give back at once.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EMFILE;
}

}  // namespace tq::Descriptors
