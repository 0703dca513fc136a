#pragma once

#include <QMainWindow>
#include <memory>

class QScreen;
class QScrollArea;

namespace tq {

class ConsoleMenus;
class frmMain;

// The console's top-level window: the menu bar above, and below it the
// working window frmMain as the client, at its own fixed 716×653 with every
// control where it always was. Closing the frame closes the client, which
// runs its unload.
//
// Where the screen's available area holds the frame, it is fixed and
// centred; on a smaller screen (or at a large scale factor) the client goes
// into a scroll area and the frame opens at the available size, resizable
// up to its natural size, so that every control can still be reached.
class ConsoleMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ConsoleMainWindow(std::unique_ptr<frmMain> client);
    ~ConsoleMainWindow() override;

    frmMain& client() const { return *client_; }
    // The menus; made once by the composition root.
    void SetMenus(ConsoleMenus* menus) { menus_ = menus; }
    // Places the frame on a screen as its first show does.
    void FitScreen(const QScreen& screen);
    // The scroll area around the client, when the screen is too small for it.
    QScrollArea* scrollArea() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmMain* client_;
    ConsoleMenus* menus_ = nullptr;
    bool centred_ = false;
};

}  // namespace tq
