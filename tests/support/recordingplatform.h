#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

#include "platform/messages.h"
#include "platform/settingsstore.h"
#include "platform/shellopener.h"

namespace tq::test {

// Records message boxes instead of showing them. `onShow` runs while the box
// would be open, so a test can see what had happened before it was closed.
class RecordingMessageSink final : public MessageSink {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon;
    };
    void show(const QString& text, const QString& title, MessageIcon icon) override {
        shown.append({text, title, icon});
        if (onShow) onShow(shown.last());
    }
    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown) out << s.text;
        return out;
    }
    QList<Shown> shown;
    std::function<void(const Shown&)> onShow;
};

class RecordingShellOpener final : public ShellOpener {
public:
    struct Call {
        QString document;
        QString directory;
        int showMode;
    };
    void open(const QString& document, const QString& directory, int showMode) override {
        calls.append({document, directory, showMode});
    }
    QList<Call> calls;
};

// A settings store held in memory.
class MemorySettingsStore final : public SettingsStore {
public:
    QString value(const QString& section, const QString& key,
                  const QString& fallback) const override {
        return values.value(section + QLatin1Char('/') + key, fallback);
    }
    void setValue(const QString& section, const QString& key, const QString& value) override {
        values[section + QLatin1Char('/') + key] = value;
    }
    QMap<QString, QString> values;
};

}  // namespace tq::test
