#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "sim/modulesettings.h"

namespace tq::sim {

// What one module keeps in its own memory.
struct ModuleState {
    ModuleSettings settings;
    quint16 hardwareId = 0;

    bool operator==(const ModuleState&) const = default;
};

// The module's memory on disk (--state FILE): its settings and its hardware
// ID, as JSON. A bus of several modules keeps them all in one file (version
// 2: a list "modules" of the one-module objects, in the order of the line);
// a file of one module keeps the one-module form (version 1). Every value is
// checked on loading; a file that is not whole and valid is reported as
// damaged and never half used.
class StateFile {
public:
    enum class Status { Loaded, Missing, Damaged };
    struct Loaded {
        Status status = Status::Missing;
        ModuleSettings settings;  // the first module's
        quint16 hardwareId = 0;
        QList<ModuleState> modules;  // every module's, in the order of the line
        QString problem;             // why the file is damaged
    };

    explicit StateFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    Loaded load(ModuleModel model) const;
    // Replaces the file as a whole, so that a crash never leaves half of it.
    bool save(const ModuleSettings& settings, quint16 hardwareId, QString* error = nullptr) const;
    // One module in the one-module form, several in the form of a bus.
    bool save(const QList<ModuleState>& modules, QString* error = nullptr) const;

private:
    QString path_;
};

}  // namespace tq::sim
