#pragma once

#include <QString>
#include <QtGlobal>

#include "sim/modulesettings.h"

namespace tq::sim {

// The module's memory on disk (--state FILE): its settings and its hardware
// ID, as JSON. Every value is checked on loading; a file that is not whole
// and valid is reported as damaged and never half used.
//
// Only a regular file is read (a FIFO would hold the simulator, a device feed
// it without end): anything else is Refused, and the simulator does not start
// on it. A file beyond MaxFileBytes is damaged.
class StateFile {
public:
    static constexpr qint64 MaxFileBytes = 64 * 1024;
    enum class Status { Loaded, Missing, Damaged, Refused };
    struct Loaded {
        Status status = Status::Missing;
        ModuleSettings settings;
        quint16 hardwareId = 0;
        QString problem;  // why the file is damaged or refused
    };

    explicit StateFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    Loaded load(ModuleModel model) const;
    // Replaces the file as a whole, so that a crash never leaves half of it.
    bool save(const ModuleSettings& settings, quint16 hardwareId, QString* error = nullptr) const;

private:
    QString path_;
};

}  // namespace tq::sim
