// The simulator's state file: whatever the file holds, it either loads as
// settings the model can have, or it is refused as damaged with a reason;
// what loads saves and loads again unchanged.
#include <QFile>
#include <QTemporaryDir>

#include "fuzzcheck.h"
#include "sim/statefile.h"

using namespace tq::sim;
using tq::fuzz::Require;

namespace {

// The static local is created on the first call and reused by later inputs, so one temporary
// folder serves the whole run and is removed with its contents at normal exit.
const QTemporaryDir& Folder() {
    static const QTemporaryDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 128 * 1024) return 0;
    Require(Folder().isValid(), "a folder for the state file");
    const QString path = Folder().filePath(QStringLiteral("state.json"));
    {
        // The inner scope closes the file, flushing its buffer, before anything loads it;
        // truncating drops the tail of a longer previous input.
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the state file is written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const StateFile state(path);
    // The same bytes are tried for each model, and a refusal by one moves on to the next.
    for (const ModuleModel model : {ModuleModel::R, ModuleModel::P, ModuleModel::K}) {
        const StateFile::Loaded loaded = state.load(model);
        Require(loaded.status != StateFile::Status::Missing, "a file present is never missing");
        if (loaded.status == StateFile::Status::Damaged) {
            Require(!loaded.problem.isEmpty(), "a damaged file says why");
            continue;
        }
        Require(loaded.problem.isEmpty(), "a loaded file has no problem", loaded.problem);
        Require(SettingsProblem(loaded.settings, model).isEmpty(), "loaded settings suit the model",
                SettingsProblem(loaded.settings, model));

        // Saving under a second name leaves the input bytes in state.json intact for the next
        // model's load.
        const QString copy = Folder().filePath(QStringLiteral("copy.json"));
        QString error;
        Require(StateFile(copy).save(loaded.settings, loaded.hardwareId, &error),
                "loaded settings save", error);
        // A new object does the reading, so the comparison rests on what the save put on disk.
        const StateFile::Loaded again = StateFile(copy).load(model);
        Require(again.status == StateFile::Status::Loaded && again.settings == loaded.settings &&
                    again.hardwareId == loaded.hardwareId,
                "saved settings load unchanged", again.problem);
    }
    return 0;
}
