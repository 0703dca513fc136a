// The configuration file that the command-line tool and the window read: any
// bytes either load as a dump whose every value its parameter accepts, or are
// refused with a message; what loads writes out and loads back the same.
#include "fuzzcheck.h"
#include "module/configdump.h"

using namespace tq;
using tq::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const QByteArray bytes = tq::fuzz::Bytes(data, size);
    QString error;
    const std::optional<ConfigDump> dump = ReadConfigDump(bytes, &error);
    if (!dump) {
        Require(!error.isEmpty(), "a refused file says why");
        return 0;
    }
    Require(dump->model >= -1 && dump->model <= 2, "the model is R, P, K or none");
    QString again;
    const std::optional<ConfigDump> reread = ReadConfigDump(WriteConfigDump(*dump), &again);
    Require(reread.has_value(), "a loaded dump written out loads again", again);
    Require(reread->model == dump->model && reread->hardwareId == dump->hardwareId &&
                reread->parameters == dump->parameters,
            "a loaded dump written out loads unchanged");
    return 0;
}
