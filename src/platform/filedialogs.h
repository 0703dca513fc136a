#pragma once

#include <QString>

namespace tq {

// Every file dialog of the program goes through here: production shows the
// desktop's dialog, tests name the file at once.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path to write, or empty when the user cancels.
    virtual QString saveFileName(const QString& caption, const QString& suggestedName,
                                 const QString& filter) = 0;
    // The path to read, or empty when the user cancels.
    virtual QString openFileName(const QString& caption, const QString& filter) = 0;
};

// A question with Yes and No; production shows a modal box, tests answer.
class QuestionSink {
public:
    virtual ~QuestionSink() = default;
    // True for Yes.
    virtual bool ask(const QString& text, const QString& title) = 0;
};

}  // namespace tq
