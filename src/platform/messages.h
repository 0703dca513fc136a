#pragma once

#include <QString>

namespace tq {

enum class MessageIcon { None, Information, Warning, Critical };

// Every message box of the program goes through here: production shows a
// modal box with an OK button, tests record what would have been shown.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns once the user has closed the box.
    virtual void show(const QString& text, const QString& title, MessageIcon icon) = 0;
};

}  // namespace tq
